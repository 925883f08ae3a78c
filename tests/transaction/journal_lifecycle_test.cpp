// The journal from its begin to its end, with what others can do to it: a journal file planted
// or waiting, a registration already there, a reader holding the journal (sharing its deletion or
// not), a journal that cannot be removed, one that is not the file its name says or whose read
// fails part-way, and an undo whose lines cannot be written. What only real Windows shows (the
// rights that keep a standard user out of the folder) is not here: Wine keeps no rights either.
#include "setup/installation/interrupted_installation.h"
#include "tests/installation/recording_operator.h"
#include "tests/transaction/installation_fixture.h"

#include <gtest/gtest.h>

namespace {

using TTree = TMemory_File_System::TTree;

const std::u16string Journal = TInstallation_Fixture::Journal_Folder + u"ParvelSetup.journal";
const std::u16string Registration = Journal + u".registration";

class Journal_Lifecycle : public ::testing::Test {
  protected:
    TInstallation_Fixture Fixture{TPackage_Kind::Application};
    TMemory_File_System& Disk = Fixture.Disk;
    TTree Old, New;
    unsigned Run_Operations = 0;

    void SetUp() override {
        Old = Disk.Tree();
        ASSERT_TRUE(Fixture.Install());
        New = Disk.Tree();
        Run_Operations = Disk.Operations;
        Fixture.Lay_Out_Old();
    }
    bool Installs() {
        bool installed = false;
        return Fixture.Install({}, &installed) && installed;
    }
    // The run ended before its operation K: its journal waits.
    void Cut_Run(unsigned K) {
        Fixture.Lay_Out_Old();
        ASSERT_FALSE(Fixture.Install({{TCut_Kind::End_Before, K}}));
        Disk.New_Process(); // its handles closed with it
    }
    TRecovery Recover_Once() {
        Disk.New_Process();
        TRecording_Operator recording;
        TTransaction transaction = Fixture.New_Transaction();
        transaction.Remove_Stale_Journal_Registrations();
        return Recover_Interrupted_Installation(transaction, recording);
    }
};

// What a run finds where its journal goes: it begins only where nothing is, and leaves what it
// finds as it was (no registration of its own for another's file, none replaced).
TEST_F(Journal_Lifecycle, ARunBeginsOnlyWhereNoJournalAndNoRegistrationIs) {
    struct Case {
        const char* Name;
        bool Journal_File;
        bool Registered;
        bool Begins;
    };
    const Case cases[] = {
        {"nothing there", false, false, true},
        {"a planted journal", true, false, false},
        {"a journal that waits", true, true, false},
        {"a registration whose journal is gone (the start removes it first)", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Fixture.Lay_Out_Old();
        if (c.Journal_File) Disk.Put_File(Journal, "somebody's");
        if (c.Registered) Disk.Put_File(Registration, std::string(32, 'k'));
        const TTree before = Disk.Tree();
        EXPECT_EQ(Installs(), c.Begins);
        if (c.Begins) {
            EXPECT_EQ(Disk.Tree(), New);
        } else {
            EXPECT_EQ(Disk.Tree(), before);
        }
    }
}

// A reader opened the journal while the run worked: one that does not share its deletion is
// refused; one that does cannot keep its name, so the next run begins while the reader still
// holds the ended journal, and nothing is left once it lets go.
TEST_F(Journal_Lifecycle, AReaderOfTheJournalNeitherKeepsItsNameNorStopsTheNextRun) {
    Disk.New_Process();
    TTransaction transaction = Fixture.New_Transaction();
    ASSERT_EQ(transaction.Begin(u"T", {}, {}), 0u);
    EXPECT_FALSE(Disk.Hold(Journal, false));
    ASSERT_TRUE(Disk.Hold(Journal, true));
    ASSERT_EQ(transaction.Commit(), 0u);
    EXPECT_TRUE(transaction.Finish().empty());
    EXPECT_EQ(Disk.Kind_Of(Journal), TPath_Kind::None);
    EXPECT_FALSE(Disk.Has(Registration));
    EXPECT_TRUE(Installs());
    EXPECT_FALSE(Disk.Has(Journal));
    Disk.Release(Journal + u".ended-1");
    EXPECT_EQ(Disk.Tree(), New);
}

// The end of a committed run whose journal cannot be removed: the installation stands, the
// journal says so (a clean-up step left) and keeps its registration, and the next start ends it.
// Only the deletion failing: the journal's name is free at once, and the next start removes what
// is left of it.
TEST_F(Journal_Lifecycle, AJournalThatCannotBeRemovedIsEndedByTheNextStart) {
    for (unsigned failing : {10u, 1u}) {
        SCOPED_TRACE(failing == 10 ? "every rename and the deletion fail" : "the deletion fails");
        Fixture.Lay_Out_Old();
        Disk.New_Process();
        TTransaction transaction = Fixture.New_Transaction();
        ASSERT_EQ(transaction.Begin(u"T", {}, {}), 0u);
        ASSERT_EQ(transaction.Commit(), 0u);
        const unsigned next = Disk.Operations + 1;
        for (unsigned k = 0; k < failing; ++k)
            Disk.Cuts.push_back({TCut_Kind::Fail, next + (failing == 10 ? k : 9)});
        if (failing == 1) Disk.Cuts = {{TCut_Kind::Fail, next + 1}};
        const std::vector<TUndo_Step> left = transaction.Finish();
        if (failing == 10) {
            ASSERT_EQ(left.size(), 1u);
            EXPECT_EQ(left[0].Path, Journal);
            EXPECT_NE(left[0].Code, 0u);
            EXPECT_TRUE(Disk.Has(Journal));
            EXPECT_TRUE(Disk.Has(Registration));
            EXPECT_TRUE(transaction.Journal_Left());
            EXPECT_FALSE(Installs()); // no run begins while it is there
        } else {
            EXPECT_TRUE(left.empty());
            EXPECT_FALSE(Disk.Has(Journal));
            EXPECT_FALSE(Disk.Has(Registration));
            EXPECT_TRUE(Disk.Has(Journal + u".ended-1"));
        }
        EXPECT_EQ(Recover_Once(), failing == 10 ? TRecovery::Finished : TRecovery::None);
        EXPECT_EQ(Disk.Tree(), Old);
        EXPECT_TRUE(Installs());
        EXPECT_EQ(Disk.Tree(), New);
    }
}

// A registered journal that cannot be trusted whole is damaged: nothing is done from it (not set
// aside as foreign, not taken up as far as it reads), and it waits with its registration until it
// can be read. The run was cut just before its journal's end: committed, its kept-aside files
// already deleted, so that a journal taken as far as a failed read went would undo the new files
// with nothing to put back.
TEST_F(Journal_Lifecycle, ARegisteredJournalThatCannotBeReadWholeIsDamagedAndWaits) {
    struct Case {
        const char* Name;
        std::function<void()> Spoil, Mend;
        const char16_t* Damage;
    };
    const Case cases[] = {
        {"a read fails part-way", [&] { Disk.Read_Fails_From[Journal] = 200; },
         [&] { Disk.Read_Fails_From.clear(); }, u"reading it failed after 200 bytes (system error 30)"},
        {"not the file its name says", [&] { Disk.Not_Named = {Journal}; }, [&] { Disk.Not_Named.clear(); },
         u"it is not the file its name says (a link or a second name)"},
        {"held without sharing", [&] { ASSERT_TRUE(Disk.Hold(Journal, false, false)); },
         [&] { Disk.Release(Journal); }, u"it cannot be opened (system error 32)"},
    };
    // Before the journal's end: the run's last operations are its renaming and deletion and the
    // registration's removal.
    const unsigned end = Run_Operations - 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Cut_Run(end);
        ASSERT_TRUE(Disk.Has(Journal));
        ASSERT_EQ(Disk.Tree().size(), New.size() + 2); // the journal and its registration
        const TTree cut = Disk.Tree();
        c.Spoil();
        std::optional<TJournal_Summary> summary = Fixture.New_Transaction().Unfinished_Journal();
        ASSERT_TRUE(summary);
        EXPECT_FALSE(summary->Foreign);
        EXPECT_FALSE(summary->Readable);
        EXPECT_EQ(summary->Damage, c.Damage);
        EXPECT_EQ(Recover_Once(), TRecovery::Unreadable);
        EXPECT_EQ(Disk.Tree(), cut);
        EXPECT_FALSE(Installs());
        EXPECT_EQ(Disk.Tree(), cut);
        c.Mend();
        EXPECT_EQ(Recover_Once(), TRecovery::Finished);
        EXPECT_EQ(Disk.Tree(), New);
    }
}

// A journal that went with its folder when the folder was set aside (others could write there, so
// it may be theirs): its registration names where it went. Its registration is not stale while it
// is there; the start reports it as unreadable and waits (8), touching nothing; once a person has
// removed it the registration goes. Which folders are set aside is the host table of
// protected_folder_test.cpp; the registry's value only real Windows and Wine show (the end-to-end
// row own_folder_replaced_journal).
TEST_F(Journal_Lifecycle, AJournalSetAsideWithItsFolderWaitsForAPerson) {
    const std::u16string aside = u"C:\\Setup.foreign-20261218000000\\ParvelSetup.journal";
    class TSet_Aside_Registration : public TFile_Journal_Registration {
      public:
        using TFile_Journal_Registration::TFile_Journal_Registration;
        std::u16string Aside;
        std::u16string Set_Aside_As(TJournal_Owner, const std::u16string& Path) override {
            return Path == Journal ? Aside : std::u16string();
        }
    } registration{Disk};
    registration.Aside = aside;
    Cut_Run(Run_Operations - 2);
    ASSERT_TRUE(Disk.Has(Journal));
    Disk.Put_File(aside, "the journal, moved with its folder");
    ASSERT_EQ(Disk.Delete(Journal), 0u);
    const TTree cut = Disk.Tree();
    auto transaction = [&] { return TTransaction(Disk, registration, Fixture.Sequences, Fixture.Journal_Folder); };
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        Disk.New_Process();
        TTransaction next = transaction();
        EXPECT_TRUE(next.Remove_Stale_Journal_Registrations().empty());
        std::optional<TJournal_Summary> summary = next.Unfinished_Journal();
        ASSERT_TRUE(summary);
        EXPECT_FALSE(summary->Foreign);
        EXPECT_FALSE(summary->Readable);
        EXPECT_EQ(summary->Damage, u"its folder was set aside with it, since others could write there; it waits as " +
                                       aside + u"; a person must look");
        TRecording_Operator recording;
        EXPECT_EQ(Recover_Interrupted_Installation(next, recording), TRecovery::Unreadable);
        EXPECT_EQ(Disk.Tree(), cut);
    }
    // A person put the files back and removed what was set aside.
    ASSERT_EQ(Disk.Delete(aside), 0u);
    Disk.New_Process();
    TTransaction looked = transaction();
    EXPECT_EQ(looked.Remove_Stale_Journal_Registrations(), std::vector<std::u16string>{Journal});
    EXPECT_FALSE(Disk.Has(Registration));
    EXPECT_FALSE(looked.Unfinished_Journal());
}

// Every operation of a recovery that fails (its "undone" lines among them), alone or with the
// recovery ended a few operations later, then the next start: the disk holds the old or the new
// installation, never a step undone twice (a new file removed again where its old contents were
// put back).
TEST_F(Journal_Lifecycle, EveryFailedOperationOfARecoveryIsTakenUpByTheNextStart) {
    for (unsigned k = 1; k <= Run_Operations; k += 4) {
        Cut_Run(k);
        if (!Disk.Has(Journal)) continue;
        const TMemory_File_System cut = Disk;
        const auto store = Fixture.Sequences.Stored;
        Recover_Once();
        const unsigned recovery_operations = Disk.Operations;
        for (unsigned j = 1; j <= recovery_operations; ++j) {
            for (TCut_Kind kind : {TCut_Kind::Fail, TCut_Kind::Flush_Fails}) {
                for (unsigned later : {0u, 4u, 7u}) {
                    const std::string where = "run cut before " + std::to_string(k) + ", recovery's operation " +
                                              std::to_string(j) + (kind == TCut_Kind::Fail ? " failed" : " flush failed") +
                                              (later ? ", ended " + std::to_string(later) + " later" : "");
                    Disk = cut;
                    Fixture.Sequences.Stored = store;
                    std::vector<TCut> cuts{{kind, j}};
                    if (later) cuts.push_back({TCut_Kind::End_Before, j + later});
                    Disk.New_Process(cuts);
                    try {
                        TRecording_Operator recording;
                        TTransaction transaction = Fixture.New_Transaction();
                        Recover_Interrupted_Installation(transaction, recording);
                    } catch (const TProcess_End&) {
                    }
                    ASSERT_TRUE(Fixture.Recover()) << where;
                    EXPECT_FALSE(Fixture.Journal_Exists()) << where;
                    const TTree now = Disk.Tree();
                    EXPECT_TRUE(now == Old || now == New) << where;
                }
            }
        }
    }
}

} // namespace
