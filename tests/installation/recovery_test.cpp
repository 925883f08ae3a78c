// The start after an interrupted installation: its journal, written as the run would have left it,
// is undone, or finished after a commit; a journal that cannot be read changes nothing; one that
// this installer did not write (not registered, or sealed under another key) is foreign.
#include "setup/installation/installation_plan_names.h"
#include "setup/installation/interrupted_installation.h"
#include "setup/transaction/journal.h"
#include "setup/transaction/journal_registration.h"
#include "setup/transaction/transaction.h"
#include "tests/installation/held_file.h"
#include "tests/installation/recording_operator.h"
#include "tests/installation/temp_folder.h"
#include "tests/installation/test_transaction.h"
#include "tools/texts/language_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

class Recovery : public ::testing::Test {
  protected:
    void SetUp() override { Current_Language = u'E'; }
    void TearDown() override { Platform_Journal_Registration().Unregister(Journal_Owner(), Journal_Path()); }
    std::u16string Journal_Path() const { return journal / u"ParvelSetup.journal"; }
    // The journal file with these entries, as the interrupted run flushed them, sealed under a key
    // of its own, which is registered unless Registered is false.
    std::string Journal(std::initializer_list<TJournal_Entry> Entries, const std::string& Tail = {},
                        bool Registered = true) {
        TMac_Key key{};
        EXPECT_EQ(Random_Bytes(key), 0u);
        if (Registered) {
            EXPECT_EQ(Platform_Journal_Registration().Register(Journal_Owner(), Journal_Path(), key), 0u);
        }
        TJournal_Chain chain(key, Hmac_Sha256);
        std::string text;
        for (const TJournal_Entry& entry : Entries)
            text += Journal_Line(entry, chain);
        Write_File(Journal_Path(), text + Tail);
        return text + Tail;
    }
    TJournal_Entry Begin() const { return {TJournal_Kind::Begin, u"UPDATE 5", u"2026-12-16 09:00:00", u"E"}; }

    Temp_Folder folder;
    Temp_Folder journal;
    TRecording_Operator Operator;
    // The start's recovery makes a transaction of its own for the journal's folder.
    TTransaction Transaction = Real_Transaction(journal.Path());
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

        TRecovery recovery = Recover_Interrupted_Installation(Transaction, Operator);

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
        EXPECT_FALSE(Transaction.Open());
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

    EXPECT_EQ(Recover_Interrupted_Installation(Transaction, Operator), TRecovery::Finished);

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
    std::string garbled =
        Journal({Begin(),
                 {TJournal_Kind::Replaced, folder / u"HELP.Txt", folder / u"~pv0000a.old", {}},
                 {TJournal_Kind::Created, folder / u"HELP.Txt", {}, {}}});
    garbled[garbled.rfind("created") + 3] ^= 1;
    Write_File(Journal_Path(), garbled);
    const auto before = Tree_Of(folder.Path());

    EXPECT_EQ(Recover_Interrupted_Installation(Transaction, Operator), TRecovery::Unreadable);

    EXPECT_EQ(Tree_Of(folder.Path()), before);
    EXPECT_EQ(Names_In(journal.Path()), std::vector<std::u16string>{u"ParvelSetup.journal"});
    ASSERT_EQ(Operator.Messages.size(), 1u);
    EXPECT_EQ(Operator.Messages[0],
              u"The journal of an interrupted installation cannot be read: " + journal.Path() +
                  u"ParvelSetup.journal\r\nNothing was changed. Old contents lie beside their "
                  u"files as ~pv*.old and under their safety-copy names:\r\n" +
                  folder / u"HELP.Txt  ->  " + folder / u"~pv0000a.old");
    std::optional<TJournal_Summary> summary = Transaction.Unfinished_Journal();
    ASSERT_TRUE(summary);
    EXPECT_FALSE(summary->Readable);
    EXPECT_EQ(summary->Package, u"UPDATE 5");
}

// What anyone could write where the journal lies: every kind of line, sealed or with garbage,
// naming files of the caller's choosing. Nothing in it is done, and it is not this installer's to
// report as damaged: the start sets it aside and goes on.
TEST_F(Recovery, AJournalThisInstallerDidNotRegisterIsForeignAndNothingInItIsDone) {
    Write_File(folder / u"victim.txt", "keep");
    Write_File(folder / u"planted.txt", "planted");
    const std::vector<TJournal_Entry> every_kind{
        Begin(),
        {TJournal_Kind::Lists, folder / u"victim.txt", folder / u"victim.txt", {}},
        {TJournal_Kind::Versions, folder.Path(), folder / u"victim.txt", {}},
        {TJournal_Kind::Renamed, folder / u"victim.txt", folder / u"planted.txt", {}},
        {TJournal_Kind::Replaced, folder / u"victim.txt", folder / u"planted.txt", folder / u"victim.txt"},
        {TJournal_Kind::Created, folder / u"victim.txt", {}, folder / u"victim.txt"},
        {TJournal_Kind::Folder, folder.Path(), {}, {}},
        {TJournal_Kind::Remove, folder / u"victim.txt", {}, {}},
        {TJournal_Kind::Undone, u"3", {}, {}},
    };
    for (bool committed : {false, true}) {
        std::vector<TJournal_Entry> entries = every_kind;
        if (committed) entries.push_back({TJournal_Kind::Commit, {}, {}, {}});
        entries.push_back({TJournal_Kind::Versions_Removed, {}, {}, {}});
        struct Plant {
            const char* What;
            std::string Text;
        };
        TMac_Key key{};
        TJournal_Chain chain(key, Hmac_Sha256);
        std::string sealed;
        for (const TJournal_Entry& entry : entries)
            sealed += Journal_Line(entry, chain);
        for (const Plant& plant :
             {Plant{"sealed under a key of the planter's", sealed},
              Plant{"garbage", "\x01\xff garbage\r\nrenamed\tC:\\x\r\n"}, Plant{"empty", ""}}) {
            Operator = TRecording_Operator{};
            Write_File(Journal_Path(), plant.Text);
            const auto before = Tree_Of(folder.Path());
            std::optional<TJournal_Summary> summary = Transaction.Unfinished_Journal();
            ASSERT_TRUE(summary) << plant.What;
            EXPECT_TRUE(summary->Foreign) << plant.What;
            EXPECT_EQ(Recover_Interrupted_Installation(Transaction, Operator), TRecovery::None) << plant.What;
            EXPECT_TRUE(Transaction.Resume().empty()) << plant.What;
            EXPECT_FALSE(Transaction.Open()) << plant.What;
            EXPECT_EQ(Tree_Of(folder.Path()), before) << plant.What;
            EXPECT_TRUE(Operator.Messages.empty()) << plant.What;

            std::u16string aside;
            ASSERT_EQ(Transaction.Put_Foreign_Journal_Aside(aside), 0u) << plant.What;
            EXPECT_EQ(aside.rfind(Journal_Path() + u".foreign-20", 0), 0u) << Narrow(aside);
            EXPECT_EQ(Read_File(aside), plant.Text) << plant.What;
            EXPECT_FALSE(Transaction.Unfinished_Journal()) << plant.What;
            DeleteFileW(Wide(aside));
        }
    }
}

// Registered, but a whole line does not follow the chain: damaged, nothing done (the installer's
// own journal was altered, which a person must look at).
TEST_F(Recovery, ARegisteredJournalWithALineOfAnotherRunIsDamaged) {
    Write_File(folder / u"HELP.Txt", "new help");
    Write_File(folder / u"~pv0000a.old", "old help");
    const std::string other =
        Journal({Begin(), {TJournal_Kind::Renamed, folder / u"HELP.Txt", folder / u"x", {}}}, {}, false);
    const std::string own = Journal({Begin()});
    Write_File(Journal_Path(), own + other.substr(other.find("\r\n") + 2));
    const auto before = Tree_Of(folder.Path());

    std::optional<TJournal_Summary> summary = Transaction.Unfinished_Journal();
    ASSERT_TRUE(summary);
    EXPECT_FALSE(summary->Foreign);
    EXPECT_FALSE(summary->Readable);
    EXPECT_EQ(Recover_Interrupted_Installation(Transaction, Operator), TRecovery::Unreadable);
    EXPECT_EQ(Tree_Of(folder.Path()), before);
}

// A run that ended between removing its journal and its registration: the registration goes.
TEST_F(Recovery, ARegistrationWhoseJournalIsGoneIsRemoved) {
    Journal({Begin()});
    DeleteFileW(Wide(Journal_Path()));
    std::vector<std::u16string> stale = Transaction.Remove_Stale_Journal_Registrations();
    EXPECT_NE(std::find(stale.begin(), stale.end(), Journal_Path()), stale.end());
    EXPECT_FALSE(Platform_Journal_Registration().Key(Journal_Owner(), Journal_Path()));
    EXPECT_TRUE(Transaction.Remove_Stale_Journal_Registrations().empty());
}

} // namespace
