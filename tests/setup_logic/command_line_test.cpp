// Splitting the command line into words as the Windows C runtime does.
#include "setup/command_line.h"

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
