// The build on several threads: the same bytes as one after another, blocks written in order,
// no more blocks held than workers, and every failure (zlib, loading, writing) stops it.
#include "package_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

// The names run f0, f1 and so on with a single character, which stays a digit for up to ten files.
// TWatched_Contents names its failing block the same way.
TPackage_Description Description_For(size_t File_Count) {
    TPackage_Description Description;
    Description.Title = u"Parallel";
    for (size_t k = 0; k < File_Count; ++k)
        Description.Files.push_back({u"C:\\RQ\\f" + std::u16string(1, static_cast<char16_t>(u'0' + k)), u""});
    return Description;
}

// Sizes chosen so that later blocks finish long before earlier ones.
std::vector<std::vector<uint8_t>> Mixed_Contents() {
    std::vector<std::vector<uint8_t>> Contents;
    Contents.push_back(Random_Bytes(900'000, 1));
    Contents.push_back({});
    Contents.push_back(std::vector<uint8_t>(70'000, 'A'));
    Contents.push_back(Random_Bytes(3, 2));
    std::vector<uint8_t> Text;
    for (int k = 0; Text.size() < 200'000; ++k)
        for (char Ch : "Messwert " + std::to_string(k * 7919 % 1000) + "\r\n")
            Text.push_back(static_cast<uint8_t>(Ch));
    Contents.push_back(Text);
    // Seeds 3 to 7 add five random blocks of 3000 to 7000 bytes and bring the count to ten, the
    // most a package holds.
    for (uint32_t Seed = 3; Contents.size() < 10; ++Seed)
        Contents.push_back(Random_Bytes(1000 * Seed, Seed));
    return Contents;
}

std::string Build_With(const std::vector<std::vector<uint8_t>>& Contents, TBuild_Options Options) {
    // The spans only look into Contents, which therefore has to outlive the build.
    const std::vector<std::span<const uint8_t>> Spans(Contents.begin(), Contents.end());
    std::string Package;
    std::u16string Refusal;
    EXPECT_TRUE(Build_Package(Description_For(Contents.size()), Spans, Package, Refusal, Options))
        << std::string(Refusal.begin(), Refusal.end());
    return Package;
}

TEST(Parallel_Build, Gives_The_Same_Bytes_As_One_Thread_And_As_Each_Block_Alone) {
    const auto Contents = Mixed_Contents();
    // What a package is by definition: the header, then each file's own zlib stream in lines.
    std::string Expected;
    std::u16string Refusal;
    // Put together one block after another on this thread, so the expected bytes owe nothing to
    // the code that shares out the work.
    ASSERT_TRUE(Build_Header_Line(Description_For(Contents.size()), Expected, Refusal));
    Expected += "\r\n";
    for (size_t k = 0; k < Contents.size(); ++k) {
        if (k > 0) Expected += "+\r\n";
        Append_Block_Lines(Compressed(Contents[k]), Expected);
    }
    for (const int Workers : {1, 2, 3, 10, 0}) {
        SCOPED_TRACE(Workers);
        TBuild_Options Options;
        Options.Workers = Workers;
        EXPECT_EQ(Build_With(Contents, Options), Expected);
    }
    TBuild_Options Fast;
    Fast.Level = 1;
    Fast.Workers = 1;
    const std::string Single = Build_With(Contents, Fast);
    Fast.Workers = 4;
    EXPECT_EQ(Build_With(Contents, Fast), Single);
    // Level 1 has to give other bytes than the default, or the comparison above would not show
    // that the level reaches the workers.
    EXPECT_NE(Single, Expected);
    const TRead_Outcome Read = Read_Bytes(Single);
    EXPECT_TRUE(Read.Ok);
}

TEST(Parallel_Build, Workers_One_Per_Core_At_Most_One_Per_File) {
    TBuild_Options Options;
    Options.Workers = 4;
    EXPECT_EQ(Build_Workers(Options, 10), 4);
    EXPECT_EQ(Build_Workers(Options, 2), 2);
    // With 0 the number depends on the machine, so only its bounds can be checked: at least one,
    // and no more than there are files.
    Options.Workers = 0;
    EXPECT_GE(Build_Workers(Options, 10), 1);
    EXPECT_LE(Build_Workers(Options, 1), 1);
}

// Contents that record how far loading runs ahead of writing, and fail where told.
class TWatched_Contents final : public TBlock_Contents {
  public:
    explicit TWatched_Contents(const std::vector<std::vector<uint8_t>>& Contents) : Contents(Contents) {}
    size_t Count() const override { return Contents.size(); }
    uint64_t Size(size_t Block) const override { return Contents[Block].size(); }
    // Workers may call this from their own threads, hence the lock and the mutable members in a
    // const method. It leaves the offered buffer alone and points Content at the stored vector,
    // which must stay unchanged during the build.
    bool Load(size_t Block, std::vector<uint8_t>&, std::span<const uint8_t>& Content,
              std::u16string& Error) const override {
        std::lock_guard<std::mutex> Lock(Mutex);
        // The number of blocks loaded but not yet written, this one included, as long as loads go
        // in order: loading block 2 with one block written gives 2 - 1 + 1 = 2.
        Most_Ahead = std::max(Most_Ahead, static_cast<int>(Block) - Written + 1);
        if (static_cast<int>(Block) == Failing_Block) {
            Error = u"cannot read f" + std::u16string(1, static_cast<char16_t>(u'0' + Block));
            return false;
        }
        Content = Contents[Block];
        return true;
    }
    // The sink calls this, possibly while a worker is in Load, so both take the same lock.
    void Block_Written() {
        std::lock_guard<std::mutex> Lock(Mutex);
        ++Written;
    }

    // Index, from 0, of the block whose load fails; -1 matches none. Set it before the build
    // starts, as Load reads it.
    int Failing_Block = -1;
    mutable int Most_Ahead = 0;

  private:
    // Only a reference: the vector given to the constructor must outlive this object.
    const std::vector<std::vector<uint8_t>>& Contents;
    mutable std::mutex Mutex;
    int Written = 0;
};

TEST(Parallel_Build, Holds_No_More_Blocks_Than_Workers) {
    const auto Contents = Mixed_Contents();
    for (const int Workers : {1, 2, 3}) {
        SCOPED_TRACE(Workers);
        TWatched_Contents Watched(Contents);
        // Leaves the first call, the header, out of the written blocks. The lines of a block must
        // come in one call: split over two, Written would run ahead and Most_Ahead would come out
        // too low.
        int Sink_Calls = 0;
        TBuild_Options Options;
        Options.Workers = Workers;
        std::u16string Refusal;
        const bool Built = Write_Package(
            Description_For(Contents.size()), Watched,
            [&](std::string_view Bytes, std::u16string&) {
                // The header, then the lines of each block, with "+" lines between them.
                if (++Sink_Calls > 1 && Bytes != "+\r\n") Watched.Block_Written();
                return true;
            },
            Options, Refusal);
        EXPECT_TRUE(Built);
        EXPECT_LE(Watched.Most_Ahead, Workers);
        EXPECT_GE(Watched.Most_Ahead, 1);
    }
}

TEST(Parallel_Build, Every_Failure_Stops_It_With_Its_Reason) {
    const auto Contents = Mixed_Contents();
    for (const int Workers : {1, 3}) {
        SCOPED_TRACE(Workers);
        TBuild_Options Options;
        Options.Workers = Workers;
        std::string Written;
        auto Sink = [&Written](std::string_view Bytes, std::u16string&) {
            Written += Bytes;
            return true;
        };
        std::u16string Refusal;

        // zlib refuses a level it does not know: its own words, nothing of a block written.
        TBuild_Options Bad_Level = Options;
        // zlib knows the levels -1 to 9, so deflateInit itself turns 42 down.
        Bad_Level.Level = 42;
        const TWatched_Contents Plain(Contents);
        EXPECT_FALSE(Write_Package(Description_For(Contents.size()), Plain, Sink, Bad_Level, Refusal));
        EXPECT_EQ(Refusal, u"file 1: zlib: deflateInit failed: stream error");
        EXPECT_EQ(Written.find("+\r\n"), std::string::npos);

        // A file that cannot be read: the blocks before it are written, none after it.
        Written.clear();
        TWatched_Contents Failing(Contents);
        // Indexes count from 0 and messages from 1, so block 4 is reported as file 5 while its
        // name is f4.
        Failing.Failing_Block = 4;
        EXPECT_FALSE(Write_Package(Description_For(Contents.size()), Failing, Sink, Options, Refusal));
        EXPECT_EQ(Refusal, u"file 5: cannot read f4");
        size_t Plus_Lines = 0;
        for (size_t At = Written.find("\n+\r\n"); At != std::string::npos;
             At = Written.find("\n+\r\n", At + 1))
            ++Plus_Lines;
        // Blocks 0 to 3 have three separators between them; the one before block 4 must not
        // appear. The newline in front of the search text makes it match whole lines only.
        EXPECT_EQ(Plus_Lines, 3u);

        // The sink fails: the build ends with its reason.
        int Calls = 0;
        EXPECT_FALSE(Write_Package(
            Description_For(Contents.size()), Plain,
            [&Calls](std::string_view, std::u16string& Error) {
                if (++Calls < 3) return true;
                Error = u"disk full";
                return false;
            },
            Options, Refusal));
        // The sink's own words come through without a file number, unlike a failed load.
        EXPECT_EQ(Refusal, u"disk full");
    }
    std::vector<uint8_t> Stream;
    std::u16string Error;
    // In a direct call nothing puts "file 1: " in front of the message; the build adds that.
    EXPECT_FALSE(Compress_Block(Contents[0], Stream, Error, -5));
    EXPECT_EQ(Error, u"zlib: deflateInit failed: stream error");
}

} // namespace
