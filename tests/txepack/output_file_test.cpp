// The tool's output files: whole or not at all under their name, a temporary file of their own
// for each writer, nothing left behind on a failure.
#include "txepack/output_file.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <random>

namespace fs = std::filesystem;

namespace {

class Output_File : public ::testing::Test {
  protected:
    fs::path Work;
    void SetUp() override {
        std::random_device Random;
        Work = fs::temp_directory_path() / ("output_file_" + std::to_string(Random()));
        fs::create_directories(Work);
    }
    void TearDown() override { fs::remove_all(Work); }
};

TEST_F(Output_File, Replaces_The_Target_Only_On_Commit) {
    const fs::path Target = Work / "OUT.TXE";
    Write_File(Target, "old");
    std::string Error;
    {
        TOutput_File File(Target);
        ASSERT_TRUE(File.Create(Error)) << Error;
        ASSERT_TRUE(File.Write("new content", Error)) << Error;
        ASSERT_TRUE(File.Finish(Error)) << Error;
        // Finished: on the disk, readable under its temporary name, the target not yet touched.
        EXPECT_EQ(File.Temporary_Path().parent_path(), Work);
        EXPECT_EQ(Read_File(File.Temporary_Path()), "new content");
        EXPECT_EQ(Read_File(Target), "old");
    }
    // Dropped without a commit: the target as it was, nothing left.
    EXPECT_EQ(Read_File(Target), "old");
    EXPECT_EQ(Part_Files(Work), std::vector<std::string>{});

    ASSERT_TRUE(Write_File_Durably(Target, "new", Error)) << Error;
    EXPECT_EQ(Read_File(Target), "new");
    ASSERT_TRUE(Write_File_Durably(Work / "empty", "", Error)) << Error;
    EXPECT_TRUE(fs::is_regular_file(Work / "empty"));
    EXPECT_EQ(fs::file_size(Work / "empty"), 0u);
    EXPECT_EQ(Part_Files(Work), std::vector<std::string>{});
}

TEST_F(Output_File, Two_Writers_Of_One_Target_Never_Share_A_File_And_The_Last_Commit_Wins) {
    const fs::path Target = Work / "OUT.TXE";
    std::string Error;
    TOutput_File First(Target), Second(Target);
    ASSERT_TRUE(First.Create(Error)) << Error;
    ASSERT_TRUE(Second.Create(Error)) << Error;
    EXPECT_NE(First.Temporary_Path(), Second.Temporary_Path());
    ASSERT_TRUE(First.Write("first", Error)) << Error;
    ASSERT_TRUE(Second.Write("second", Error)) << Error;
    ASSERT_TRUE(Second.Commit(Error)) << Error;
    ASSERT_TRUE(First.Commit(Error)) << Error;
    EXPECT_EQ(Read_File(Target), "first");
    EXPECT_EQ(Part_Files(Work), std::vector<std::string>{});
}

TEST_F(Output_File, Failures_Name_The_File_And_Leave_Nothing) {
    std::string Error;
    // The target is a folder: the rename fails after the file is written and flushed.
    fs::create_directories(Work / "folder");
    Write_File(Work / "folder" / "inside", "x");
    EXPECT_FALSE(Write_File_Durably(Work / "folder", "bytes", Error));
    EXPECT_NE(Error.find("cannot replace "), std::string::npos) << Error;
    EXPECT_NE(Error.find("folder"), std::string::npos) << Error;
    EXPECT_EQ(Read_File(Work / "folder" / "inside"), "x");
    EXPECT_EQ(Part_Files(Work), std::vector<std::string>{});

    // A folder that is not there: nothing can be created.
    Error.clear();
    EXPECT_FALSE(Write_File_Durably(Work / "missing" / "OUT.TXE", "bytes", Error));
    EXPECT_EQ(Error.rfind("cannot create ", 0), 0u) << Error;
    EXPECT_NE(Error.find("OUT.TXE."), std::string::npos) << Error;
}

} // namespace
