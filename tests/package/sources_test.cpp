// Byte sources: a file opened by its path, a failing device, and every package the fuzzer keeps.
#include "package_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR LF and 0x1A as they are on Windows, where text mode would change them or
// stop early. A file that cannot be opened gives an empty string.
std::string Read_File(const fs::path& Path) {
    std::ifstream File(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}

TEST(Sources, A_File_Is_Opened_By_A_Path_Beyond_ASCII) {
    TPackage_Description Description;
    Description.Title = u"T";
    Description.Files = {{u"C:\\a.txt", u""}};
    const std::string Content = "content";
    std::string Package;
    std::u16string Refusal;
    ASSERT_TRUE(Build_Package(Description, {Bytes_Of(Content)}, Package, Refusal));

    const fs::path Path = fs::temp_directory_path() / u"P\u00e4ckchen_\u20ac.txe";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // file is opened for reading.
    std::ofstream(Path, std::ios::binary).write(Package.data(), static_cast<std::streamsize>(Package.size()));
    auto Source = Open_Package_File(Path.u16string());
    ASSERT_TRUE(Source);
    TUpdate_Package Read;
    std::u16string Failure;
    EXPECT_TRUE(Read_Package_Source(*Source, Read, Test_Buffer(), {}, Failure));
    EXPECT_EQ(Read.Block_Length[1], 7);
    // The source holds the file open, and Windows may refuse to remove an open file, so it is
    // released first.
    Source.reset();
    fs::remove(Path);
    EXPECT_FALSE(Open_Package_File(Path.u16string()));
}

// Gives some bytes of a good package, then fails like a device that went away.
class TFailing_Source final : public TByte_Source {
  public:
    explicit TFailing_Source(std::string Bytes) : Bytes(std::move(Bytes)) {}
    // The first call hands out all bytes at once, so Into must have room for them. The second
    // returns 0, which looks like the end of the file; Failed() alone tells the two apart.
    size_t Read(std::span<uint8_t> Into) override {
        if (Given) return 0;
        Given = true;
        std::copy(Bytes.begin(), Bytes.end(), Into.begin());
        return Bytes.size();
    }
    bool Failed() const override { return Given; }

  private:
    std::string Bytes;
    bool Given = false;
};

TEST(Sources, A_Read_Failure_Is_Not_The_End_Of_The_File) {
    TFailing_Source Source(Header_Line("T,U,W,1,n,C:\\a,,"));
    TUpdate_Package Package;
    std::u16string Failure;
    EXPECT_FALSE(Read_Package_Source(Source, Package, Test_Buffer(), {}, Failure));
    EXPECT_EQ(Failure, u"Kann Datei nicht lesen");
}

TEST(Sources, Seed_Packages_Read_And_Fuzzer_Findings_End_With_A_Message) {
    const fs::path Fuzz = PARVEL_FUZZ_DIR;
    int Seeds = 0;
    for (const auto& Entry : fs::directory_iterator(Fuzz / "seeds")) {
        const TRead_Outcome Read = Read_Bytes(Read_File(Entry.path()));
        EXPECT_TRUE(Read.Ok) << Entry.path();
        ++Seeds;
    }
    // An empty seeds folder would let the loop above pass without reading a package.
    EXPECT_GT(Seeds, 0);
    for (const auto& Entry : fs::directory_iterator(Fuzz / "regressions")) {
        const TRead_Outcome Read = Read_Bytes(Read_File(Entry.path()));
        // Exactly one of the two must hold: the read succeeded, or there is a message.
        EXPECT_NE(Read.Ok, !Read.Failure.empty()) << Entry.path();
        EXPECT_LE(Read.Package.File_Count, Max_Package_Files + 1) << Entry.path();
    }
}

} // namespace
