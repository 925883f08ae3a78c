/*
 * Appends characters to the last line while a CR opens another, so "a\r\nb" gives "a" and "b".
 */
#include "tools/texts/text_lines.h"

std::vector<std::u16string> Split_Lines(std::u16string_view Text) {
    std::vector<std::u16string> lines(1);
    for (char16_t ch : Text) {
        if (ch == u'\r')
            lines.emplace_back();
        else if (ch != u'\n')
            lines.back() += ch;
    }
    return lines;
}
