// The numbered server programs: the next number and the removal of surplus old versions.
#include "tests/installation/recording_operator.h"
#include "setup/installation/target_directory.h"
#include "tests/installation/temp_folder.h"
#include "tests/installation/test_transaction.h"

#include <gtest/gtest.h>

namespace {

// The contents are the same for every file, because the tests here go by names alone.
void Make_Programs(const Temp_Folder& Folder, const std::vector<std::u16string>& Names) {
    for (const std::u16string& name : Names)
        Write_File(Folder / name, "program");
}

TEST(Next_Version_Number, IsOneMoreThanTheHighestNumberPresent) {
    struct Case {
        std::vector<std::u16string> Present;
        std::u16string Expected;
    };
    // The result has four digits and continues after the highest match. RQ5.Exe does not fit the
    // pattern RQ_*.Exe and counts for nothing, so numbering begins at 0001; after 9999 it starts
    // over at 0000.
    const Case cases[] = {
        {{u"RQ_0007.Exe", u"RQ_0008.Exe"}, u"0009"},
        // Ordered by number, not by the order of the directory search.
        {{u"RQ_0010.Exe", u"RQ_0002.Exe", u"RQ_0009.Exe"}, u"0011"},
        {{u"RQ5.Exe"}, u"0001"},
        {{u"RQ_9999.Exe"}, u"0000"},
    };
    for (const Case& c : cases) {
        Temp_Folder folder;
        Make_Programs(folder, c.Present);
        EXPECT_EQ(Narrow(Next_Version_Number(Platform_File_System(), folder.Path(), u"RQ_*.Exe")),
                  Narrow(c.Expected));
    }
}

TEST(Remove_Old_Versions, KeepsThreeAndNeverTheOneJustInstalled) {
    struct Case {
        std::vector<std::u16string> Present;
        std::u16string Installed;
        std::vector<std::u16string> Removed;
    };
    // The three that stay include the installed one. Of 7, 8, 9, 10 and 11 with 11 installed, 7
    // and 8 go. In the last case 0000 is the lowest number but exempt, so the next lowest, 9997,
    // goes in its place.
    const Case cases[] = {
        {{u"RQ_0007.Exe", u"RQ_0008.Exe", u"RQ_0009.Exe"}, u"RQ_0009.Exe", {}},
        {{u"RQ_0007.Exe", u"RQ_0008.Exe", u"RQ_0009.Exe", u"RQ_0010.Exe"}, u"RQ_0010.Exe", {u"RQ_0007.Exe"}},
        {{u"RQ_0011.Exe", u"RQ_0009.Exe", u"RQ_0007.Exe", u"RQ_0010.Exe", u"RQ_0008.Exe"},
         u"RQ_0011.Exe",
         {u"RQ_0007.Exe", u"RQ_0008.Exe"}},
        // After RQ_9999 the new program is RQ_0000, the lowest number.
        {{u"RQ_9997.Exe", u"RQ_9998.Exe", u"RQ_9999.Exe", u"RQ_0000.Exe"}, u"RQ_0000.Exe", {u"RQ_9997.Exe"}},
    };
    for (const Case& c : cases) {
        Temp_Folder folder;
        TRecording_Operator recording;
        Make_Programs(folder, c.Present);
        // Deletions of a run after its commit: made without a journal of their own.
        Temp_Folder journal;
        TTransaction transaction = Real_Transaction(journal.Path());
        std::u16string report =
            Remove_Old_Versions(transaction, folder.Path(), u"RQ_*.Exe", folder / c.Installed, recording);
        // The report puts a line break before each full path, lowest number first whatever order
        // the files were made in, and is empty when nothing was removed.
        std::u16string expected_report;
        for (const std::u16string& name : c.Removed)
            expected_report += u"\r\n" + folder / name;
        EXPECT_EQ(Narrow(report), Narrow(expected_report));
        EXPECT_TRUE(Exists(folder / c.Installed));
        for (const std::u16string& name : c.Removed)
            EXPECT_FALSE(Exists(folder / name)) << Narrow(name);
        // The count shows that no file beyond the expected ones disappeared.
        EXPECT_EQ(Names_In(folder.Path()).size(), c.Present.size() - c.Removed.size());
    }
}

} // namespace
