// The installation run on real files: its progress texts step by step, its outcome on disk.
#include "package/update_package.h"
#include "setup/installation/installation_plan.h"
#include "setup/installation/installation_plan_names.h"
#include "setup/installation/installation_run.h"
#include "tests/installation/recording_operator.h"
#include "setup/transaction/transaction.h"
#include "tests/installation/test_transaction.h"
#include "tests/installation/held_file.h"
#include "tests/installation/temp_folder.h"
#include "tools/texts/language_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace {

// Gives every test the same start: a new recording operator, an empty package description, English
// texts and two folders of its own. The package description, its buffer and the language are
// globals that outlive a test, so SetUp sets them anew and a test that needs other values changes
// them afterwards. A test writes the old files, calls Package, then Install, and compares the
// operator's record and the disk with what it expects.
class Run : public ::testing::Test {
  protected:
    void SetUp() override {
        Operator = TRecording_Operator{};
        Package_Buffer.Allocate();
        Update_Package = TUpdate_Package{};
        Current_Language = u'E';
        // As every start does: a registration left by an earlier run of this folder goes.
        Real_Transaction(journal.Path()).Remove_Stale_Journal_Registrations();
        today = Safety_Copy_Date_Text(Local_Today());
    }

    // A package of the given files, block k holding Contents[k - 1].
    void Package(const std::vector<std::u16string>& Targets, const std::vector<std::string>& Contents) {
        // The count comes from Contents while the paths come from Targets; both lists must have
        // the same length, since entry k of one belongs to entry k of the other.
        Update_Package.File_Count = static_cast<int32_t>(Contents.size());
        // Positions and block numbers start at 1, hence the "- 1" at the copy and the "k + 1" at
        // the tables. With "new dorne" (9 bytes) and "help" (4 bytes), block 1 fills offsets 0 to
        // 8, position becomes 10, and block 2 fills offsets 9 to 12.
        int32_t position = 1;
        for (size_t k = 0; k < Targets.size(); ++k)
            Update_Package.Target_Files[k + 1] = Targets[k];
        for (size_t k = 0; k < Contents.size(); ++k) {
            std::memcpy(Package_Buffer.Data() + position - 1, Contents[k].data(), Contents[k].size());
            Update_Package.Block_Length[k + 1] = static_cast<int32_t>(Contents[k].size());
            position += static_cast<int32_t>(Contents[k].size());
        }
    }

    // One run with a transaction of its own; Open tells whether its journal stayed open. How the
    // run ended is kept in Run_Undone and Not_Restored.
    bool Install(bool* Open = nullptr) {
        TTransaction transaction = Real_Transaction(journal.Path());
        TInstallation_Run run(transaction);
        const bool installed = Run_Installation(run, Operator);
        // Asked while the transaction still exists: it and the run are locals that end with this
        // method, so whatever a test wants to check later has to be copied out here.
        if (Open) *Open = transaction.Open();
        Run_Undone = run.Run_Undone;
        Not_Restored = run.Not_Restored;
        return installed;
    }
    bool Run_Undone = false;
    std::vector<TUndo_Step> Not_Restored;
    Temp_Folder folder;
    // Kept apart from the target folder, so that a listing of the targets shows no journal and an
    // empty journal folder can be checked by itself.
    Temp_Folder journal;
    std::u16string today;
    TRecording_Operator Operator;
};

// The first text the operator sees. Each later text repeats everything before it and adds a piece,
// which is why the tests build their expectations by appending.
const std::u16string English_Heading = u" -------------- Installation in progress ------------------\r\n\r\n"
                                       u" 1. Creating safety copies\r\n\r\n";

TEST_F(Run, SavesExchangesAndErasesWithProgressAfterEachStep) {
    Write_File(folder / u"DORNE.Exe", "old dorne");
    Write_File(folder / u"DATA.Ini", "old data");
    // Two older safety copies lie on either side of the age limit: the one of 40 days has to go,
    // the one of exactly 30 days has to stay.
    Write_File(Safety_Copy_Name(folder / u"DORNE.Exe", Days_Ago(40)), "very old");
    Write_File(Safety_Copy_Name(folder / u"DORNE.Exe", Days_Ago(30)), "old");
    Update_Package.Rename_List = folder / u"DORNE.Exe";
    Update_Package.Copy_List = folder / u"DATA.Ini";
    // HELP.Txt has no old file and stands in neither list, so it is simply written; DORNE.Exe is
    // moved aside first and DATA.Ini is copied but not replaced.
    Package({folder / u"DORNE.Exe", folder / u"HELP.Txt"}, {"new dorne", "help"});

    EXPECT_TRUE(Install());

    const std::u16string saved = English_Heading + u"   - Rename of \"" + folder / u"DORNE.Exe\" to \"" +
                                 folder / u"DORNE_up_to_" + today + u".Exe\"    -      OK !\r\n";
    const std::u16string copied = saved + u"   - Copy of \"" + folder / u"DATA.Ini\" to \"" +
                                  folder / u"DATA_up_to_" + today + u".Ini\"    -      OK !\r\n";
    const std::u16string exchange =
        copied + u"\r\n 2. Exchanging of the following program files with newer versions:\r\n\r\n";
    const std::u16string first = exchange + u"   - " + folder / u"DORNE.Exe    -     OK !\r\n";
    const std::u16string second = first + u"   - " + folder / u"HELP.Txt    -     OK !\r\n";
    // Only the expired copy is listed in the third part. The copies made by this very run and the
    // one of 30 days are not named.
    const std::u16string erased = second + u"\r\n 3. Erasing of no longer used files:\r\n\r\n" +
                                  Safety_Copy_Name(folder / u"DORNE.Exe", Days_Ago(40));
    const std::vector<std::u16string> expected{English_Heading, saved,  copied, exchange,
                                               first,           second, erased};
    // A fatal check, because the loop below indexes both lists by the same number.
    ASSERT_EQ(Operator.Progress_Shown.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Narrow(Operator.Progress_Shown[i]), Narrow(expected[i])) << "step " << i;

    EXPECT_EQ(Read_File(folder / u"DORNE.Exe"), "new dorne");
    EXPECT_EQ(Read_File(folder / u"DORNE_up_to_" + today + u".Exe"), "old dorne");
    EXPECT_EQ(Read_File(folder / u"DATA_up_to_" + today + u".Ini"), "old data");
    EXPECT_EQ(Read_File(folder / u"HELP.Txt"), "help");
    EXPECT_FALSE(Exists(Safety_Copy_Name(folder / u"DORNE.Exe", Days_Ago(40))));
    EXPECT_TRUE(Exists(Safety_Copy_Name(folder / u"DORNE.Exe", Days_Ago(30))));
    EXPECT_TRUE(Operator.Questions.empty());
}

TEST_F(Run, WithoutModeUTakesNoCopiesButStillErases) {
    Current_Language = u'D';
    // With a blank mode the rename list is ignored: A.Exe is overwritten in place and its old
    // contents are not kept. The headings of all three parts still appear, the first with nothing
    // under it.
    Update_Package.Package_Mode = u' ';
    Write_File(folder / u"A.Exe", "old");
    Update_Package.Rename_List = folder / u"A.Exe";
    Package({folder / u"A.Exe"}, {"new"});

    EXPECT_TRUE(Install());

    // The last text holds the whole history, so one comparison covers every step. With nothing to
    // erase, the third heading ends in a single line break.
    EXPECT_EQ(Narrow(Operator.Progress_Shown.back()),
              Narrow(u" -------------- Installation l\u00e4uft ------------------\r\n\r\n"
                     u" 1. Erstellen von Sicherheitskopien\r\n\r\n"
                     u"\r\n 2. Austauschen der folgenden Programmdateien durch neuere Versionen:\r\n\r\n"
                     u"   - " +
                     folder / u"A.Exe    -     OK !\r\n"
                              u"\r\n 3. Nicht mehr ben\u00f6tigte Dateien l\u00f6schen\r\n"));
    // The only name left is the program itself, which shows that no safety copy was made under
    // another name.
    EXPECT_EQ(Names_In(folder.Path()), std::vector<std::u16string>{u"A.Exe"});
}

TEST_F(Run, AFileThatCannotBeWrittenUndoesTheWholeRun) {
    Write_File(folder / u"DORNE.Exe", "old dorne");
    Write_File(folder / u"DATA.Ini", "old data");
    Write_File(folder / u"HELP.Txt", "old help");
    Write_File(folder / u"LAST.Exe", "old last");
    // Read-only makes the exchange of this file fail. It stands last in the package, so three
    // files have already been exchanged and both safety copies made when the undo begins.
    SetFileAttributesW(Wide(folder / u"LAST.Exe"), FILE_ATTRIBUTE_READONLY);
    Update_Package.Rename_List = folder / u"DORNE.Exe";
    Update_Package.Copy_List = folder / u"DATA.Ini";
    // The folder "sub" does not exist beforehand. The undo has to remove it along with NEW.Dll, or
    // the tree would differ from the one noted before the run.
    Package({folder / u"DORNE.Exe", folder / u"HELP.Txt", folder / u"sub\\NEW.Dll", folder / u"LAST.Exe"},
            {"new dorne", "new help", "new dll", "new last"});
    // Taken after the last preparation and directly before the run, so that any difference
    // afterwards comes from the run.
    const auto before = Tree_Of(folder.Path());

    bool open = true;
    EXPECT_FALSE(Install(&open));

    EXPECT_EQ(Tree_Of(folder.Path()), before);
    const std::u16string& progress = Operator.Progress_Shown.back();
    // The undo goes backwards through the run: the exchanged files from the last to the first,
    // then the safety copy of DATA.Ini, then the rename of DORNE.Exe. DORNE.Exe is named once, at
    // the very end, although it was both renamed and written anew.
    EXPECT_NE(progress.find(u"   - " +
                            folder / u"LAST.Exe    -     ERROR !!!!\r\n"
                                     u"\r\n 4. Restoring the previous version\r\n\r\n"
                                     u"   - " +
                            folder / u"sub\\NEW.Dll    -     OK !\r\n   - " +
                            folder / u"HELP.Txt    -     OK !\r\n"
                                     u"   - " +
                            Safety_Copy_Name(folder / u"DATA.Ini") +
                            u"    -     OK !\r\n"
                            u"   - " +
                            folder / u"DORNE.Exe    -     OK !\r\n"),
              std::u16string::npos)
        << Narrow(progress);
    // The third part must be missing: erasing old copies before the outcome is certain would take
    // away files that an undo does not bring back.
    EXPECT_EQ(progress.find(u" 3. "), std::u16string::npos);
    EXPECT_TRUE(Run_Undone);
    EXPECT_TRUE(Not_Restored.empty());
    // A complete undo closes the journal and leaves no file of it, so the next start finds nothing
    // to repair.
    EXPECT_FALSE(open);
    EXPECT_TRUE(Names_In(journal.Path()).empty());
    EXPECT_EQ(Operator.Files.back(),
              (TRecording_Operator::TFile_Event{TFile_Action::Restored, folder / u"DORNE.Exe", 0}));
}

// An undo step that fails leaves the old contents where they are, names them, and keeps the
// journal for the next start.
TEST_F(Run, AnUndoThatFailsNamesWhereTheOldContentsLie) {
    Write_File(folder / u"PROG.Exe", "old prog");
    Write_File(folder / u"LAST.Exe", "old last");
    SetFileAttributesW(Wide(folder / u"LAST.Exe"), FILE_ATTRIBUTE_READONLY);
    Package({folder / u"PROG.Exe", folder / u"LAST.Exe"}, {"new prog", "new last"});
    // The new PROG.Exe is held when the undo wants to put the old one back.
    std::optional<THeld_File> held;
    // The hold has to begin in the middle of the run, after the new PROG.Exe is written and before
    // LAST.Exe fails. Later texts repeat the same line, so "!held" keeps the file from being
    // opened a second time. The callback refers to a local variable and may be called only while
    // this test runs.
    Operator.On_Progress = [&](const std::u16string& Progress) {
        if (!held && Progress.find(u"PROG.Exe    -     OK !") != std::u16string::npos)
            held.emplace(folder / u"PROG.Exe");
    };

    EXPECT_FALSE(Install());

    held.reset();
    // A fatal check, since the following lines read the first entry.
    ASSERT_EQ(Not_Restored.size(), 1u);
    EXPECT_EQ(Not_Restored[0].Path, folder / u"PROG.Exe");
    EXPECT_EQ(Read_File(Not_Restored[0].Old_Contents), "old prog");
    EXPECT_EQ(Read_File(folder / u"PROG.Exe"), "new prog");
    // The journal file remains because the undo is incomplete; it would be gone after a full one.
    EXPECT_EQ(Names_In(journal.Path()), std::vector<std::u16string>{u"ParvelSetup.journal"});
    EXPECT_NE(Operator.Progress_Shown.back().find(folder / u"PROG.Exe    -     ERROR !!!!"),
              std::u16string::npos);
}

TEST_F(Run, AFailedSafetyCopyAsksAndNoStopsBeforeAnythingIsWritten) {
    // Both answers start from the same state: each pass has a folder of its own and a new
    // operator, so that questions and texts of the first pass do not count in the second.
    for (bool go_on : {false, true}) {
        Temp_Folder target;
        Write_File(target / u"PROG.Exe", "old");
        Write_File(target / u"RUN.Exe", "old run");
        // Holding PROG.Exe makes its safety copy fail. RUN.Exe has been renamed by then, which
        // gives the answer "No" something to undo.
        THeld_File held(target / u"PROG.Exe");
        ASSERT_TRUE(held.Held());
        Update_Package.Rename_List = target / u"RUN.Exe";
        Update_Package.Copy_List = target / u"PROG.Exe";
        Package({target / u"NEW.Exe"}, {"new"});
        Operator = TRecording_Operator{};
        Operator.Default_Answer = go_on ? TAnswer::Yes : TAnswer::No;

        EXPECT_EQ(Install(), go_on);

        held.Release();
        EXPECT_EQ(Operator.Questions,
                  std::vector<std::u16string>{u"Errors occured during the creation of safety "
                                              u"copies !\r\n Go on ?"});
        EXPECT_EQ(Exists(target / u"NEW.Exe"), go_on);
        EXPECT_EQ(Read_File(target / u"PROG.Exe"), "old");
        // No: the file renamed to its safety copy is back under its own name.
        EXPECT_EQ(Read_File(target / u"RUN.Exe"),
                  go_on ? std::nullopt : std::optional<std::string>("old run"));
        EXPECT_EQ(Operator.Progress_Shown.back().find(u" 2. ") != std::u16string::npos, go_on);
        EXPECT_EQ(Operator.Progress_Shown.back().find(u" 4. Restoring the previous version") !=
                      std::u16string::npos,
                  !go_on);
    }
}

} // namespace
