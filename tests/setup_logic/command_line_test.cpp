// Splitting the command line into words as installers split it, and reading its switches.
#include "setup/field/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// The splitter is compared as a whole word list, so a missing, extra or merged word fails the row.
// Quotes only switch grouping on and off and are dropped, except that a doubled quote inside a
// quoted part gives one quote: "a""b" becomes a"b. A backslash before a quote escapes nothing, so
// a\\"b c" keeps both backslashes and becomes a\\b c.
TEST(Split_Command_Line, QuotesGroupAndBackslashesStayLiteral) {
    struct Case {
        std::u16string Line;
        std::vector<std::u16string> Words;
    };
    // An empty line still gives one empty word, so index 0 exists for the program's name. Blanks
    // at the end add no word, while an empty pair of quotes does add one, and a quote left open
    // runs to the end of the line.
    const Case cases[] = {
        {u"", {u""}},
        {u"ParvelSetup.exe", {u"ParvelSetup.exe"}},
        {u"\"C:\\Program Files\\ParvelSetup.exe\"", {u"C:\\Program Files\\ParvelSetup.exe"}},
        {u"\"C:\\Program Files\\ParvelSetup.exe\"   ", {u"C:\\Program Files\\ParvelSetup.exe"}},
        {u"setup C:\\U.TXE", {u"setup", u"C:\\U.TXE"}},
        {u"setup \"C:\\Path With Spaces\\U.TXE\"", {u"setup", u"C:\\Path With Spaces\\U.TXE"}},
        // A folder ends in a backslash, quoted as PowerShell quotes it: nothing is swallowed.
        {u"setup /DIR=\"D:\\RQ5\\\" /SILENT x", {u"setup", u"/DIR=D:\\RQ5\\", u"/SILENT", u"x"}},
        {u"setup\t \"/DIR=D:\\My Folder\\\"", {u"setup", u"/DIR=D:\\My Folder\\"}},
        {u"setup \"C:\\Updates\\RQ5 UPDATE.TXE\" /SILENT",
         {u"setup", u"C:\\Updates\\RQ5 UPDATE.TXE", u"/SILENT"}},
        {u"setup /DIR=\"D:\\RQ5 Server\\\\\" x", {u"setup", u"/DIR=D:\\RQ5 Server\\\\", u"x"}},
        {u"C:\\a\\setup.exe \\\\server\\share\\U.TXE", {u"C:\\a\\setup.exe", u"\\\\server\\share\\U.TXE"}},
        {u"setup a\\\\\"b c\"", {u"setup", u"a\\\\b c"}},
        {u"setup \"a\"\"b\" c", {u"setup", u"a\"b", u"c"}},
        {u"setup \"\"", {u"setup", u""}},
        {u"setup \"open end", {u"setup", u"open end"}},
        {u"setup Ma\u00df.TXE", {u"setup", u"Ma\u00df.TXE"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split_Command_Line(c.Line), c.Words) << std::string(c.Line.begin(), c.Line.end());
}

} // namespace

namespace {

// Puts the program's name in front, because the reader takes its settings from the words after the
// first. With an empty Line only that name is left, which is the case of no arguments at all.
TCommand_Line Read(std::u16string Line) {
    return Read_Command_Line(Split_Command_Line(u"ParvelSetup.exe " + Line));
}

TEST(Read_Command_Line, ReadsSwitchesInAnyCaseAndOrder) {
    TCommand_Line none = Read(u"");
    EXPECT_TRUE(none.Package.empty());
    EXPECT_FALSE(none.Silent);
    // Zero stands for no /LANG given; a given one is stored as a capital, so /lang=d reads as D.
    EXPECT_EQ(none.Language, 0);
    EXPECT_EQ(none.On_Safety_Error, TAnswer::No);
    EXPECT_TRUE(none.Error.empty());

    // The package stands between switches here, and one quoted value begins after its equals sign
    // while the package is quoted whole. Both must reach the reader as single words.
    TCommand_Line all =
        Read(u"/log=C:\\Logs\\setup.log /Dir=\"D:\\RQ5 Server\" /lang=d /OnSafetyError=continue "
             u"\"C:\\Path With Spaces\\U.TXE\" /silent");
    EXPECT_EQ(all.Error, u"");
    EXPECT_EQ(all.Package, u"C:\\Path With Spaces\\U.TXE");
    EXPECT_TRUE(all.Silent);
    EXPECT_EQ(all.Language, u'D');
    EXPECT_TRUE(all.Directory_Given);
    EXPECT_EQ(all.Directory, u"D:\\RQ5 Server");
    // The answer alone cannot tell a given STOP from the default, since both read as No; this flag
    // does.
    EXPECT_TRUE(all.Safety_Error_Given);
    EXPECT_EQ(all.On_Safety_Error, TAnswer::Yes);
    EXPECT_EQ(all.Log, u"C:\\Logs\\setup.log");

    EXPECT_EQ(Read(u"/ONSAFETYERROR=STOP U.TXE").On_Safety_Error, TAnswer::No);
    EXPECT_TRUE(Read(u"/?").Help);
    EXPECT_TRUE(Read(u"/help").Help);
    EXPECT_EQ(Read(u"/LANG=e").Language, u'E');
    EXPECT_EQ(none.Wait_Seconds, 0u);
    // The upper bound is itself allowed; 86401 is refused in the table of mistakes below.
    EXPECT_EQ(Read(u"/wait=86400 U.TXE").Wait_Seconds, 86400u);
    // The backslash before the closing quote stays in the directory and does not swallow the
    // quote. /VERIFY alone is enough to keep the window away, without /SILENT.
    TCommand_Line verify = Read(u"/Verify U.TXE /DIR=\"D:\\RQ5\\\"");
    EXPECT_TRUE(verify.Verify);
    EXPECT_FALSE(Shows_Window(verify));
    EXPECT_EQ(verify.Directory, u"D:\\RQ5\\");
    EXPECT_TRUE(Shows_Window(Read(u"U.TXE")));
    EXPECT_FALSE(Shows_Window(Read(u"/SILENT U.TXE")));
}

TEST(Read_Command_Line, TakesOnlyFullPathsForDirAndLog) {
    struct Case {
        std::u16string Value;
        bool Taken;
        std::u16string Kept;
    };
    // A full path here is a drive letter, colon and backslash, or a server and share. \RQ5 and
    // D:RQ5 are refused because Windows completes them from the current drive or folder. Blanks
    // around a value are trimmed, those inside it stay.
    const Case cases[] = {
        {u"D:\\RQ5", true, u"D:\\RQ5"},
        {u"d:\\", true, u"d:\\"},
        {u"  D:\\Mess 2.1  ", true, u"D:\\Mess 2.1"},
        {u"\\\\server\\share\\RQ5", true, u"\\\\server\\share\\RQ5"},
        {u"", false, u""},
        {u" ", false, u""},
        {u"RQ5", false, u""},
        {u"\\RQ5", false, u""},
        {u"D:RQ5", false, u""},
        {u"D:", false, u""},
        {u"\\\\\\x", false, u""},
        {u"1:\\RQ5", false, u""},
        {u"D:\\RQ5\"x", false, u""},
        {u"D:\\R<5", false, u""},
        {u"D:\\R>5", false, u""},
        {u"D:\\R|5", false, u""},
        {u"D:\\R?5", false, u""},
        {u"D:\\R*5", false, u""},
    };
    for (const Case& c : cases) {
        for (const char16_t* name : {u"/DIR", u"/LOG"}) {
            // The words are built by hand, not split from a line: the splitter would drop the
            // quote in D:\RQ5"x, leaving the acceptable D:\RQ5x, and would cut the values at their
            // blanks.
            std::vector<std::u16string> words = {u"ParvelSetup.exe", u"U.TXE", name + (u"=" + c.Value)};
            TCommand_Line line = Read_Command_Line(words);
            std::string shown(c.Value.begin(), c.Value.end());
            if (!c.Taken) {
                // The mistake names the value as it was given.
                EXPECT_EQ(line.Error.rfind(std::u16string(name) + u" needs a full path", 0), 0u) << shown;
                // The whole word must appear in the message, switch included, not just the value.
                EXPECT_NE(line.Error.find(words[2]), std::u16string::npos) << shown;
                // A refused record path is not used for the record of the mistake.
                EXPECT_EQ(line.Log, u"") << shown;
                continue;
            }
            EXPECT_EQ(line.Error, u"") << shown;
            // The name is compared as a string because comparing two char16_t pointers would
            // compare addresses, not text.
            EXPECT_EQ(name == std::u16string(u"/DIR") ? line.Directory : line.Log, c.Kept) << shown;
        }
    }
}

TEST(Read_Command_Line, NamesEveryMistake) {
    struct Case {
        std::u16string Line, Error;
    };
    // A repeat is judged by the switch, not by its spelling or value: /? and /HELP count as one,
    // and the same language twice is still a mistake. The message quotes the second word as typed.
    // 99999999999 does not fit in 32 bits and must get the same range message as 86401.
    const Case cases[] = {
        {u"/BOGUS", u"Unknown switch: /BOGUS"},
        {u"/SILENT", u"/SILENT needs a package."},
        {u"/SILENT=yes U.TXE", u"Unknown switch: /SILENT=yes"},
        {u"/LANG=X U.TXE", u"/LANG needs E or D: /LANG=X"},
        {u"/LANG U.TXE", u"/LANG needs E or D: /LANG"},
        {u"/SILENT /silent U.TXE", u"A switch given twice: /silent"},
        {u"/DIR=D:\\A /DIR=D:\\B U.TXE", u"A switch given twice: /DIR=D:\\B"},
        {u"/LANG=E /lang=E U.TXE", u"A switch given twice: /lang=E"},
        {u"/? /HELP", u"A switch given twice: /HELP"},
        {u"/VERIFY", u"/VERIFY needs a package."},
        {u"/WAIT U.TXE", u"/WAIT needs seconds from 0 to 86400: /WAIT"},
        {u"/WAIT=-1 U.TXE", u"/WAIT needs seconds from 0 to 86400: /WAIT=-1"},
        {u"/WAIT=86401 U.TXE", u"/WAIT needs seconds from 0 to 86400: /WAIT=86401"},
        {u"/WAIT=99999999999 U.TXE", u"/WAIT needs seconds from 0 to 86400: /WAIT=99999999999"},
        {u"/ONSAFETYERROR=MAYBE U.TXE", u"/ONSAFETYERROR needs CONTINUE or STOP: /ONSAFETYERROR=MAYBE"},
        {u"A.TXE B.TXE", u"More than one package: B.TXE"},
        // The first mistake is the one named.
        {u"/X /Y", u"Unknown switch: /X"},
        // The inspector's check installs nothing and waits for nothing.
        {u"/AUDIT=yes", u"Unknown switch: /AUDIT=yes"},
    };
    const std::u16string audit_only =
        u"/AUDIT takes only /LOG and /LANG: no package, /SILENT, /VERIFY, /DIR, /ONSAFETYERROR or /WAIT.";
    // /WAIT=0 and /ONSAFETYERROR=STOP ask for what is the default anyway and are still refused, so
    // the rule depends on a switch being given, not on its value. The order of the switches does
    // not matter.
    for (const char16_t* with : {u"/AUDIT U.TXE", u"/AUDIT /SILENT U.TXE", u"/VERIFY /AUDIT U.TXE", u"/AUDIT /DIR=D:\\A",
                                 u"/AUDIT /ONSAFETYERROR=STOP", u"/AUDIT /WAIT=0", u"/WAIT=5 /AUDIT"})
        EXPECT_EQ(Read(with).Error, audit_only) << std::u16string_view(with).size();
    // Unlike /SILENT and /VERIFY, /AUDIT is complete without a package.
    const TCommand_Line audit = Read(u"/audit /LOG=D:\\Inspection\\audit.log /LANG=D");
    EXPECT_EQ(audit.Error, u"");
    EXPECT_TRUE(audit.Audit);
    EXPECT_FALSE(Shows_Window(audit));
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.Line).Error, c.Error) << std::string(c.Line.begin(), c.Line.end());
}

// Each fragment is only searched for, so the order and the wording around it may change; a new
// switch is covered only once its fragment is added here.
TEST(Usage_Text, NamesEverySwitchAndTheExitCodes) {
    const std::u16string usage = Usage_Text();
    for (const char16_t* part :
         {u"PACKAGE", u"/SILENT", u"/VERIFY", u"/LANG=E|D", u"/DIR=path", u"/ONSAFETYERROR=CONTINUE|STOP",
          u"/LOG=file", u"/WAIT=seconds", u"/?", u"/AUDIT", u"6 another installation is running", u"9 not installed",
          u"audit trail changed",
          u"a backslash is always a backslash"})
        EXPECT_NE(usage.find(part), std::u16string::npos);
}

// The fuzzer's seeds and findings (fuzz/read_command_line_fuzzer.cpp, pairs of bytes as UTF-16
// units): each ends with settings or a message, within the reader's bounds.
TEST(Read_Command_Line, Fuzz_Seeds_And_Findings_End_Within_Bounds) {
    // The folder comes from the build as a macro. Both subfolders must exist, since
    // directory_iterator throws on a missing one.
    const std::filesystem::path fuzz = PARVEL_FUZZ_DIR;
    int inputs = 0;
    for (const char* folder : {"command_line_seeds", "command_line_regressions"})
        for (const auto& entry : std::filesystem::directory_iterator(fuzz / folder)) {
            // Binary mode matters: text mode on Windows would turn CR LF into LF and shift the
            // byte pairs after it.
            std::ifstream file(entry.path(), std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
            std::u16string text;
            // The low byte comes first, so 2F 00 gives a slash. The casts to uint8_t keep a byte
            // from 80 up from being sign-extended over the high half. An odd last byte is dropped.
            for (size_t k = 0; k + 1 < bytes.size(); k += 2)
                text += static_cast<char16_t>(static_cast<uint8_t>(bytes[k]) | (static_cast<uint8_t>(bytes[k + 1]) << 8));
            if (text.empty()) continue;
            ++inputs;
            // No program name is put in front here, so the first word of each input takes its
            // place.
            const TCommand_Line line = Read_Command_Line(Split_Command_Line(text));
            // The bounds are checked whether or not Error is set, so a refused value must not
            // remain in the settings either.
            EXPECT_LE(line.Wait_Seconds, Max_Wait_Seconds) << entry.path();
            EXPECT_TRUE(line.Language == 0 || line.Language == u'E' || line.Language == u'D') << entry.path();
        }
    // Without this, empty folders would let the test pass with nothing read.
    EXPECT_GT(inputs, 0);
}

} // namespace
