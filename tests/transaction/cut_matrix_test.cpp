// Every cut of an installation, and every cut of the recovery that follows it, then a plain
// recovery: the disk holds exactly the old or exactly the new installation (names and bytes, the
// safety copies as an undisturbed run leaves them, nothing else), and the journal is gone; the
// rollback guard holds the package's sequence for every folder it wrote into exactly when the
// new installation stands.
// A cut "before operation k" for every k covers every state between two operations (the end
// after operation k leaves what the end before k + 1 leaves).
#include "tests/transaction/installation_fixture.h"

#include "tools/texts/utf8_text.h"

#include <gtest/gtest.h>

namespace {

using TTree = TMemory_File_System::TTree;

std::string Shown(const TTree& Tree) {
    std::string text;
    for (const auto& [path, bytes] : Tree)
        text += Utf16_To_Utf8(path) + (bytes ? " = " + *bytes : std::string(" (folder)")) + "\n";
    return text;
}

class Cut_Matrix : public ::testing::TestWithParam<TPackage_Kind> {
  protected:
    TInstallation_Fixture Fixture{GetParam()};
    TTree Old, New;
    unsigned Run_Operations = 0;

    void SetUp() override {
        Old = Fixture.Disk.Tree();
        bool installed = false;
        ASSERT_TRUE(Fixture.Install({}, &installed));
        ASSERT_TRUE(installed);
        New = Fixture.Disk.Tree();
        ASSERT_EQ(Fixture.Sequences.Stored, Fixture.Stored_When_Installed());
        Run_Operations = Fixture.Disk.Operations;
        ASSERT_NE(Old, New);
        ASSERT_FALSE(Fixture.Journal_Exists());
    }

    // True when the disk holds the old or the new installation and no journal; Case says where.
    ::testing::AssertionResult Whole(const std::string& Case) {
        TTree now = Fixture.Disk.Tree();
        if (Fixture.Journal_Exists()) return ::testing::AssertionFailure() << Case << ": the journal stayed";
        const auto& stored = Fixture.Sequences.Stored;
        if (now == New && stored != Fixture.Stored_When_Installed())
            return ::testing::AssertionFailure() << Case << ": new, but its sequence is not stored";
        if (now == Old && !stored.empty())
            return ::testing::AssertionFailure() << Case << ": old, but a sequence is stored";
        if (now == Old || now == New) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << Case << ": neither old nor new:\n"
                                             << Shown(now) << "-- old:\n"
                                             << Shown(Old) << "-- new:\n"
                                             << Shown(New);
    }
};

TEST_P(Cut_Matrix, EveryCutOfTheRunAndOfItsRecoveryEndsOldOrNew) {
    ASSERT_GT(Run_Operations, 10u);
    unsigned cases = 0;
    for (unsigned k = 1; k <= Run_Operations; ++k) {
        Fixture.Lay_Out_Old();
        ASSERT_FALSE(Fixture.Install({{TCut_Kind::End_Before, k}})) << "run cut before operation " << k;
        const TMemory_File_System cut_run = Fixture.Disk;
        const auto cut_store = Fixture.Sequences.Stored;
        // The recovery, uncut, counts its operations.
        ASSERT_TRUE(Fixture.Recover());
        ASSERT_TRUE(Whole("run cut before " + std::to_string(k)));
        const unsigned recovery_operations = Fixture.Disk.Operations;
        for (unsigned j = 1; j <= recovery_operations; ++j) {
            Fixture.Disk = cut_run;
            Fixture.Sequences.Stored = cut_store;
            const std::string where =
                "run cut before " + std::to_string(k) + ", recovery cut before " + std::to_string(j);
            ASSERT_FALSE(Fixture.Recover({{TCut_Kind::End_Before, j}})) << where;
            ASSERT_TRUE(Fixture.Recover()) << where;
            ASSERT_TRUE(Whole(where));
            ++cases;
        }
    }
    EXPECT_GT(cases, 0u);
}

// The same with the power cut instead of the process ended: what was not flushed may be lost
// (nothing of it kept, or a prefix with its last write torn; keeping all of it is the process's end
// above). Where nothing is unflushed the two are the same, so the run is cut at every operation
// and its recovery only where bytes wait for a flush (the run's own too, which a process's end
// leaves unflushed): the run's cut with both kinds, its recovery's with one of them in turn.
TEST_P(Cut_Matrix, EveryPowerCutOfTheRunAndOfItsRecoveryEndsOldOrNew) {
    const TUnflushed kinds[] = {TUnflushed::Nothing, TUnflushed::Prefix};
    auto named = [](TUnflushed Kept) {
        return Kept == TUnflushed::Nothing ? " (nothing kept)" : " (a prefix kept)";
    };
    unsigned lost = 0;
    for (unsigned k = 1; k <= Run_Operations; ++k) {
        for (TUnflushed run_kept : kinds) {
            Fixture.Lay_Out_Old();
            const std::string run_cut = "run's power cut before " + std::to_string(k) + named(run_kept);
            ASSERT_FALSE(Fixture.Install({{TCut_Kind::Power_Cut_Before, k, run_kept}})) << run_cut;
            const TMemory_File_System cut_run = Fixture.Disk;
            const auto cut_store = Fixture.Sequences.Stored;
            ASSERT_TRUE(Fixture.Recover());
            ASSERT_TRUE(Whole(run_cut));
            const std::vector<unsigned> unflushed = Fixture.Disk.Unflushed_Before;
            for (unsigned j : unflushed) {
                const TUnflushed recovery_kept = kinds[(j + k + (run_kept == TUnflushed::Prefix)) % 2];
                Fixture.Disk = cut_run;
                Fixture.Sequences.Stored = cut_store;
                const std::string where =
                    run_cut + ", recovery's before " + std::to_string(j) + named(recovery_kept);
                ASSERT_FALSE(Fixture.Recover({{TCut_Kind::Power_Cut_Before, j, recovery_kept}})) << where;
                ASSERT_TRUE(Fixture.Recover()) << where;
                ASSERT_TRUE(Whole(where));
                ++lost;
            }
        }
    }
    // The run writes before it flushes: some cuts must have found bytes to lose.
    Fixture.Lay_Out_Old();
    ASSERT_TRUE(Fixture.Install());
    EXPECT_FALSE(Fixture.Disk.Unflushed_Before.empty());
    (void)lost;
}

// A failing operation (the run sees the failure and goes on as it does) or a flush that fails
// after its write, then the next start: old or new.
TEST_P(Cut_Matrix, EveryFailedOperationAndEveryFlushThatFailsAfterItsWriteEndsOldOrNew) {
    std::vector<unsigned> flushes = Fixture.Disk.Flushes;
    ASSERT_FALSE(flushes.empty());
    for (TCut_Kind kind : {TCut_Kind::Fail, TCut_Kind::Flush_Fails}) {
        for (unsigned k = 1; k <= Run_Operations; ++k) {
            if (kind == TCut_Kind::Flush_Fails &&
                std::find(flushes.begin(), flushes.end(), k) == flushes.end())
                continue;
            const std::string where =
                (kind == TCut_Kind::Fail ? "operation " : "flush ") + std::to_string(k) + " failed";
            Fixture.Lay_Out_Old();
            ASSERT_TRUE(Fixture.Install({{kind, k}})) << where;
            ASSERT_TRUE(Fixture.Recover()) << where;
            ASSERT_TRUE(Whole(where));
        }
    }
}

// The journal's lines and the flushes of an undisturbed run: the begin's lines and every safety
// copy's line with one flush, every file's line with one, the removals with the commit.
std::vector<std::vector<std::string>> Journal_Flushes(const TMemory_File_System& Disk) {
    std::vector<std::vector<std::string>> flushes;
    for (unsigned operation : Disk.Flushes) {
        const std::string& bytes = Disk.Flushed.at(operation);
        if (bytes.rfind("begin\t", 0) != 0) continue;
        std::vector<std::string> kinds;
        for (size_t line = 0; line < bytes.size(); line = bytes.find("\r\n", line) + 2)
            kinds.push_back(bytes.substr(line, bytes.find('\t', line) - line));
        flushes.push_back(kinds);
    }
    return flushes;
}

TEST_P(Cut_Matrix, TheRunFlushesOncePerFileItWritesPlusThree) {
    // And the journal's registration (on the host a file beside it, on Windows a key of the registry).
    EXPECT_EQ(Fixture.Disk.Flushes.size(), 1 + Fixture.Files_Written() + 3);
    const std::vector<std::vector<std::string>> journal = Journal_Flushes(Fixture.Disk);
    ASSERT_EQ(journal.size(), 3u);
    using TLines = std::vector<std::string>;
    switch (GetParam()) {
    case TPackage_Kind::Application:
        EXPECT_EQ(journal[0], (TLines{"begin", "lists", "renamed", "created"}));
        EXPECT_EQ(journal[1].size(), journal[0].size() + 5); // DORNE new, two replaced, a folder, a new file
        break;
    case TPackage_Kind::Server:
        EXPECT_EQ(journal[0], (TLines{"begin", "lists", "created"}));
        EXPECT_EQ(journal[1].size(), journal[0].size() + 2);
        break;
    case TPackage_Kind::Repeated:
        // One folder, the second writes of a path as replacements, no second copy.
        EXPECT_EQ(journal[0], (TLines{"begin", "lists", "renamed", "created"}));
        EXPECT_EQ(TLines(journal[1].begin() + 4, journal[1].end()),
                  (TLines{"replaced", "folder", "created", "replaced", "replaced"}));
        break;
    }
    EXPECT_EQ(journal[2].back(), "commit");
}

// The rows of the matrix above that show the batches: a cut between a batch's flush and its
// first change, and cuts after some of its changes; each before the commit, so the old
// installation, and a journal that names no old contents as kept before any are.
TEST_P(Cut_Matrix, ACutAfterABatchsFlushEndsOld) {
    std::vector<unsigned> batches;
    for (unsigned operation : Fixture.Disk.Flushes)
        if (Fixture.Disk.Flushed.at(operation).rfind("begin\t", 0) == 0) batches.push_back(operation);
    ASSERT_EQ(batches.size(), 3u);
    batches.pop_back(); // the commit
    for (unsigned flush : batches)
        for (unsigned after = 1; after <= 4; ++after)
            for (TUnflushed kept : {TUnflushed::Nothing, TUnflushed::Prefix}) {
                const std::string where = "power cut " + std::to_string(after) +
                                          " operations after the flush " + std::to_string(flush);
                Fixture.Lay_Out_Old();
                ASSERT_FALSE(Fixture.Install({{TCut_Kind::Power_Cut_Before, flush + after, kept}})) << where;
                if (flush == batches[0] && after == 1) {
                    std::optional<TJournal_Summary> journal = Fixture.New_Transaction().Unfinished_Journal();
                    ASSERT_TRUE(journal) << where;
                    EXPECT_TRUE(journal->Kept.empty()) << where;
                }
                ASSERT_TRUE(Fixture.Recover()) << where;
                ASSERT_TRUE(Whole(where));
                EXPECT_EQ(Fixture.Disk.Tree(), Old) << where;
            }
}

INSTANTIATE_TEST_SUITE_P(Packages, Cut_Matrix,
                         ::testing::Values(TPackage_Kind::Application, TPackage_Kind::Server,
                                           TPackage_Kind::Repeated),
                         [](const auto& Info) {
                             return Info.param == TPackage_Kind::Application ? "Application"
                                    : Info.param == TPackage_Kind::Server    ? "Server"
                                                                             : "Repeated";
                         });

} // namespace
