/*
 * Turns the program's raw command line into settings in two passes: Split_Command_Line cuts the
 * text into words, and Read_Command_Line sorts those words into a package and switches. The second
 * pass skips word 0, so it relies on the first always putting the program's name there. Nothing is
 * thrown for bad input: the first complaint is kept in the result's Error and reading goes on.
 * Shows_Window then derives from the finished settings whether the run has a window, and
 * Usage_Text states the same rules for the user, so a changed switch has to be changed there as
 * well.
 */
#include "setup/field/command_line.h"

#include "tools/texts/number_text.h"

namespace {

bool Is_Blank(char16_t C) {
    return C == u' ' || C == u'\t';
}

} // namespace

// Unlike the C runtime's splitting, a backslash never escapes a quotation mark here, so a quoted
// folder may end in one.
std::vector<std::u16string> Split_Command_Line(std::u16string_view Line) {
    std::vector<std::u16string> words;
    size_t at = 0;
    // The program's name: no escapes, a leading quotation mark quotes up to the next one.
    std::u16string name;
    // A word may follow the closing mark without a blank: "C:\a.exe"/SILENT gives two words.
    // Without a closing mark the name takes the rest of the line.
    if (at < Line.size() && Line[at] == u'"') {
        ++at;
        while (at < Line.size() && Line[at] != u'"')
            name += Line[at++];
        if (at < Line.size()) ++at;
    } else {
        while (at < Line.size() && !Is_Blank(Line[at]))
            name += Line[at++];
    }
    // Pushed even when empty, so that the arguments begin at index 1 for any line.
    words.push_back(name);

    for (;;) {
        while (at < Line.size() && Is_Blank(Line[at]))
            ++at;
        if (at >= Line.size()) break;
        std::u16string word;
        bool quoted = false;
        // A blank ends the word only outside quotation marks; an unclosed mark runs to the end of
        // the line. Marks may open in mid-word, as in /DIR="D:\My Folder".
        while (at < Line.size() && (quoted || !Is_Blank(Line[at]))) {
            if (Line[at] != u'"') {
                // Inside quotes a doubled mark is one literal mark and the quoting stays on:
                // "a""b" becomes a"b. A "" standing alone opens and closes at once and yields an
                // empty word, which is still pushed.
                word += Line[at++];
            } else if (quoted && at + 1 < Line.size() && Line[at + 1] == u'"') {
                word += u'"';
                at += 2;
            } else {
                quoted = !quoted;
                ++at;
            }
        }
        words.push_back(word);
    }
    return words;
}

namespace {

bool Is_Letter(char16_t C) {
    return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z');
}

// A full path: "D:\..." or "\\server\share...", none of the characters that no Windows name
// holds, and not blank. A relative one would land in whatever folder the run starts in (System32
// under a service account).
bool Is_Full_Path(const std::u16string& Path) {
    if (Path.find_first_of(u"\"<>|?*") != std::u16string::npos) return false;
    // The backslash after the colon is required, since D:folder is relative to that drive's
    // current folder. Forward slashes do not count: D:/x is refused.
    bool drive = Path.size() >= 3 && Is_Letter(Path[0]) && Path[1] == u':' && Path[2] == u'\\';
    bool unc = Path.size() >= 3 && Path[0] == u'\\' && Path[1] == u'\\' && Path[2] != u'\\';
    return drive || unc;
}

// Seen holds upper-cased names, so Switch must be given in upper case.
bool Given(const std::vector<std::u16string>& Seen, std::u16string_view Switch) {
    for (const std::u16string& name : Seen)
        if (name == Switch) return true;
    return false;
}

// The seconds of /WAIT: decimal digits only, at most Max_Wait_Seconds.
bool Read_Seconds(const std::u16string& Text, unsigned& Seconds) {
    // Six digits at most keep the sum below from overflowing; leading zeros count too, so 0000005
    // is refused. Seconds is written only on success.
    if (Text.empty() || Text.size() > 6) return false;
    unsigned value = 0;
    for (char16_t c : Text) {
        if (c < u'0' || c > u'9') return false;
        // For "90": 0 * 10 + 9 = 9, then 9 * 10 + 0 = 90.
        value = value * 10 + static_cast<unsigned>(c - u'0');
    }
    if (value > Max_Wait_Seconds) return false;
    Seconds = value;
    return true;
}

} // namespace

TCommand_Line Read_Command_Line(const std::vector<std::u16string>& Words) {
    TCommand_Line line;
    // Only the first complaint is kept, but the loop goes on, so a /LOG or /LANG after the mistake
    // still takes effect.
    auto fail = [&](const std::u16string& Why) {
        if (line.Error.empty()) line.Error = Why;
    };
    std::vector<std::u16string> seen;
    for (size_t i = 1; i < Words.size(); ++i) {
        const std::u16string& word = Words[i];
        // Whatever does not begin with a slash is the package, so -silent would be taken as one.
        if (word.empty() || word[0] != u'/') {
            if (!line.Package.empty()) fail(u"More than one package: " + word);
            line.Package = word;
            continue;
        }
        // Only the first equals sign divides: /DIR=D:\a=b has the value D:\a=b. Without one,
        // substr takes the whole word as the name.
        size_t equals = word.find(u'=');
        std::u16string name = Ascii_Upper(word.substr(0, equals));
        bool has_value = equals != std::u16string::npos;
        std::u16string value = has_value ? word.substr(equals + 1) : std::u16string();
        // Two of one switch: the one that wins would be a guess.
        std::u16string kind = name == u"/HELP" ? std::u16string(u"/?") : name;
        // /? and /HELP share one kind, so giving both counts as twice.
        bool twice = false;
        for (const std::u16string& earlier : seen)
            twice = twice || earlier == kind;
        if (twice) fail(u"A switch given twice: " + word);
        seen.push_back(kind);
        // A plain switch with a value, even /SILENT=, falls through to the unknown switches.
        if (name == u"/SILENT" && !has_value) {
            line.Silent = true;
        } else if (name == u"/VERIFY" && !has_value) {
            line.Verify = true;
        } else if (name == u"/AUDIT" && !has_value) {
            line.Audit = true;
        } else if ((name == u"/?" || name == u"/HELP") && !has_value) {
            line.Help = true;
        } else if (name == u"/LANG") {
            // A bare /LANG has an empty value and fails here like a wrong letter.
            std::u16string language = Ascii_Upper(value);
            if (language == u"E" || language == u"D")
                line.Language = language[0];
            else
                fail(u"/LANG needs E or D: " + word);
        } else if (name == u"/DIR") {
            line.Directory_Given = true;
            line.Directory = Trim_Text(value);
            if (!Is_Full_Path(line.Directory))
                fail(u"/DIR needs a full path (D:\\... or \\\\server\\share\\...) without \" < > | ? *: " +
                     word);
        } else if (name == u"/ONSAFETYERROR") {
            std::u16string answer = Ascii_Upper(value);
            // Tells an explicit STOP from the default, which the /AUDIT check below needs.
            line.Safety_Error_Given = true;
            if (answer == u"CONTINUE")
                line.On_Safety_Error = TAnswer::Yes;
            else if (answer == u"STOP")
                line.On_Safety_Error = TAnswer::No;
            else
                fail(u"/ONSAFETYERROR needs CONTINUE or STOP: " + word);
        } else if (name == u"/LOG") {
            line.Log = Trim_Text(value);
            if (!Is_Full_Path(line.Log)) {
                fail(u"/LOG needs a full path (D:\\... or \\\\server\\share\\...) without \" < > | ? *: " +
                     word);
                // The usage error is recorded where the record goes by default, not beside the
                // folder the run started in.
                line.Log.clear();
            }
        } else if (name == u"/WAIT") {
            if (!Read_Seconds(value, line.Wait_Seconds))
                fail(u"/WAIT needs seconds from 0 to " + Decimal_Text(Max_Wait_Seconds) + u": " + word);
        } else {
            fail(u"Unknown switch: " + word);
        }
    }
    // These checks wait until all words are read, since the package may follow its switch. /AUDIT
    // looks for /WAIT among the seen names because /WAIT=0 leaves Wait_Seconds at 0.
    if (line.Silent && line.Package.empty() && !line.Help) fail(u"/SILENT needs a package.");
    if (line.Verify && line.Package.empty() && !line.Help) fail(u"/VERIFY needs a package.");
    // The inspector's check reads the trail and nothing else: anything that would install or wait
    // has no meaning there.
    if (line.Audit && (!line.Package.empty() || line.Silent || line.Verify || line.Directory_Given ||
                       line.Safety_Error_Given || line.Wait_Seconds != 0 || Given(seen, u"/WAIT")))
        fail(u"/AUDIT takes only /LOG and /LANG: no package, /SILENT, /VERIFY, /DIR, /ONSAFETYERROR or /WAIT.");
    // Returned filled in even after a mistake; the caller must look at Error first.
    return line;
}

bool Shows_Window(const TCommand_Line& Line) {
    return !Line.Silent && !Line.Verify && !Line.Audit;
}

std::u16string Usage_Text() {
    return u"ParvelSetup.exe [PACKAGE] [/SILENT | /VERIFY] [/LANG=E|D] [/DIR=path]\r\n"
           u"                [/ONSAFETYERROR=CONTINUE|STOP] [/LOG=file] [/WAIT=seconds] [/?]\r\n"
           u"ParvelSetup.exe /AUDIT [/LOG=file]\r\n"
           u"\r\n"
           u"PACKAGE  the update package (*.TXE) to read at start, without the file-open dialog\r\n"
           u"/SILENT  no window, no message, no pause (needs PACKAGE)\r\n"
           u"/VERIFY  only compare the installed files with the package (needs PACKAGE)\r\n"
           u"/AUDIT  check the computer's audit trail, change nothing (run as administrator)\r\n"
           u"/LANG  language of the plan and the progress: E English, D German\r\n"
           u"/DIR  the target directory of a package that asks for it (in the window: the proposal)\r\n"
           u"/ONSAFETYERROR  go on (CONTINUE) or stop (STOP, the default) after failed safety copies\r\n"
           u"/LOG  the installation record (default %TEMP%\\ParvelSetup.log)\r\n"
           u"/WAIT  how long to wait for another installation to end (default 0)\r\n"
           u"/DIR and /LOG take full paths (D:\\... or \\\\server\\share\\...). Each switch once.\r\n"
           u"Quotation marks group words and are removed; \"\" inside them is one quotation mark;\r\n"
           u"a backslash is always a backslash: /DIR=\"D:\\My Folder\\\" is D:\\My Folder\\.\r\n"
           u"\r\n"
           u"Exit codes: 0 installed (or verified, or the audit trail whole), 1 package not read\r\n"
           u"(audit: trail not readable, or not run as administrator), 2 cancelled,\r\n"
           u"3 installation failed, 4 usage or unanswerable question, 5 files in use,\r\n"
           u"6 another installation is running, 7 package not trusted,\r\n"
           u"8 failed and not restored in full, 9 not installed (verify) or audit trail changed (audit)";
}
