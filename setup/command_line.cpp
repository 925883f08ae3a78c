/*
 * Cuts the line into words in one pass with a single index, the program's name by simpler rules
 * than the rest. An empty line still gives one word, an empty name.
 */
#include "setup/command_line.h"

namespace {

bool Is_Blank(char16_t C) {
    return C == u' ' || C == u'\t';
}

} // namespace

std::vector<std::u16string> Split_Command_Line(std::u16string_view Line) {
    std::vector<std::u16string> words;
    size_t at = 0;
    // The program's name: no escapes, a leading quotation mark quotes up to the next one.
    std::u16string name;
    if (at < Line.size() && Line[at] == u'"') {
        ++at;
        while (at < Line.size() && Line[at] != u'"')
            name += Line[at++];
        if (at < Line.size()) ++at;
    } else {
        while (at < Line.size() && !Is_Blank(Line[at]))
            name += Line[at++];
    }
    words.push_back(name);

    for (;;) {
        while (at < Line.size() && Is_Blank(Line[at]))
            ++at;
        if (at >= Line.size()) break;
        std::u16string word;
        bool quoted = false;
        while (at < Line.size() && (quoted || !Is_Blank(Line[at]))) {
            size_t backslashes = 0;
            while (at < Line.size() && Line[at] == u'\\') {
                ++backslashes;
                ++at;
            }
            if (at < Line.size() && Line[at] == u'"') {
                word.append(backslashes / 2, u'\\');
                // Three backslashes and a quotation mark give 3 / 2 = 1 backslash and, as 3 is
                // odd, a literal mark.
                if (backslashes % 2 == 1) {
                    word += u'"';
                    ++at;
                } else if (quoted && at + 1 < Line.size() && Line[at + 1] == u'"') {
                    // The part stays quoted: "a""b c" is the one word a"b c.
                    word += u'"';
                    at += 2;
                } else {
                    quoted = !quoted;
                    ++at;
                }
                continue;
            }
            word.append(backslashes, u'\\');
            // Checked again, since the backslashes may have ended at a blank or at the line's end.
            if (at < Line.size() && (quoted || !Is_Blank(Line[at]))) word += Line[at++];
        }
        // Added even when empty, so that "" counts as a word.
        words.push_back(word);
    }
    return words;
}
