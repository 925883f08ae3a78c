// The plan text and the taking of safety copies on real files.
#include "package/update_package.h"
#include "setup/installation/installation_plan.h"
#include "setup/installation/installation_plan_names.h"
#include "tests/installation/recording_operator.h"
#include "tests/installation/test_transaction.h"
#include "tests/installation/held_file.h"
#include "tests/installation/temp_folder.h"
#include "tools/texts/language_text.h"

#include <gtest/gtest.h>

namespace {

// Expected copy names carry the day the test runs, so the date is worked out here and not written
// as a fixed text. It stands between the infix of the language and the extension, as in
// DORNE_up_to_<date>.Exe.
std::u16string Today() {
    return Safety_Copy_Date_Text(Local_Today());
}

class Plan : public ::testing::Test {
  protected:
    void SetUp() override {
        Operator = TRecording_Operator{};
        // The package and the error flag are not members of the fixture, so they outlive a test
        // and would carry one test's lists or failure into the next. Current_Language is not reset
        // here, which is why each test sets it before it asks for any text.
        Update_Package = TUpdate_Package{};
        Install_Error = false;
    }
    // Declared before the transaction, so it is destroyed after it: members go in reverse order.
    Temp_Folder folder;
    TRecording_Operator Operator;
    TTest_Transaction transaction;
};

TEST_F(Plan, ListsCopiesAndFilesInEnglishAndGerman) {
    TUpdate_Package& p = Update_Package;
    std::u16string dir = folder.Path();
    // A caret separates the entries, and the one at the end adds no further item. Of the two
    // entries only DORNE.Exe gets a line in the expected plan; CONFIG.xyz is the silent one.
    p.Rename_List = dir + u"DORNE.Exe^" + dir + u"CONFIG.xyz^";
    // SUB is not created by the test, so its existence at the end can only come from building the
    // plan.
    p.Copy_List = dir + u"SUB\\DATA.Ini";
    p.File_Count = 2;
    // The list is filled from index 1, so a File_Count of 2 covers entries 1 and 2. The leading #
    // is expected in the plan text unchanged.
    p.Target_Files[1] = u"#C:\\DORNE4\\DORNE.Exe";
    p.Target_Files[2] = dir + u"HELP.Txt";
    std::u16string d = Today();

    Current_Language = u'E';
    EXPECT_EQ(
        Narrow(Plan_Text(Platform_File_System())),
        Narrow(u" This installation program will execute the following changes on your computer:\r\n\r\n"
               u" 1. Creating safety copies\r\n\r\n"
               u"   - Rename of \"" +
               dir + u"DORNE.Exe\" to \"" + dir + u"DORNE_up_to_" + d +
               u".Exe\"\r\n"
               u"   - Copy of \"" +
               dir + u"SUB\\DATA.Ini\" to \"" + dir + u"SUB\\DATA_up_to_" + d +
               u".Ini\"\r\n"
               u"\r\n 2. Exchanging of the following program files with newer versions:\r\n\r\n"
               u"   - #C:\\DORNE4\\DORNE.Exe\r\n"
               u"   - " +
               dir +
               u"HELP.Txt\r\n"
               u"\r\n 3. Erasing of no longer used files:\r\n\r\n\r\n"));

    // The same package is planned again with only the language changed. The infix of the copy
    // names follows it, _bis_ in place of _up_to_, while the date text stays the same.
    Current_Language = u'D';
    EXPECT_EQ(Plan_Text(Platform_File_System()),
              u" Dieses Installationsprogrammm wird auf Ihrem Rechner die folgenden \u00c4nderungen "
              u"durchf\u00fchren:\r\n\r\n 1. Erstellen von Sicherheitskopien\r\n\r\n"
              u"   - Umbenennen von \"" +
                  dir + u"DORNE.Exe\" nach \"" + dir + u"DORNE_bis_" + d +
                  u".Exe\"\r\n"
                  u"   - Kopieren von \"" +
                  dir + u"SUB\\DATA.Ini\" nach \"" + dir + u"SUB\\DATA_bis_" + d +
                  u".Ini\"\r\n"
                  u"\r\n 2. Austauschen der folgenden Programmdateien durch neuere Versionen:\r\n\r\n"
                  u"   - #C:\\DORNE4\\DORNE.Exe\r\n"
                  u"   - " +
                  dir +
                  u"HELP.Txt\r\n"
                  u"\r\n 3. Nicht mehr ben\u00f6tigte Dateien l\u00f6schen\r\n\r\n\r\n");

    // Building the plan makes the directories of listed files exist, the silent item's too.
    EXPECT_TRUE(Exists(dir + u"SUB"));
}

TEST_F(Plan, WithoutListsOrFilesShowsOnlyTheHeadings) {
    Current_Language = u'E';
    // With nothing to list, the line break before headings 2 and 3 still appears, so it belongs to
    // the headings and not to the items above them.
    Update_Package.File_Count = 0;
    EXPECT_EQ(Narrow(Plan_Text(Platform_File_System())),
              " This installation program will execute the following changes on your computer:\r\n\r\n"
              " 1. Creating safety copies\r\n\r\n"
              "\r\n 2. Exchanging of the following program files with newer versions:\r\n\r\n\r\n"
              " 3. Erasing of no longer used files:\r\n\r\n\r\n");
}

TEST_F(Plan, RenamesAndCopiesExistingFilesAndCountsMissingOnesAsDone) {
    Current_Language = u'E';
    Write_File(folder / u"A.Exe", "old A");
    Write_File(folder / u"B.Dat", "old B");
    std::u16string d = Today();

    // The last argument chooses between renaming (true) and copying (false). The list has no caret
    // at its end here, and its last entry still counts.
    std::u16string renamed = Make_Safety_Copies(Platform_File_System(), &transaction.Transaction(), nullptr,
                                                folder / u"A.Exe^" + folder / u"MISSING.Exe", true);
    std::u16string copied = Make_Safety_Copies(Platform_File_System(), &transaction.Transaction(), nullptr,
                                               folder / u"B.Dat", false);

    // MISSING.Exe gets the same OK line as A.Exe, with a full target name, although there was
    // nothing to rename. A file that is absent must not stop an installation or set the error
    // flag.
    EXPECT_EQ(Narrow(renamed),
              Narrow(u"   - Rename of \"" + folder / u"A.Exe\" to \"" + folder / u"A_up_to_" + d +
                     u".Exe\"    -      OK !\r\n"
                     u"   - Rename of \"" +
                     folder / u"MISSING.Exe\" to \"" + folder / u"MISSING_up_to_" + d +
                     u".Exe\"    -      OK !\r\n"));
    EXPECT_EQ(Narrow(copied), Narrow(u"   - Copy of \"" + folder / u"B.Dat\" to \"" + folder / u"B_up_to_" +
                                     d + u".Dat\"    -      OK !\r\n"));
    EXPECT_FALSE(Install_Error);
    // A rename takes the original away, while the copy below has to leave B.Dat in place with its
    // contents.
    EXPECT_FALSE(Exists(folder / u"A.Exe"));
    EXPECT_EQ(Read_File(folder / u"A_up_to_" + d + u".Exe"), "old A");
    EXPECT_EQ(Read_File(folder / u"B.Dat"), "old B");
    EXPECT_EQ(Read_File(folder / u"B_up_to_" + d + u".Dat"), "old B");

    // The same day again: the first copy of the day stays untouched.
    Write_File(folder / u"B.Dat", "newer B");
    // The copy's name holds only the date, so a second run on one day arrives at the same name.
    // B_up_to_<date>.Dat must keep "old B", the contents from before the day's first run;
    // overwriting it with "newer B" would lose them.
    std::u16string again = Make_Safety_Copies(Platform_File_System(), &transaction.Transaction(), nullptr,
                                              folder / u"B.Dat", false);
    EXPECT_NE(again.find(u"\"  -  File already exist\r\n"), std::u16string::npos);
    EXPECT_EQ(Read_File(folder / u"B_up_to_" + d + u".Dat"), "old B");
}

TEST_F(Plan, AFailedCopyReportsTheCodeSetsTheErrorAndLeavesNoPartialCopy) {
    Current_Language = u'D';
    Write_File(folder / u"HELD.Exe", std::string(40000, 'x'));
    // Another program keeps the file open without sharing it.
    THeld_File held(folder / u"HELD.Exe");
    // Without the lock the copy would succeed and the checks below would fail for a misleading
    // reason, so the test stops here.
    ASSERT_TRUE(held.Held());
    std::u16string line = Make_Safety_Copies(Platform_File_System(), &transaction.Transaction(), nullptr,
                                             folder / u"HELD.Exe", false);
    held.Release();
    // 32 is the Windows code for a sharing violation, which is what opening a file held without
    // sharing gives.
    EXPECT_NE(line.find(u"  -  Fehler Nr.: 32\r\n"), std::u16string::npos) << Narrow(line);
    EXPECT_TRUE(Install_Error);
    // The whole folder is compared, so a half-written copy under any name would show up, not just
    // one under the expected name.
    EXPECT_EQ(Names_In(folder.Path()), std::vector<std::u16string>{u"HELD.Exe"});
}

TEST_F(Plan, AFailedRenameReportsTheCode) {
    Current_Language = u'E';
    Write_File(folder / u"HELD.Exe", "old");
    THeld_File held(folder / u"HELD.Exe");
    ASSERT_TRUE(held.Held());
    std::u16string line = Make_Safety_Copies(Platform_File_System(), &transaction.Transaction(), nullptr,
                                             folder / u"HELD.Exe", true);
    // Released before the checks, because Read_File below could not open the file while it is
    // held.
    held.Release();
    // Only the wording before the number is compared, so this test does not fix which code a
    // failed rename reports.
    EXPECT_NE(line.find(u"  -  Error No.: "), std::u16string::npos) << Narrow(line);
    EXPECT_TRUE(Install_Error);
    EXPECT_EQ(Read_File(folder / u"HELD.Exe"), "old");
}

TEST_F(Plan, ASilentItemIsSavedWithoutALineAndItsFailureCountsForNothing) {
    Current_Language = u'E';
    Write_File(folder / u"DATA.xyz", "data");
    // The empty result means only that nothing is reported; the read below shows that the copy was
    // really made.
    EXPECT_EQ(Make_Safety_Copies(Platform_File_System(), &transaction.Transaction(), nullptr,
                                 folder / u"DATA.xyz", false),
              u"");
    EXPECT_EQ(Read_File(folder / u"DATA_up_to_" + Today() + u".xyz"), "data");

    Write_File(folder / u"HELD.xyz", "held");
    THeld_File held(folder / u"HELD.xyz");
    ASSERT_TRUE(held.Held());
    // The same kind of lock sets Install_Error for HELD.Exe in the failed copy above. For a silent
    // item it must give neither a line nor the flag, so that such a file cannot make the
    // installation count as failed.
    EXPECT_EQ(Make_Safety_Copies(Platform_File_System(), &transaction.Transaction(), nullptr,
                                 folder / u"HELD.xyz", false),
              u"");
    held.Release();
    EXPECT_FALSE(Install_Error);
}

} // namespace
