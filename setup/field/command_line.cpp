#include "setup/field/command_line.h"

#include "tools/texts/number_text.h"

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
                if (backslashes % 2 == 1) {
                    word += u'"';
                    ++at;
                } else if (quoted && at + 1 < Line.size() && Line[at + 1] == u'"') {
                    word += u'"';
                    at += 2;
                } else {
                    quoted = !quoted;
                    ++at;
                }
                continue;
            }
            word.append(backslashes, u'\\');
            if (at < Line.size() && (quoted || !Is_Blank(Line[at]))) word += Line[at++];
        }
        words.push_back(word);
    }
    return words;
}

TCommand_Line Read_Command_Line(const std::vector<std::u16string>& Words) {
    TCommand_Line line;
    auto fail = [&](const std::u16string& Why) {
        if (line.Error.empty()) line.Error = Why;
    };
    for (size_t i = 1; i < Words.size(); ++i) {
        const std::u16string& word = Words[i];
        if (word.empty() || word[0] != u'/') {
            if (!line.Package.empty()) fail(u"More than one package: " + word);
            line.Package = word;
            continue;
        }
        size_t equals = word.find(u'=');
        std::u16string name = Ascii_Upper(word.substr(0, equals));
        bool has_value = equals != std::u16string::npos;
        std::u16string value = has_value ? word.substr(equals + 1) : std::u16string();
        if (name == u"/SILENT" && !has_value) {
            line.Silent = true;
        } else if ((name == u"/?" || name == u"/HELP") && !has_value) {
            line.Help = true;
        } else if (name == u"/LANG") {
            std::u16string language = Ascii_Upper(value);
            if (language == u"E" || language == u"D")
                line.Language = language[0];
            else
                fail(u"/LANG needs E or D: " + word);
        } else if (name == u"/DIR") {
            if (value.empty()) fail(u"/DIR needs a directory: " + word);
            line.Directory_Given = true;
            line.Directory = value;
        } else if (name == u"/ONSAFETYERROR") {
            std::u16string answer = Ascii_Upper(value);
            line.Safety_Error_Given = true;
            if (answer == u"CONTINUE")
                line.On_Safety_Error = TAnswer::Yes;
            else if (answer == u"STOP")
                line.On_Safety_Error = TAnswer::No;
            else
                fail(u"/ONSAFETYERROR needs CONTINUE or STOP: " + word);
        } else if (name == u"/LOG") {
            if (value.empty()) fail(u"/LOG needs a file: " + word);
            line.Log = value;
        } else {
            fail(u"Unknown switch: " + word);
        }
    }
    if (line.Silent && line.Package.empty() && !line.Help) fail(u"/SILENT needs a package.");
    return line;
}

std::u16string Usage_Text() {
    return u"ParvelSetup.exe [PACKAGE] [/SILENT] [/LANG=E|D] [/DIR=path]\r\n"
           u"                [/ONSAFETYERROR=CONTINUE|STOP] [/LOG=file] [/?]\r\n"
           u"\r\n"
           u"PACKAGE  the update package (*.TXE) to read at start, without the file-open dialog\r\n"
           u"/SILENT  no window, no message, no pause (needs PACKAGE)\r\n"
           u"/LANG  language of the plan and the progress: E English, D German\r\n"
           u"/DIR  the target directory of a package that asks for it (in the window: the proposal)\r\n"
           u"/ONSAFETYERROR  go on (CONTINUE) or stop (STOP, the default) after failed safety copies\r\n"
           u"/LOG  the installation record (default %TEMP%\\ParvelSetup.log)\r\n"
           u"\r\n"
           u"Exit codes: 0 installed, 1 package not read, 2 cancelled, 3 installation failed,\r\n"
           u"4 usage or unanswerable question, 5 files in use, 6 another installation is running";
}
