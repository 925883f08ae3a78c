// `txepack build`'s writing: checked by reading back before it replaces the output; whatever
// fails leaves the old package as it was and no file behind.
#include "txepack/package_file.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Gives each test a folder of its own with two sources and a manifest that builds. The members are
// public because the failure cases change them through a Checked_Build&, which protected access
// would not allow from a derived test class.
class Checked_Build : public ::testing::Test {
  public:
    fs::path Work;
    fs::path Output;
    TManifest Manifest;
    TBuild_Options Options;

    void SetUp() override {
        std::random_device Random;
        Work = fs::temp_directory_path() / ("checked_build_" + std::to_string(Random()));
        fs::create_directories(Work);
        Output = Work / "OUT.TXE";
        // Assigned afresh, like Manifest below, because the failure test runs SetUp again on the
        // same object and must lose what the last case changed.
        Options = {};
        std::string Program;
        // The values repeat only after 251 bytes. These 300,000 bytes and the 5 of "hello" make
        // the 300,005 content bytes expected below.
        for (int k = 0; k < 300'000; ++k)
            Program.push_back(static_cast<char>(k * 7 % 251));
        Write_File(Work / "program.bin", Program);
        Write_File(Work / "hello.txt", "hello");
        Manifest = {};
        Manifest.Description.Title = u"Checked";
        Manifest.Description.Files = {{u"#C:\\RQ\\RQ_0001.Exe", u"Server"}, {u"C:\\RQ\\hello.txt", u""}};
        Manifest.Description.Copy_Paths = {u"C:\\RQ\\a.db", u"C:\\RQ\\b.db"};
        Manifest.Sources = {Work / "program.bin", Work / "hello.txt"};
    }
    void TearDown() override { fs::remove_all(Work); }

    bool Build(std::string& Error) {
        std::ostringstream Out, Err;
        TTool_Console Console{Out, Err, false};
        TBuilt_Package Built;
        return Write_Checked_Package(Manifest, Output, Options, Console, Built, Error);
    }
};

TEST_F(Checked_Build, Replaces_The_Old_Package_Only_With_One_That_Reads_Back) {
    // An old package must be there first, or the test would show a plain creation and not a
    // replacement.
    Write_File(Output, "old package");
    std::ostringstream Out, Err;
    TTool_Console Console{Out, Err, false};
    TBuilt_Package Built;
    std::string Error;
    ASSERT_TRUE(Write_Checked_Package(Manifest, Output, Options, Console, Built, Error)) << Error;
    EXPECT_EQ(Built.Files, 2u);
    EXPECT_EQ(Built.Content_Bytes, 300'005u);
    EXPECT_EQ(Built.Package_Bytes, fs::file_size(Output));
    EXPECT_NE(Read_File(Output), "old package");
    EXPECT_EQ(Part_Files(Work), std::vector<std::string>{});

    // A first target with "#" may propose a directory only.
    Manifest.Description.Files[0].Target = u"#C:\\RQ\\";
    ASSERT_TRUE(Build(Error)) << Error;

    // One worker or one per core: the same file.
    const std::string Parallel = Read_File(Output);
    // This build overwrites Output, so the parallel result had to be read into Parallel
    // beforehand.
    Options.Workers = 1;
    ASSERT_TRUE(Build(Error)) << Error;
    EXPECT_EQ(Read_File(Output), Parallel);
}

// Each case spoils one thing in a working setup and names a piece of the message it must give. The
// old output must then hold the same bytes and no part file may remain.
TEST_F(Checked_Build, A_Failed_Build_Leaves_The_Old_Package_And_No_File) {
    struct TCase {
        const char* Name;
        std::function<void(Checked_Build&)> Change;
        const char* Message;
    };
    const TCase Cases[] = {
        {"zlib refuses", [](Checked_Build& T) { T.Options.Level = 42; },
         "cannot build the package: file 1: zlib: deflateInit failed: stream error"},
        {"a source changes after it was compressed",
         [](Checked_Build& T) {
             // "HELLO" is as long as "hello", so the size cannot give the change away; only
             // comparing the contents can.
             T.Options.Progress = [&T](int File, int) {
                 if (File == 2) Write_File(T.Work / "hello.txt", "HELLO");
             };
         },
         "the package written does not read back as built: block 2 differs from its source file"},
        {"a source is missing", [](Checked_Build& T) { T.Manifest.Sources[1] = T.Work / "missing.txt"; },
         "cannot read"},
        {"two targets are one file",
         [](Checked_Build& T) {
             // The two targets differ in the case of a letter outside ASCII, in their separators,
             // by a "." part and by a trailing dot, so the check has to level all four to see one
             // file.
             T.Manifest.Description.Files[0].Target = u"C:\\RQ\\\u00c4.txt";
             T.Manifest.Description.Files[1].Target = u"c:/rq/./\u00e4.txt.";
         },
         "targets 1 and 2: \"C:\\RQ\\\xC3\x84.txt\" and \"c:/rq/./\xC3\xA4.txt.\" are one file on Windows"},
        {"a target is a device",
         [](Checked_Build& T) { T.Manifest.Description.Files[1].Target = u"C:\\RQ\\Nul.txt"; },
         "target 2: \"Nul.txt\" is a device name on Windows"},
        {"the output is a directory", [](Checked_Build& T) { T.Output = T.Work / "dir"; }, "cannot replace"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // The framework has already called SetUp once and will call TearDown at the end; calling
        // them in this order keeps the pairs matched.
        TearDown();
        SetUp();
        fs::create_directories(Work / "dir");
        Write_File(Work / "dir" / "inside", "x");
        Case.Change(*this);
        // Asked only after Case.Change, which may have pointed Output at the folder; there is no
        // old package to write or compare then.
        if (!fs::is_directory(Output)) Write_File(Output, "old package");
        const std::string Before = fs::is_directory(Output) ? "" : Read_File(Output);
        std::string Error;
        EXPECT_FALSE(Build(Error));
        // A search and not a comparison, since a case may give only part of the message, such as
        // "cannot read".
        EXPECT_NE(Error.find(Case.Message), std::string::npos) << Error;
        if (!fs::is_directory(Output)) {
            EXPECT_EQ(Read_File(Output), Before);
        }
        EXPECT_EQ(Part_Files(Work), std::vector<std::string>{});
    }
}

} // namespace
