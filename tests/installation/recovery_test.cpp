// The start after an interrupted installation: its journal, written as the run would have left it,
// is undone, or finished after a commit; a journal that cannot be read changes nothing.
#include "setup/installation/installation_plan_names.h"
#include "setup/installation/interrupted_installation.h"
#include "setup/installation/journal.h"
#include "setup/installation/transaction.h"
#include "tests/installation/held_file.h"
#include "tests/installation/recording_operator.h"
#include "tests/installation/temp_folder.h"
#include "tools/texts/language_text.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class Recovery : public ::testing::Test {
  protected:
    void SetUp() override {
        Current_Language = u'E';
        Set_Journal_Folder(journal.Path());
    }
    // The journal file with these entries, as the interrupted run flushed them.
    void Journal(std::initializer_list<TJournal_Entry> Entries, const std::string& Tail = {}) {
        std::string text;
        for (const TJournal_Entry& entry : Entries)
            text += Journal_Line(entry);
        Write_File(journal / u"ParvelSetup.journal", text + Tail);
    }
    TJournal_Entry Begin() const { return {TJournal_Kind::Begin, u"UPDATE 5", u"2026-12-16 09:00:00", u"E"}; }

    Temp_Folder folder;
    Temp_Folder journal;
    TRecording_Operator Operator;
};

// Half way through: DORNE.Exe renamed to its safety copy and written anew, HELP.Txt replaced,
// NEW.Dll written into a new folder, a new file's temporary name left behind.
TEST_F(Recovery, AnInterruptedRunIsUndoneUnlessAFileIsHeld) {
    for (bool held : {false, true}) {
        Temp_Folder f;
        Operator = TRecording_Operator{};
        const std::u16string copy = Safety_Copy_Name(f / u"DORNE.Exe");
        Write_File(copy, "old dorne");
        Write_File(f / u"DORNE.Exe", "new dorne");
        Write_File(f / u"HELP.Txt", "new help");
        Write_File(f / u"~pv0000a.old", "old help");
        CreateDirectoryW(Wide(f / u"sub"), nullptr);
        Write_File(f / u"sub\\NEW.Dll", "new dll");
        Write_File(f / u"~pv0000b.new", "half");
        // The last line was cut off by the interruption: its change was never made.
        Journal({Begin(),
                 {TJournal_Kind::Renamed, f / u"DORNE.Exe", copy, {}},
                 {TJournal_Kind::Created, f / u"DORNE.Exe", {}, {}},
                 {TJournal_Kind::Replaced, f / u"HELP.Txt", f / u"~pv0000a.old", {}},
                 {TJournal_Kind::Created, f / u"HELP.Txt", {}, {}},
                 {TJournal_Kind::Folder, f / u"sub", {}, {}},
                 {TJournal_Kind::Created, f / u"sub\\NEW.Dll", {}, {}},
                 {TJournal_Kind::Created, f / u"~pv0000b.new", {}, {}}},
                "created\t");
        std::optional<THeld_File> holder;
        if (held) holder.emplace(f / u"HELP.Txt");

        TRecovery recovery = Recover_Interrupted_Installation(Operator);

        holder.reset();
        ASSERT_EQ(Operator.Messages.size(), 1u);
        const std::u16string interrupted =
            u"An installation of UPDATE 5 started at 2026-12-16 09:00:00 was interrupted";
        if (!held) {
            EXPECT_EQ(recovery, TRecovery::Restored);
            EXPECT_EQ(Operator.Messages[0], interrupted + u"; the previous version has been restored.");
            EXPECT_EQ(Tree_Of(f.Path()), (std::map<std::u16string, std::optional<std::string>>{
                                             {u"DORNE.Exe", "old dorne"}, {u"HELP.Txt", "old help"}}));
            EXPECT_TRUE(Names_In(journal.Path()).empty());
            EXPECT_EQ(Operator.Files.back(),
                      (TRecording_Operator::TFile_Event{TFile_Action::Restored, f / u"DORNE.Exe", 0}));
        } else {
            EXPECT_EQ(recovery, TRecovery::Not_Restored);
            EXPECT_EQ(Operator.Messages[0].rfind(interrupted +
                                                     u".\r\nThe previous version could not be restored "
                                                     u"in full:\r\n" +
                                                     f / u"HELP.Txt  -  old contents in " +
                                                     f / u"~pv0000a.old",
                                                 0),
                      0u)
                << Narrow(Operator.Messages[0]);
            EXPECT_EQ(Read_File(f / u"~pv0000a.old"), "old help");
            EXPECT_EQ(Read_File(f / u"DORNE.Exe"), "old dorne");
            EXPECT_EQ(Names_In(journal.Path()), std::vector<std::u16string>{u"ParvelSetup.journal"});
        }
        EXPECT_FALSE(Transaction_Open());
        DeleteFileW(Wide(journal / u"ParvelSetup.journal"));
    }
}

// Every file was written: the clean-up that the run did not get to is finished, not undone; it
// deletes the files the run named, and decides nothing again (five programs stay five minus one).
TEST_F(Recovery, ACommittedRunIsFinished) {
    Write_File(folder / u"HELP.Txt", "new help");
    Write_File(folder / u"~pv0000a.old", "old help");
    for (int days : {10, 20, 30})
        Write_File(Safety_Copy_Name(folder / u"DATA.Ini", Days_Ago(days)), "copy");
    CreateDirectoryW(Wide(folder / u"Server"), nullptr);
    for (const char16_t* name :
         {u"RQ_0006.Exe", u"RQ_0007.Exe", u"RQ_0008.Exe", u"RQ_0009.Exe", u"RQ_0010.Exe"})
        Write_File(folder / u"Server\\" + name, "server");
    Journal({Begin(),
             {TJournal_Kind::Lists, {}, folder / u"DATA.Ini", {}},
             {TJournal_Kind::Replaced, folder / u"HELP.Txt", folder / u"~pv0000a.old", {}},
             {TJournal_Kind::Created, folder / u"HELP.Txt", {}, {}},
             {TJournal_Kind::Remove, Safety_Copy_Name(folder / u"DATA.Ini", Days_Ago(30)), {}, {}},
             {TJournal_Kind::Remove, folder / u"Server\\RQ_0007.Exe", {}, {}},
             {TJournal_Kind::Commit, {}, {}, {}}});

    EXPECT_EQ(Recover_Interrupted_Installation(Operator), TRecovery::Finished);

    EXPECT_EQ(Operator.Messages,
              std::vector<std::u16string>{u"An installation of UPDATE 5 started at 2026-12-16 "
                                          u"09:00:00 was interrupted after all files were written; "
                                          u"its clean-up has been finished."});
    EXPECT_EQ(Read_File(folder / u"HELP.Txt"), "new help");
    EXPECT_FALSE(Exists(folder / u"~pv0000a.old"));
    EXPECT_FALSE(Exists(Safety_Copy_Name(folder / u"DATA.Ini", Days_Ago(30))));
    EXPECT_TRUE(Exists(Safety_Copy_Name(folder / u"DATA.Ini", Days_Ago(20))));
    EXPECT_EQ(Names_In(folder / u"Server\\"),
              (std::vector<std::u16string>{u"RQ_0006.Exe", u"RQ_0008.Exe", u"RQ_0009.Exe", u"RQ_0010.Exe"}));
    EXPECT_TRUE(Names_In(journal.Path()).empty());
}

// A line garbled by the power cut: nothing is undone or deleted, the message says where to look.
TEST_F(Recovery, AJournalThatCannotBeReadChangesNothing) {
    Write_File(folder / u"HELP.Txt", "new help");
    Write_File(folder / u"~pv0000a.old", "old help");
    std::string garbled = Journal_Line({TJournal_Kind::Created, folder / u"HELP.Txt", {}, {}});
    garbled[3] ^= 1;
    Journal({Begin(), {TJournal_Kind::Replaced, folder / u"HELP.Txt", folder / u"~pv0000a.old", {}}},
            garbled);
    const auto before = Tree_Of(folder.Path());

    EXPECT_EQ(Recover_Interrupted_Installation(Operator), TRecovery::Unreadable);

    EXPECT_EQ(Tree_Of(folder.Path()), before);
    EXPECT_EQ(Names_In(journal.Path()), std::vector<std::u16string>{u"ParvelSetup.journal"});
    ASSERT_EQ(Operator.Messages.size(), 1u);
    EXPECT_EQ(Operator.Messages[0],
              u"The journal of an interrupted installation cannot be read: " + journal.Path() +
                  u"ParvelSetup.journal\r\nNothing was changed. Old contents lie beside their "
                  u"files as ~pv*.old and under their safety-copy names:\r\n" +
                  folder / u"HELP.Txt  ->  " + folder / u"~pv0000a.old");
    std::optional<TJournal_Summary> summary = Unfinished_Journal();
    ASSERT_TRUE(summary);
    EXPECT_FALSE(summary->Readable);
    EXPECT_EQ(summary->Package, u"UPDATE 5");
}

} // namespace
