// Lines written ahead whose changes find the disk changed in between (another program made a
// file where a new one was to go, or removed one that was to be replaced): such a change
// journals a line of its own, the batch's lines left are marked as never made, and an undo at
// any cut of the run or of its recovery leaves the disk as it was before the run's first change
// (with the other program's change); a commit leaves the new files. Before the mark is on the
// disk too, a new file's line carries its contents' digest, so that a recovery never removes the
// other program's file. An undo in the run marks the lines of changes it never reached, whatever
// lies at their paths by then.
#include "setup/transaction/journal.h"
#include "setup/transaction/transaction.h"
#include "tests/transaction/installation_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using TTree = TMemory_File_System::TTree;

std::span<const uint8_t> Bytes(std::string_view Text) {
    return {reinterpret_cast<const uint8_t*>(Text.data()), Text.size()};
}

const std::u16string One = u"C:\\PRG\\ONE.Dll";
const std::u16string Help = u"C:\\PRG\\HELP.Txt";
const std::u16string Two = u"C:\\PRG\\TWO.Dll";

struct TMeddle_Case {
    const char* Name;
    std::u16string First; // written ahead, then changed by another program
    std::function<void(TMemory_File_System&)> Meddle;
};

const TMeddle_Case Meddle_Cases[] = {
    {"a new file's path made by another", One,
     [](TMemory_File_System& Disk) { Disk.Put_File(One, "theirs"); }},
    {"an old file removed by another", Help, [](TMemory_File_System& Disk) { Disk.Delete(Help); }},
};

// One run in a new process: the lines of First and TWO.Dll written ahead, the other program's
// change, both files written, then the commit and its clean-up, or the undo. False when the
// process was ended; Meddled tells whether the other program got to its change.
bool Meddled_Run(TInstallation_Fixture& Fixture, const TMeddle_Case& Case, bool Commit,
                 std::vector<TCut> Cuts, bool& Meddled) {
    Fixture.Disk.New_Process(std::move(Cuts));
    Meddled = false;
    TTransaction transaction = Fixture.New_Transaction();
    try {
        if (transaction.Begin(u"T", {}, {}) != 0) return true;
        const std::string first = "first", second = "second";
        EXPECT_TRUE(transaction.Write_Ahead(Case.First, Bytes(first)));
        EXPECT_TRUE(transaction.Write_Ahead(Two, Bytes(second)));
        transaction.Flush_Ahead();
        // Not the run's: neither counted nor cut.
        const unsigned operations = Fixture.Disk.Operations;
        std::vector<TCut> cuts = std::move(Fixture.Disk.Cuts);
        Fixture.Disk.Cuts.clear();
        Case.Meddle(Fixture.Disk);
        Fixture.Disk.Cuts = std::move(cuts);
        Fixture.Disk.Operations = operations;
        Meddled = true;
        uint32_t code = 0;
        bool written = transaction.Write(Case.First, reinterpret_cast<const uint8_t*>(first.data()),
                                         first.size(), code) == TReplace_Outcome::Written &&
                       transaction.Write(Two, reinterpret_cast<const uint8_t*>(second.data()), second.size(),
                                         code) == TReplace_Outcome::Written;
        if (written && Commit && transaction.Commit() == 0)
            transaction.Finish();
        else
            transaction.Undo();
        return true;
    } catch (const TProcess_End&) {
        return false;
    }
}

TEST(Journal_Ahead, AChangeThatFindsTheDiskChangedJournalsItsOwnLineAndEveryCutEndsBeforeOrNew) {
    TInstallation_Fixture fixture(TPackage_Kind::Application);
    for (const TMeddle_Case& c : Meddle_Cases) {
        SCOPED_TRACE(c.Name);
        fixture.Lay_Out_Old();
        const TTree old = fixture.Disk.Tree();
        c.Meddle(fixture.Disk);
        const TTree meddled = fixture.Disk.Tree();
        TTree installed = meddled;
        installed[c.First] = "first";
        installed[Two] = "second";

        for (bool commit : {false, true}) {
            fixture.Lay_Out_Old();
            bool reached = false;
            ASSERT_TRUE(Meddled_Run(fixture, c, commit, {}, reached));
            EXPECT_FALSE(fixture.Journal_Exists());
            EXPECT_EQ(fixture.Disk.Tree(), commit ? installed : meddled);
        }
        fixture.Lay_Out_Old();
        bool reached = false;
        ASSERT_TRUE(Meddled_Run(fixture, c, true, {}, reached));
        const unsigned run_operations = fixture.Disk.Operations;
        unsigned marked = 0;
        for (unsigned flush : fixture.Disk.Flushes)
            if (!marked && fixture.Disk.Flushed.at(flush).find("\r\nundone\t") != std::string::npos)
                marked = flush;
        ASSERT_GT(marked, 0u);

        for (bool commit : {false, true})
            for (unsigned k = 1; k <= run_operations; ++k)
                for (TCut cut : {TCut{TCut_Kind::End_Before, k},
                                 TCut{TCut_Kind::Power_Cut_Before, k, TUnflushed::Nothing},
                                 TCut{TCut_Kind::Power_Cut_Before, k, TUnflushed::Prefix}}) {
                    const std::string where = std::string(commit ? "committing" : "undoing") + " run, cut " +
                                              std::to_string(static_cast<int>(cut.Kind)) + "/" +
                                              std::to_string(static_cast<int>(cut.Kept)) + " before " +
                                              std::to_string(k);
                    fixture.Lay_Out_Old();
                    if (Meddled_Run(fixture, c, commit, {cut}, reached)) continue; // the run ended before k
                    ASSERT_TRUE(fixture.Recover()) << where;
                    EXPECT_FALSE(fixture.Journal_Exists()) << where;
                    const TTree now = fixture.Disk.Tree();
                    EXPECT_TRUE(now == (reached ? meddled : old) || (commit && now == installed)) << where;
                }
    }
}

TEST(Journal_Ahead, AnUndoInTheRunLeavesWhatLiesWhereItsLinesWrittenAheadWereNeverReached) {
    TInstallation_Fixture fixture(TPackage_Kind::Application);
    fixture.Disk.New_Process();
    TTree expected = fixture.Disk.Tree();
    expected[One] = "theirs";
    TTransaction transaction = fixture.New_Transaction();
    ASSERT_EQ(transaction.Begin(u"T", {}, {}), 0u);
    ASSERT_TRUE(transaction.Write_Ahead(One, Bytes("one")));
    ASSERT_TRUE(transaction.Write_Ahead(Help, Bytes("help")));
    ASSERT_EQ(transaction.Flush_Ahead(), 0u);
    // The run fails before its first change; meanwhile another program makes ONE.Dll.
    fixture.Disk.Put_File(One, "theirs");
    EXPECT_TRUE(transaction.Undo().empty());
    EXPECT_FALSE(fixture.Journal_Exists());
    EXPECT_EQ(fixture.Disk.Tree(), expected);
}

// The recovery of a run cut after its batch was on the disk, before its new file was made, when
// somebody puts a file there before the next start: the undo removes a file at a new file's path
// only when its contents have the digest its line carries, and names a file it leaves. A line
// without a digest (an earlier version's journal) is undone as that version did: the run may
// have made the file. A file that cannot be read is neither removed nor passed over: the journal
// waits for the next start.
TEST(Journal_Ahead, TheUndoRemovesANewFileOnlyWhenItsContentsAreTheRuns) {
    struct Case {
        const char* Name;
        bool Digest;     // the line carries the contents' digest
        const char* Put; // what lies at the path when the recovery comes
        bool Unreadable; // its read fails
        bool Removed, Named, Journal_Waits;
    };
    const Case cases[] = {
        {"the run's own contents", true, "ours", false, true, false, false},
        {"another's file", true, "theirs", false, false, true, false},
        {"another's empty file", true, "", false, false, true, false},
        {"a file that cannot be read", true, "theirs", true, false, false, true},
        {"an earlier version's line without a digest", false, "theirs", false, true, false, false},
    };
    const std::u16string journal = TInstallation_Fixture::Journal_Folder + u"ParvelSetup.journal";
    const TMac_Key key{1, 2, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TInstallation_Fixture fixture(TPackage_Kind::Application);
        fixture.Lay_Out_Old();
        const TTree old = fixture.Disk.Tree();
        TJournal_Chain chain(key, Hmac_Sha256);
        std::string lines = Journal_Line({TJournal_Kind::Begin, u"T", u"2026-01-01 00:00:00", u"E"}, chain);
        fixture.Disk.New_Process();
        std::vector<TJournal_Entry> written;
        {
            TTransaction run = fixture.New_Transaction(); // only for the line's names and digest
            ASSERT_EQ(run.Begin(u"T", {}, {}), 0u);
            ASSERT_TRUE(run.Write_Ahead(One, Bytes("ours")));
            ASSERT_EQ(run.Flush_Ahead(), 0u);
            written = fixture.New_Transaction().Resume();
        }
        ASSERT_EQ(written.size(), 3u);
        TJournal_Entry line = written[2];
        ASSERT_EQ(line.Kind, TJournal_Kind::Created);
        ASSERT_EQ(line.B.size(), 64u);
        if (!c.Digest) line.B.clear();
        lines += Journal_Line(line, chain);
        fixture.Lay_Out_Old();
        fixture.Disk.Put_File(journal, lines);
        fixture.Disk.Put_File(journal + u".registration", std::string(key.begin(), key.end()));
        fixture.Disk.Put_File(One, c.Put);
        if (c.Unreadable) fixture.Disk.Read_Fails_From[One] = 0;
        fixture.Disk.New_Process();
        TTransaction recovery = fixture.New_Transaction();
        ASSERT_EQ(recovery.Resume().size(), 2u);
        const std::vector<TUndo_Step> steps = recovery.Undo();
        TTree expected = old;
        if (!c.Removed) expected[One] = c.Put;
        if (c.Journal_Waits) {
            ASSERT_EQ(steps.size(), 1u);
            EXPECT_NE(steps[0].Code, 0u);
            EXPECT_TRUE(fixture.Journal_Exists());
            EXPECT_EQ(fixture.Disk.Tree().at(One), c.Put);
        } else {
            EXPECT_FALSE(fixture.Journal_Exists());
            EXPECT_EQ(fixture.Disk.Tree(), expected);
        }
        EXPECT_EQ(recovery.Files_Not_The_Runs(),
                  c.Named ? std::vector<std::u16string>{One} : std::vector<std::u16string>{});
    }
}

} // namespace
