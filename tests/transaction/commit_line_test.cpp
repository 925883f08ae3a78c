// The commit line decides a run: a run whose commit line was written but whose flush failed is
// never undone while the commit may be on the disk, and a journal that holds a commit never
// belongs to a run that was undone.
#include "setup/transaction/transaction.h"
#include "tests/transaction/installation_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

// The number of the flush that put the commit line on the disk, in an undisturbed run.
unsigned Commit_Flush(const TMemory_File_System& Disk) {
    for (const auto& [operation, bytes] : Disk.Flushed)
        if (bytes.size() >= 2 && bytes.rfind("\r\ncommit\t") != std::string::npos &&
            bytes.find("\r\n", bytes.rfind("\r\ncommit\t") + 2) == bytes.size() - 2)
            return operation;
    return 0;
}

TEST(Commit_Line, AFlushThatFailsAfterTheCommitsWriteEndsOldOrNewAsTheDiskSays) {
    TInstallation_Fixture fixture(TPackage_Kind::Application);
    const auto old = fixture.Disk.Tree();
    ASSERT_TRUE(fixture.Install());
    const auto installed_tree = fixture.Disk.Tree();
    const unsigned commit = Commit_Flush(fixture.Disk);
    ASSERT_GT(commit, 0u);
    // The journal is taken back right after the failed flush: a truncation, then its flush.
    struct Case {
        const char* Name;
        std::vector<TCut> Cuts;
        bool Run_Ends;       // the process ends in the run
        bool Journal_Stays;  // the run leaves its journal for the next start
        bool New_In_The_End; // after the next start
    };
    const Case cases[] = {
        {"taken back: the run is undone", {{TCut_Kind::Flush_Fails, commit}}, false, false, false},
        {"ended before it was taken back: the commit on the disk finishes it",
         {{TCut_Kind::Flush_Fails, commit}, {TCut_Kind::End_Before, commit + 1}},
         true,
         true,
         true},
        {"cannot be taken back: neither undone nor finished, the next start finishes it",
         {{TCut_Kind::Flush_Fails, commit}, {TCut_Kind::Fail, commit + 1}},
         false,
         true,
         true},
        {"taken back, but that flush fails after its write: the next start undoes it",
         {{TCut_Kind::Flush_Fails, commit}, {TCut_Kind::Flush_Fails, commit + 2}},
         false,
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fixture.Lay_Out_Old();
        bool installed = true;
        EXPECT_EQ(fixture.Install(c.Cuts, &installed), !c.Run_Ends);
        if (!c.Run_Ends) {
            EXPECT_FALSE(installed);
        }
        EXPECT_EQ(fixture.Journal_Exists(), c.Journal_Stays);
        if (!c.Journal_Stays) {
            EXPECT_EQ(fixture.Disk.Tree(), old);
        }
        ASSERT_TRUE(fixture.Recover());
        EXPECT_FALSE(fixture.Journal_Exists());
        EXPECT_EQ(fixture.Disk.Tree(), c.New_In_The_End ? installed_tree : old);
    }
}

TEST(Commit_Line, AFolderWithEveryAsideNameTakenFailsTheRunAndUndoesIt) {
    TInstallation_Fixture fixture(TPackage_Kind::Application);
    const auto old = fixture.Disk.Tree();
    fixture.Disk.Aside_Names_Taken = true;
    bool installed = true;
    ASSERT_TRUE(fixture.Install({}, &installed));
    EXPECT_FALSE(installed);
    EXPECT_FALSE(fixture.Journal_Exists());
    EXPECT_EQ(fixture.Disk.Tree(), old);
}

TEST(Choose_Aside_Name, GivesUpAfterItsTries) {
    struct Case {
        const char* Name;
        std::function<bool(const std::u16string&)> Taken;
        bool Found;
        unsigned Tries;
    };
    const Case cases[] = {
        {"none taken", [](const std::u16string&) { return false; }, true, 1},
        {"the first three taken", nullptr, true, 4},
        {"every name taken", [](const std::u16string&) { return true; }, false, Max_Aside_Tries},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        unsigned tries = 0;
        std::u16string name =
            Choose_Aside_Name(u"C:\\PRG\\", u".old", 12345, [&](const std::u16string& Name) {
                ++tries;
                return c.Taken ? c.Taken(Name) : tries <= 3;
            });
        EXPECT_EQ(tries, c.Tries);
        EXPECT_EQ(!name.empty(), c.Found);
        if (c.Found) {
            EXPECT_EQ(name.rfind(u"C:\\PRG\\", 0), 0u);
            EXPECT_TRUE(Is_Transaction_Name(name.substr(7)));
        }
    }
}

TEST(Choose_Aside_Name, TriesDifferentNames) {
    std::set<std::u16string> tried;
    Choose_Aside_Name(u"C:\\", u".new", 0, [&](const std::u16string& Name) {
        tried.insert(Name);
        return true;
    });
    EXPECT_EQ(tried.size(), Max_Aside_Tries);
}

} // namespace
