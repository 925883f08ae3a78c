// Names as Windows takes them: one table of pairs (one file or two) and one of single names
// (usable or not), each checked as a file name (extract) and as the last part of a path (build).
#include "txepack/windows_names.h"
#include "txepack/windows_upper_case.h"

#include <gtest/gtest.h>

namespace {

// Makes UTF-16 text printable in test messages: units below 0x80 stay as they are, the others
// become their decimal value in angle brackets. So "ä.txt" (U+00E4) reads "<228>.txt", and a
// surrogate pair shows as two numbers.
std::string Shown(const std::u16string& Text) {
    std::string Result;
    for (char16_t Ch : Text)
        if (Ch < 0x80) {
            Result.push_back(static_cast<char>(Ch));
        } else {
            Result += '<';
            Result += std::to_string(Ch);
            Result += '>';
        }
    return Result;
}

// One_File is compared with the equality of the two keys, so a false row fails when the keys match
// just as a true row fails when they differ.
struct TName_Pair {
    std::u16string A, B;
    bool One_File;
};

const TName_Pair Name_Pairs[] = {
    {u"SAME.TXT", u"same.txt", true},
    {u"\u00c4.txt", u"\u00e4.txt", true},     // Ä ä
    {u"\u0152.dat", u"\u0153.dat", true},     // Œ œ
    {u"Stra\u00dfe", u"STRASSE", false},      // no full case folding: ß is not SS
    {u"Stra\u00dfe", u"STRA\u00dfE", true},   // ß has no simple upper case and stays
    {u"\u00ff", u"\u0178", true},             // ÿ Ÿ
    {u"\u0436.ini", u"\u0416.INI", true},     // ж Ж
    {u"\u03c3", u"\u03a3", true},             // σ Σ
    {u"\u03c2", u"\u03a3", false},            // final sigma stays
    {u"\u0131", u"I", false},                 // dotless i stays
    {u"\u00b5", u"\u039c", false},            // micro sign stays
    {u"\u01c6", u"\u01c4", true},             // ǆ Ǆ
    {u"\u01c5", u"\u01c4", false},            // title-case ǅ stays
    {u"\uff41\u2170", u"\uff21\u2160", true}, // full-width a, small roman numeral one
    {u"\u24d0", u"\u24b6", true},             // circled a
    {u"a.txt", u"a.txt.", true},              // trailing dots and spaces are dropped
    {u"a.txt", u"A.TXT . .", true},
    {u"a.txt", u" a.txt", false}, // leading spaces count
    {u"a.txt", u"a.tx", false},
    {u"RQ_0001.Exe", u"rq_0001.exe", true},
};

// Runs each row twice, as bare names and as the last part of a path, so both functions must agree
// with the table.
TEST(Windows_Names, Pairs_Are_One_File_Exactly_As_Windows_Compares_Names) {
    for (const TName_Pair& Pair : Name_Pairs) {
        SCOPED_TRACE(Shown(Pair.A) + " / " + Shown(Pair.B));
        EXPECT_EQ(Check_Windows_Name(Pair.A).Key == Check_Windows_Name(Pair.B).Key, Pair.One_File);
        // The folders differ on purpose in case and in the kind of slash. A true row passes only
        // if "C:\RQ\" and "c:/rq/" also give the same start of the key.
        EXPECT_EQ(Check_Windows_Path(u"C:\\RQ\\" + Pair.A).Key == Check_Windows_Path(u"c:/rq/" + Pair.B).Key,
                  Pair.One_File);
    }
}

// Fault is a piece of the expected message, not the whole of it, so a row can leave out the
// explanation that follows.
struct TSingle_Name {
    std::u16string Name;
    const char* Fault; // "" when Windows takes the name
};

// Several usable names sit close to refused ones: "COM10" beside "COM1", "NULL" beside
// "Nul.tar.gz". An extension or a space before it does not free a device name, and the superscript
// one in "COM¹" counts as a digit.
const TSingle_Name Single_Names[] = {
    {u"RQ_0052.Exe", ""},
    {u"Ma\u00df.Exe", ""},
    {u"console.txt", ""},
    {u"COM10", ""},
    {u"NULL", ""},
    {u"LPT", ""},
    {u".profile", ""},
    {u"CON", "is a device name on Windows"},
    {u"con.txt", "is a device name on Windows"},
    {u"Nul.tar.gz", "is a device name on Windows"},
    {u"AUX", "is a device name on Windows"},
    {u"prn.log", "is a device name on Windows"},
    {u"COM1", "is a device name on Windows"},
    {u"lpt9.dat", "is a device name on Windows"},
    {u"COM\u00b9.txt", "is a device name on Windows"},
    {u"CON .txt", "is a device name on Windows"},
    {u"conout$", "is a device name on Windows"},
    {u"a?b", "holds \"?\", which Windows does not allow in names"},
    {u"a*b", "holds \"*\""},
    {u"a<b>", "holds \"<\""},
    {u"a|b", "holds \"|\""},
    {u"a\"b", "holds \"\"\""},
    {u"a:b", "holds \":\""},
    {u"a\u0001b", "holds the control character U+0001"},
    {u"a.txt.", "ends with a dot or a space, which Windows drops"},
    {u"a.txt ", "ends with a dot or a space"},
    {u"..", "is no file name"},
    {u".", "is no file name"},
};

TEST(Windows_Names, Names_Windows_Cannot_Give_A_File_Are_Refused_With_The_Reason) {
    for (const TSingle_Name& Case : Single_Names) {
        SCOPED_TRACE(Shown(Case.Name));
        const std::string Fault = Shown(Check_Windows_Name(Case.Name).Fault);
        const std::string Path_Fault = Shown(Check_Windows_Path(u"C:\\RQ\\" + Case.Name).Fault);
        // An empty expectation needs its own branch, because a search for "" succeeds in every
        // string and would let a wrong fault pass.
        if (*Case.Fault == '\0') {
            EXPECT_EQ(Fault, "");
            EXPECT_EQ(Path_Fault, "");
        } else {
            EXPECT_NE(Fault.find(Case.Fault), std::string::npos) << Fault;
            // The path may give another reason than the name: ".." alone "is no file name", while
            // "C:\RQ\.." is resolved first and "names no file". So only the presence of a fault is
            // checked.
            EXPECT_FALSE(Path_Fault.empty());
        }
    }
    EXPECT_EQ(Shown(Check_Windows_Name(u"").Fault), "no file name");
}

TEST(Windows_Names, Paths_Are_Taken_As_Windows_Resolves_Them) {
    struct TCase {
        std::u16string A, B;
        bool One_File;
    };
    // In the first row "." goes and ".." cancels "x", which leaves c:\rq\A.TXT. In the last row
    // ".." at the root stays at the root.
    const TCase Cases[] = {
        {u"C:\\RQ\\a.txt", u"c:\\rq\\.\\x\\..\\A.TXT", true},
        {u"C:\\RQ\\a.txt", u"C:\\RQ\\\\a.txt", true},
        {u"C:\\RQ\\a.txt", u"D:\\RQ\\a.txt", false},
        {u"C:\\RQ\\a.txt", u"C:\\RQ\\b\\a.txt", false},
        {u"\\\\Server\\Share\\a.txt", u"\\\\SERVER\\share\\A.txt", true},
        {u"C:\\a.txt", u"C:\\..\\..\\a.txt", true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Shown(Case.A) + " / " + Shown(Case.B));
        EXPECT_EQ(Check_Windows_Path(Case.A).Key == Check_Windows_Path(Case.B).Key, Case.One_File);
    }
    // Each text is again a piece of the message, and "" means no fault. Folders in the middle are
    // checked like the last part, and a relative path is accepted.
    const std::pair<std::u16string, const char*> Faults[] = {
        {u"C:\\CON\\a.txt", "\"CON\" is a device name"},
        {u"C:\\RQ.\\a.txt", "\"RQ.\" ends with a dot"},
        {u"C:\\RQ\\", "names no file"},
        {u"C:\\RQ\\..", "names no file"},
        {u"C:", "names no file"},
        {u"C:\\RQ\\a:stream", "holds \":\""},
        {u"C:\\RQ\\Hilfe\\rq5.hlp", ""},
        {u"RQ\\rel.txt", ""},
    };
    // With true as second argument a path that ends in a separator is accepted, but its key is
    // empty and so cannot identify the folder.
    EXPECT_EQ(Check_Windows_Path(u"C:\\RQ5\\", true).Fault, u"");
    EXPECT_EQ(Check_Windows_Path(u"C:\\RQ5\\", true).Key, u"");
    // The flag does not lift the check of the folder names themselves.
    EXPECT_NE(Check_Windows_Path(u"C:\\NUL\\", true).Fault, u"");
    for (const auto& [Path, Fault] : Faults) {
        const std::string Found = Shown(Check_Windows_Path(Path).Fault);
        if (*Fault == '\0')
            EXPECT_EQ(Found, "") << Shown(Path);
        else
            EXPECT_NE(Found.find(Fault), std::string::npos) << Shown(Path) << ": " << Found;
    }
}

TEST(Windows_Names, Upper_Case_Leaves_What_Has_No_Simple_Upper_Case) {
    EXPECT_EQ(Windows_Upper_Case(u'a'), u'A');
    EXPECT_EQ(Windows_Upper_Case(u'Z'), u'Z');
    EXPECT_EQ(Windows_Upper_Case(u'\u00df'), u'\u00df');
    EXPECT_EQ(Windows_Upper_Case(u'\u0101'), u'\u0100');
    EXPECT_EQ(Windows_Upper_Case(u'\u0100'), u'\u0100');
    EXPECT_EQ(Windows_Upper_Case(char16_t(0xD801)), char16_t(0xD801)); // a surrogate alone stays
    EXPECT_EQ(Windows_Upper_Case(u'\uffff'), u'\uffff');
    // Upper case is final: nothing maps further.
    for (unsigned Unit = 0; Unit <= 0xFFFF; ++Unit) {
        // Unit is wider than 16 bits: a char16_t counter would wrap from 0xFFFF to 0 and the loop
        // would not end.
        const char16_t Upper = Windows_Upper_Case(static_cast<char16_t>(Unit));
        ASSERT_EQ(Windows_Upper_Case(Upper), Upper) << Unit;
    }
}

} // namespace
