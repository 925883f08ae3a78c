// Lines written ahead whose changes find the disk changed in between (another program made a
// file where a new one was to go, or removed one that was to be replaced): such a change
// journals a line of its own, the batch's lines left are marked as never made, and an undo at
// any cut of the run or of its recovery leaves the disk as it was before the run's first change
// (with the other program's change); a commit leaves the new files. Until the mark is on the
// disk, a new file's line says that the run may have made the file, and the undo removes it, as
// a cut between any line and its change always did. An undo in the run marks the lines of
// changes it never reached, whatever lies at their paths by then.
#include "setup/transaction/transaction.h"
#include "tests/transaction/installation_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using TTree = TMemory_File_System::TTree;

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
        EXPECT_TRUE(transaction.Write_Ahead(Case.First));
        EXPECT_TRUE(transaction.Write_Ahead(Two));
        transaction.Flush_Ahead();
        // Not the run's: neither counted nor cut.
        const unsigned operations = Fixture.Disk.Operations;
        std::vector<TCut> cuts = std::move(Fixture.Disk.Cuts);
        Fixture.Disk.Cuts.clear();
        Case.Meddle(Fixture.Disk);
        Fixture.Disk.Cuts = std::move(cuts);
        Fixture.Disk.Operations = operations;
        Meddled = true;
        const std::string first = "first", second = "second";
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
                    EXPECT_TRUE(now == (reached ? meddled : old) || (commit && now == installed) ||
                                (reached && k <= marked && now == old))
                        << where;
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
    ASSERT_TRUE(transaction.Write_Ahead(One));
    ASSERT_TRUE(transaction.Write_Ahead(Help));
    ASSERT_EQ(transaction.Flush_Ahead(), 0u);
    // The run fails before its first change; meanwhile another program makes ONE.Dll.
    fixture.Disk.Put_File(One, "theirs");
    EXPECT_TRUE(transaction.Undo().empty());
    EXPECT_FALSE(fixture.Journal_Exists());
    EXPECT_EQ(fixture.Disk.Tree(), expected);
}

} // namespace
