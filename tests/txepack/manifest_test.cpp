// The manifest's lines: keys, the file line's parts and where the sources are looked for.
#include "txepack/manifest.h"

#include <gtest/gtest.h>

namespace {

// One text mixes what the parser has to accept: a UTF-8 byte order mark, a comment, an empty line,
// both kinds of line end, and spaces around keys and values or none at all.
TEST(Manifest, Reads_Every_Key) {
    TManifest Manifest;
    std::string Error;
    ASSERT_TRUE(Parse_Manifest("\xEF\xBB\xBF; comment\r\n\r\n"
                               "  title =  Update 5  \r\n"
                               "mode=N\n"
                               "welcome = Hi~Hallo\n"
                               "file = #C:\\RQ\\a.exe | bin/a.exe | Name A\n"
                               "file = C:\\RQ\\b.dll|/abs/b.dll\n"
                               "rename = C:\\RQ\\a.ini\n"
                               "rename = C:\\RQ\\b.ini\n"
                               "copy = C:\\RQ\\c.db\n",
                               "/base", Manifest, Error))
        << Error;
    const TPackage_Description& D = Manifest.Description;
    EXPECT_EQ(D.Title, u"Update 5");
    EXPECT_EQ(D.Package_Mode, u'N');
    EXPECT_EQ(D.Welcome_Text, u"Hi~Hallo");
    // An ASSERT, because the lines below index into Files and must not run when an entry is
    // absent.
    ASSERT_EQ(D.Files.size(), 2u);
    EXPECT_EQ(D.Files[0].Target, u"#C:\\RQ\\a.exe");
    EXPECT_EQ(D.Files[0].Name, u"Name A");
    EXPECT_EQ(D.Files[1].Target, u"C:\\RQ\\b.dll");
    EXPECT_EQ(D.Files[1].Name, u"");
    // A relative source is looked for under the base folder passed to Parse_Manifest, while an
    // absolute one is taken as it stands.
    EXPECT_EQ(Manifest.Sources[0], std::filesystem::path("/base") / "bin/a.exe");
    EXPECT_EQ(Manifest.Sources[1], std::filesystem::path("/abs/b.dll"));
    EXPECT_EQ(D.Rename_Paths, (std::vector<std::u16string>{u"C:\\RQ\\a.ini", u"C:\\RQ\\b.ini"}));
    EXPECT_EQ(D.Copy_Paths, (std::vector<std::u16string>{u"C:\\RQ\\c.db"}));
}

TEST(Manifest, Mode_Defaults_To_Safety_Copies) {
    TManifest Manifest;
    std::string Error;
    ASSERT_TRUE(Parse_Manifest("title = T\nfile = C:\\a | a\n", "", Manifest, Error));
    EXPECT_EQ(Manifest.Description.Package_Mode, u'U');
}

// The line numbers in the messages count from 1. For the file line, one part is too few and four
// are too many; the name, the third part, may be left out.
TEST(Manifest, Mistakes_Name_Their_Line) {
    const std::vector<std::pair<const char*, const char*>> Cases = {
        {"title = T\ntitle = U\nfile = a | b\n", "line 2: \"title\" may be given only once"},
        {"title = T\nfile = a\n", "line 2: expected \"file = TARGET | SOURCE\""},
        {"title = T\nfile = a | b | c | d\n", "line 2: expected \"file = TARGET | SOURCE\""},
        {"title = T\nfile =  | b\n", "line 2: the target path is empty"},
        {"title = T\nmode = UX\nfile = a | b\n", "line 2: the mode is one character"},
        {"title = T\njust words\n", "line 2: expected \"key = value\""},
        {"file = a | b\n", "the manifest names no title"},
        {"title = T\nrename =\nfile = a | b\n", "line 2: the path to rename is empty"},
    };
    for (const auto& [Text, Message] : Cases) {
        TManifest Manifest;
        std::string Error;
        EXPECT_FALSE(Parse_Manifest(Text, "", Manifest, Error)) << Text;
        // rfind with position 0 can match only at the start, so the error has to begin with the
        // message but may go on after it.
        EXPECT_EQ(Error.rfind(Message, 0), 0u) << Error;
    }
}

} // namespace
