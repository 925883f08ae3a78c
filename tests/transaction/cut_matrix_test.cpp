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
// leaves unflushed). What the cut keeps goes in turn by the cut's number, not every kind at
// every cut.
TEST_P(Cut_Matrix, EveryPowerCutOfTheRunAndOfItsRecoveryEndsOldOrNew) {
    auto kept = [](unsigned Number) { return Number % 2 ? TUnflushed::Nothing : TUnflushed::Prefix; };
    unsigned lost = 0;
    for (unsigned k = 1; k <= Run_Operations; ++k) {
        Fixture.Lay_Out_Old();
        ASSERT_FALSE(Fixture.Install({{TCut_Kind::Power_Cut_Before, k, kept(k)}}))
            << "run's power cut before operation " << k;
        const TMemory_File_System cut_run = Fixture.Disk;
        const auto cut_store = Fixture.Sequences.Stored;
        ASSERT_TRUE(Fixture.Recover());
        ASSERT_TRUE(Whole("run's power cut before " + std::to_string(k)));
        const std::vector<unsigned> unflushed = Fixture.Disk.Unflushed_Before;
        for (unsigned j : unflushed) {
            Fixture.Disk = cut_run;
            Fixture.Sequences.Stored = cut_store;
            const std::string where =
                "run's power cut before " + std::to_string(k) + ", recovery's before " + std::to_string(j);
            ASSERT_FALSE(Fixture.Recover({{TCut_Kind::Power_Cut_Before, j, kept(j + k)}})) << where;
            ASSERT_TRUE(Fixture.Recover()) << where;
            ASSERT_TRUE(Whole(where));
            ++lost;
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

INSTANTIATE_TEST_SUITE_P(Packages, Cut_Matrix,
                         ::testing::Values(TPackage_Kind::Application, TPackage_Kind::Server),
                         [](const auto& Info) {
                             return Info.param == TPackage_Kind::Application ? "Application" : "Server";
                         });

} // namespace
