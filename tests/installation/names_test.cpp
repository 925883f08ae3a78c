// Names derived from paths: safety copies and their masks, directories of entered paths.
#include "setup/installation/installation_plan_names.h"
#include "setup/installation/target_directory.h"
#include "setup/transaction/file_system.h"
#include "tests/installation/temp_folder.h"
#include "tools/texts/language_text.h"

#include <gtest/gtest.h>

namespace {

// Day 14 cannot be a month, so a name that swapped the two would read 12_14_2026 and fail the
// comparison.
const TCivil_Date December_14{2026, 12, 14};

// Shared by the name and the mask tests: Expected holds a dated name in one and a pattern with a
// star in the other.
struct Language_Case {
    char16_t Language;
    std::u16string Path, Expected;
};

TEST(Safety_Copy_Name, InsertsLanguageAndDateBeforeTheFileNamesFirstDot) {
    // The row with the long extension has a dot and 25 digits. The 20 characters kept include the
    // dot, so 19 digits remain.
    const Language_Case cases[] = {
        {u'E', u"C:\\PRG\\DORNE.Exe", u"C:\\PRG\\DORNE_up_to_14_12_2026.Exe"},
        {u'D', u"C:\\PRG\\DORNE.Exe", u"C:\\PRG\\DORNE_bis_14_12_2026.Exe"},
        // A dot in a directory name does not split the path.
        {u'E', u"C:\\PRG.V2\\DORNE.Exe", u"C:\\PRG.V2\\DORNE_up_to_14_12_2026.Exe"},
        {u'E', u"C:\\PRG\\DATA.tar.gz", u"C:\\PRG\\DATA_up_to_14_12_2026.tar.gz"},
        // Without a dot the date goes to the end of the name.
        {u'E', u"C:\\PRG\\README", u"C:\\PRG\\README_up_to_14_12_2026"},
        {u'D', u"C:\\PRG.V2\\README", u"C:\\PRG.V2\\README_bis_14_12_2026"},
        // At most 20 characters are kept from the dot on.
        {u'E', u"C:\\P\\A.1234567890123456789012345", u"C:\\P\\A_up_to_14_12_2026.1234567890123456789"},
        {u'E', u"", u""},
    };
    for (const auto& c : cases) {
        // The language is a global the naming functions read, not an argument, so it has to be set
        // before the call.
        Current_Language = c.Language;
        EXPECT_EQ(Narrow(Safety_Copy_Name(c.Path, December_14)), Narrow(c.Expected)) << Narrow(c.Path);
    }
}

// Braced dates are given as year, month, day. Padding 5 to 05 and 3 to 03 keeps the text at ten
// characters, the length the mask test cuts out.
TEST(Safety_Copy_Name, WritesTheDateDayMonthYearWithTwoDigitsForDayAndMonth) {
    Current_Language = u'E';
    EXPECT_EQ(Narrow(Safety_Copy_Date_Text({2026, 3, 5})), "05_03_2026");
    EXPECT_EQ(Narrow(Safety_Copy_Name(u"C:\\X\\A.B", {2026, 3, 5})), "C:\\X\\A_up_to_05_03_2026.B");
}

TEST(Safety_Copy_Mask, HasAStarWhereTheNameHasTheDate) {
    const Language_Case cases[] = {
        {u'E', u"C:\\PRG\\DORNE.Exe", u"C:\\PRG\\DORNE_up_to_*.Exe"},
        {u'D', u"C:\\PRG\\DORNE.Exe", u"C:\\PRG\\DORNE_bis_*.Exe"},
        {u'E', u"C:\\PRG.V2\\DORNE.Exe", u"C:\\PRG.V2\\DORNE_up_to_*.Exe"},
        {u'E', u"C:\\PRG\\README", u"C:\\PRG\\README_up_to_*"},
    };
    for (const auto& c : cases) {
        Current_Language = c.Language;
        std::u16string mask = Safety_Copy_Mask(c.Path);
        EXPECT_EQ(Narrow(mask), Narrow(c.Expected));
        // The date of a name made today is found where the mask has its "*".
        std::u16string name = Safety_Copy_Name(c.Path, December_14);
        // The offset counts from the start of the file name, although the mask passed in carries
        // its directory. The name must lose its directory first.
        name = name.substr(name.find_last_of(u'\\') + 1);
        // With DORNE_up_to_*.Exe the star stands at 5 + 7 = 12, and ten characters from there in
        // the dated name are 14_12_2026.
        EXPECT_EQ(Narrow(name.substr(Safety_Copy_Date_Offset(mask), 10)), "14_12_2026") << Narrow(c.Path);
    }
}

TEST(Read_Safety_Copy_Date, ReadsOnlyValidDayMonthYearTexts) {
    struct Case {
        std::u16string Text;
        bool Valid;
    };
    // The refused rows cover different causes: 29 February outside a leap year, month 31, wrong
    // separators, and a ten-character text with a one-digit day. 01_01_1950 is a real date and is
    // still refused, so a valid calendar date is not enough.
    const Case cases[] = {
        {u"14_12_2026", true},  {u"29_02_2024", true},  {u"29_02_2023", false}, {u"31_04_2020", false},
        {u"12_31_2020", false}, {u"14.12.2026", false}, {u"2026_12_14", false}, {u"1_12_2026x", false},
        {u"01_01_1950", false}, {u"aa_bb_cccc", false}, {u"14_12_202", false},
    };
    for (const auto& c : cases) {
        double value = -1;
        EXPECT_EQ(Read_Safety_Copy_Date(c.Text, value), c.Valid) << Narrow(c.Text);
    }
    double value = 0;
    // Stops here if the text is refused, since the value compared next means something only after
    // a successful reading.
    ASSERT_TRUE(Read_Safety_Copy_Date(u"14_12_2026", value));
    EXPECT_EQ(value, Encode_Date(2026, 12, 14));
}

TEST(Directory_Of, DropsOnlyALastComponentWithADot) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"D:\\Test", u"D:\\Test\\"},
        {u"D:\\RQ5\\Server\\RQ_0008.Exe", u"D:\\RQ5\\Server\\"},
        {u"D:\\RQ5.1\\Server", u"D:\\RQ5.1\\Server\\"},
        {u"D:\\RQ5.1\\", u"D:\\RQ5.1\\"},
        {u"D:\\RQ5.1\\Server\\", u"D:\\RQ5.1\\Server\\"},
        {u"C:\\DORNE4\\", u"C:\\DORNE4\\"},
        {u"RQ.Exe", u""},
        {u"", u""},
    };
    // The real file system is asked, so these rows count on no folder of that name existing for
    // the entries whose last part is dropped.
    for (const auto& [entered, expected] : cases)
        EXPECT_EQ(Narrow(Directory_Of(Platform_File_System(), entered)), Narrow(expected)) << Narrow(entered);
}

// A folder that exists is taken whole, dot or not; the rule stays for names that are not one.
TEST(Directory_Of, TakesAFolderThatExistsWhole) {
    Temp_Folder folder;
    ASSERT_TRUE(CreateDirectoryW(Wide(folder / u"Mess 2.1"), nullptr));
    // This name exists, but as a file. The row for it shows that existence alone does not make a
    // dotted name a folder.
    Write_File(folder / u"DORNE.Exe", "a program");
    const std::pair<std::u16string, std::u16string> cases[] = {
        {folder / u"Mess 2.1", folder / u"Mess 2.1\\"},
        {folder / u"Mess 2.1\\", folder / u"Mess 2.1\\"},
        {folder / u"Mess 2.2", folder.Path()},
        {folder / u"DORNE.Exe", folder.Path()},
    };
    for (const auto& [entered, expected] : cases)
        EXPECT_EQ(Narrow(Directory_Of(Platform_File_System(), entered)), Narrow(expected)) << Narrow(entered);
}

// The leading # is taken off before the directory is cut. A target without a directory gives an
// empty proposal, not the file name.
TEST(Target_Proposal, IsTheFirstTargetsDirectoryAfterTheMark) {
    EXPECT_EQ(Narrow(Target_Proposal(u"#C:\\DORNE4\\DORNE.Exe")), "C:\\DORNE4\\");
    EXPECT_EQ(Narrow(Target_Proposal(u"#D:\\RQ5\\Server\\RQ.Exe")), "D:\\RQ5\\Server\\");
    EXPECT_EQ(Narrow(Target_Proposal(u"#RQ.Exe")), "");
}

// Works on the text alone. Without a backslash the whole text comes back, where Directory_Of gives
// an empty one for RQ.Exe.
TEST(Directory_Part, RunsBackToTheLastBackslash) {
    EXPECT_EQ(Narrow(Directory_Part(u"C:\\PRG\\DORNE.Exe")), "C:\\PRG\\");
    EXPECT_EQ(Narrow(Directory_Part(u"C:\\PRG\\")), "C:\\PRG\\");
    EXPECT_EQ(Narrow(Directory_Part(u"AB")), "AB");
}

TEST(For_Each_List_Item, SkipsEmptyItems) {
    std::vector<std::u16string> items;
    // The list has an empty item at the front, in the middle and at the end, so all three places
    // are covered.
    For_Each_List_Item(u"^A^^B.x^", [&](const std::u16string& Item) { items.push_back(Item); });
    EXPECT_EQ(items, (std::vector<std::u16string>{u"A", u"B.x"}));
}

} // namespace

namespace {

// Month-first and year-first regional settings do not change the names or their reading.
TEST(Safety_Copy_Name, IgnoresTheRegionalDateFormat) {
    // Derive_Date_Format changes this global. It is put back after the loop so that later tests
    // see the format they started with.
    const TDate_Format saved = Date_Format;
    Current_Language = u'E';
    for (auto [format, separator] : {std::pair{u"M/d/yyyy", u'/'}, std::pair{u"yyyy-MM-dd", u'-'}}) {
        Derive_Date_Format(format, separator);
        EXPECT_EQ(Narrow(Safety_Copy_Name(u"C:\\PRG\\DORNE.Exe", December_14)),
                  "C:\\PRG\\DORNE_up_to_14_12_2026.Exe");
        // Without a date argument the name takes today's local date.
        std::u16string today = Safety_Copy_Name(u"C:\\X\\A.B");
        EXPECT_EQ(today, Safety_Copy_Name(u"C:\\X\\A.B", Local_Today()));
        // A slash or dash here would mean that the regional separator had got into the name; a
        // slash would also split the path on Windows.
        EXPECT_EQ(today.find_first_of(u"/-"), std::u16string::npos) << Narrow(today);
        double value = 0;
        // Reading is tested under the changed format too, since a month-first or year-first
        // reading would not yield 14 December.
        EXPECT_TRUE(Read_Safety_Copy_Date(u"14_12_2026", value));
        EXPECT_EQ(value, Encode_Date(2026, 12, 14));
    }
    Date_Format = saved;
}

} // namespace
