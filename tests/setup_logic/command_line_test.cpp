// Splitting the command line into words as the Windows C runtime does.
#include "setup/field/command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(Split_Command_Line, SplitsQuotesAndBackslashesAsTheRuntimeDoes) {
    struct Case {
        std::u16string Line;
        std::vector<std::u16string> Words;
    };
    const Case cases[] = {
        {u"", {u""}},
        {u"ParvelSetup.exe", {u"ParvelSetup.exe"}},
        {u"\"C:\\Program Files\\ParvelSetup.exe\"", {u"C:\\Program Files\\ParvelSetup.exe"}},
        {u"\"C:\\Program Files\\ParvelSetup.exe\"   ", {u"C:\\Program Files\\ParvelSetup.exe"}},
        {u"setup C:\\U.TXE", {u"setup", u"C:\\U.TXE"}},
        {u"setup \"C:\\Path With Spaces\\U.TXE\"", {u"setup", u"C:\\Path With Spaces\\U.TXE"}},
        {u"setup\t /SILENT   /DIR=\"D:\\RQ5 Server\\\" x",
         {u"setup", u"/SILENT", u"/DIR=D:\\RQ5 Server\" x"}},
        {u"setup /DIR=\"D:\\RQ5 Server\\\\\" x", {u"setup", u"/DIR=D:\\RQ5 Server\\", u"x"}},
        // The name takes no escapes: its backslashes and a quotation mark end nothing.
        {u"C:\\a\\setup.exe \\\\server\\share\\U.TXE", {u"C:\\a\\setup.exe", u"\\\\server\\share\\U.TXE"}},
        {u"setup a\\\\\\\"b", {u"setup", u"a\\\"b"}},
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

TCommand_Line Read(std::u16string Line) {
    return Read_Command_Line(Split_Command_Line(u"ParvelSetup.exe " + Line));
}

TEST(Read_Command_Line, ReadsSwitchesInAnyCaseAndOrder) {
    TCommand_Line none = Read(u"");
    EXPECT_TRUE(none.Package.empty());
    EXPECT_FALSE(none.Silent);
    EXPECT_EQ(none.Language, 0);
    EXPECT_EQ(none.On_Safety_Error, TAnswer::No);
    EXPECT_TRUE(none.Error.empty());

    TCommand_Line all =
        Read(u"/log=C:\\Logs\\setup.log /Dir=\"D:\\RQ5 Server\" /lang=d /OnSafetyError=continue "
             u"\"C:\\Path With Spaces\\U.TXE\" /silent");
    EXPECT_EQ(all.Error, u"");
    EXPECT_EQ(all.Package, u"C:\\Path With Spaces\\U.TXE");
    EXPECT_TRUE(all.Silent);
    EXPECT_EQ(all.Language, u'D');
    EXPECT_TRUE(all.Directory_Given);
    EXPECT_EQ(all.Directory, u"D:\\RQ5 Server");
    EXPECT_TRUE(all.Safety_Error_Given);
    EXPECT_EQ(all.On_Safety_Error, TAnswer::Yes);
    EXPECT_EQ(all.Log, u"C:\\Logs\\setup.log");

    EXPECT_EQ(Read(u"/ONSAFETYERROR=STOP U.TXE").On_Safety_Error, TAnswer::No);
    EXPECT_TRUE(Read(u"/?").Help);
    EXPECT_TRUE(Read(u"/help").Help);
    EXPECT_EQ(Read(u"/LANG=e").Language, u'E');
}

TEST(Read_Command_Line, NamesEveryMistake) {
    struct Case {
        std::u16string Line, Error;
    };
    const Case cases[] = {
        {u"/BOGUS", u"Unknown switch: /BOGUS"},
        {u"/SILENT", u"/SILENT needs a package."},
        {u"/SILENT=yes U.TXE", u"Unknown switch: /SILENT=yes"},
        {u"/LANG=X U.TXE", u"/LANG needs E or D: /LANG=X"},
        {u"/LANG U.TXE", u"/LANG needs E or D: /LANG"},
        {u"/DIR= U.TXE", u"/DIR needs a directory: /DIR="},
        {u"/ONSAFETYERROR=MAYBE U.TXE", u"/ONSAFETYERROR needs CONTINUE or STOP: /ONSAFETYERROR=MAYBE"},
        {u"/LOG U.TXE", u"/LOG needs a file: /LOG"},
        {u"A.TXE B.TXE", u"More than one package: B.TXE"},
        // The first mistake is the one named.
        {u"/X /Y", u"Unknown switch: /X"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.Line).Error, c.Error) << std::string(c.Line.begin(), c.Line.end());
}

TEST(Usage_Text, NamesEverySwitchAndTheExitCodes) {
    const std::u16string usage = Usage_Text();
    for (const char16_t* part :
         {u"PACKAGE", u"/SILENT", u"/LANG=E|D", u"/DIR=path", u"/ONSAFETYERROR=CONTINUE|STOP", u"/LOG=file",
          u"/?", u"6 another installation is running"})
        EXPECT_NE(usage.find(part), std::u16string::npos);
}

} // namespace
