// What the writer writes, the reader reads back: header fields, block lengths and contents.
#include "package_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using TContents = std::vector<std::vector<uint8_t>>;

// The title carries letters and a sign beyond ASCII, so a lossy text conversion in the writer or
// the reader shows up as a changed title. File numbers are one digit, k % 10: the tenth file is
// named File_0, and from the eleventh on names would repeat.
TPackage_Description Description_For(size_t File_Count) {
    TPackage_Description Description;
    Description.Title = u"RQ-Update 4.2 f\u00fcr \u00d6fen \u20ac";
    Description.Package_Mode = u'U';
    Description.Welcome_Text = u"Welcome to the update~Willkommen zum Update";
    for (size_t k = 1; k <= File_Count; ++k) {
        const std::u16string Number(1, static_cast<char16_t>(u'0' + k % 10));
        Description.Files.push_back({u"C:\\RQ\\File_" + Number + u".Exe", u"Name " + Number});
    }
    Description.Rename_Paths = {u"C:\\RQ\\RQ.ini", u"C:\\RQ\\Data.db"};
    Description.Copy_Paths = {u"C:\\RQ\\Setup.log"};
    return Description;
}

// Uses EXPECT_TRUE because a gtest ASSERT cannot stand in a function that returns a value: a
// refusal is recorded as a failure with its text, and the caller goes on with whatever Package
// holds. The spans point into Contents and own nothing.
std::string Build(const TPackage_Description& Description, const TContents& Contents) {
    std::vector<std::span<const uint8_t>> Spans(Contents.begin(), Contents.end());
    std::string Package;
    std::u16string Refusal;
    EXPECT_TRUE(Build_Package(Description, Spans, Package, Refusal))
        << std::string(Refusal.begin(), Refusal.end());
    return Package;
}

std::vector<uint8_t> Run_Of(char Ch, size_t Count) {
    return std::vector<uint8_t>(Count, static_cast<uint8_t>(Ch));
}

// 768 bytes, the values 0 to 255 three times over, so the step from 255 back to 0 occurs too.
std::vector<uint8_t> All_Byte_Values() {
    std::vector<uint8_t> Bytes;
    for (int Round = 0; Round < 3; ++Round)
        for (int B = 0; B < 256; ++B)
            Bytes.push_back(static_cast<uint8_t>(B));
    return Bytes;
}

struct TRound_Trip_Case {
    const char* Name;
    TContents Contents;
};

TEST(Round_Trip, Contents_Come_Back_In_Their_Blocks) {
    TContents Ten;
    for (int k = 1; k <= 10; ++k)
        Ten.push_back(Random_Bytes(static_cast<size_t>(k) * 777, static_cast<uint32_t>(k)));
    // The outer braces list the files and the inner ones their bytes: {{}} is one file of no
    // bytes, not a package without files.
    const std::vector<TRound_Trip_Case> Cases = {
        {"empty file", {{}}},
        {"one byte", {{0x41}}},
        {"all byte values", {All_Byte_Values()}},
        {"runs of A", {Run_Of('A', 50000)}},
        {"runs of B", {Run_Of('B', 50000)}},
        {"random data", {Random_Bytes(300000, 7)}},
        {"two blocks", {Random_Bytes(1000, 1), Random_Bytes(500, 2)}},
        {"empty file between others", {Random_Bytes(10, 3), {}, Random_Bytes(20, 4)}},
        {"ten blocks", Ten},
    };
    for (const TRound_Trip_Case& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const TPackage_Description Description = Description_For(Case.Contents.size());
        const TRead_Outcome Read = Read_Bytes(Build(Description, Case.Contents));
        // An ASSERT leaves the whole test, so the cases after a failed one do not run; the fields
        // below mean nothing after a failed read.
        ASSERT_TRUE(Read.Ok) << std::string(Read.Failure.begin(), Read.Failure.end());
        const TUpdate_Package& Package = Read.Package;
        ASSERT_EQ(Package.File_Count, static_cast<int32_t>(Case.Contents.size()));
        // Blocks are placed from 1. For lengths 10, 0 and 20 the starts are 1, 11 and 11: an empty
        // block shares its start with the next.
        int32_t Position = 1;
        // The package's lists are indexed from 1, while Contents and Description.Files start at 0,
        // hence k - 1.
        for (size_t k = 1; k <= Case.Contents.size(); ++k) {
            const std::vector<uint8_t>& Expected = Case.Contents[k - 1];
            ASSERT_EQ(Package.Block_Length[k], static_cast<int32_t>(Expected.size())) << "block " << k;
            EXPECT_EQ(Block_Start(Package, static_cast<int>(k)), Position);
            const auto Content = Block_Content(Package, Test_Buffer(), static_cast<int>(k));
            // The form of std::equal with both ends also compares the lengths, so a content cut
            // short does not pass.
            EXPECT_TRUE(std::equal(Content.begin(), Content.end(), Expected.begin(), Expected.end()))
                << "block " << k;
            EXPECT_EQ(Package.Target_Files[k], Description.Files[k - 1].Target);
            EXPECT_EQ(Package.Name_List[k], Description.Files[k - 1].Name);
            Position += static_cast<int32_t>(Expected.size());
        }
        EXPECT_EQ(Package.Title, Description.Title);
        EXPECT_EQ(Package.Package_Mode, u'U');
        EXPECT_EQ(Package.Welcome_Text, Description.Welcome_Text);
        EXPECT_EQ(Package.Rename_List, u"C:\\RQ\\RQ.ini^C:\\RQ\\Data.db");
        EXPECT_EQ(Package.Copy_List, u"C:\\RQ\\Setup.log");
    }
}

TEST(Round_Trip, Two_Blocks_Lie_One_After_Another) {
    const TContents Contents = {Run_Of('x', 1000), Run_Of('y', 500)};
    const TRead_Outcome Read = Read_Bytes(Build(Description_For(2), Contents));
    ASSERT_TRUE(Read.Ok);
    EXPECT_EQ(Read.Package.File_Count, 2);
    EXPECT_EQ(Read.Package.Block_Length[1], 1000);
    EXPECT_EQ(Read.Package.Block_Length[2], 500);
    // Index 0 of the buffer is not part of a block: the x run fills 1 to 1000 and the y run 1001
    // to 1500.
    EXPECT_EQ(Test_Buffer()[1000], 'x');
    EXPECT_EQ(Test_Buffer()[1001], 'y');
    EXPECT_EQ(Test_Buffer()[1500], 'y');
}

// The contents add up to 24,990,000 bytes. The random block in the middle is compared in full, as
// a run of one value would not show shifted bytes.
TEST(Round_Trip, A_Package_Filling_The_Area_Reads) {
    // Content and the last block's compressed bytes together just below the area's size.
    const TContents Contents = {Run_Of(0, 24'000'000), Random_Bytes(400'000, 9), Run_Of(7, 590'000)};
    const TRead_Outcome Read = Read_Bytes(Build(Description_For(3), Contents));
    ASSERT_TRUE(Read.Ok) << std::string(Read.Failure.begin(), Read.Failure.end());
    const auto Last = Block_Content(Read.Package, Test_Buffer(), 3);
    EXPECT_EQ(Last.size(), 590'000u);
    EXPECT_EQ(Last.back(), 7);
    const auto Middle = Block_Content(Read.Package, Test_Buffer(), 2);
    EXPECT_TRUE(std::equal(Middle.begin(), Middle.end(), Contents[1].begin()));
}

TEST(Writer, Same_Input_Gives_The_Same_Bytes) {
    const TContents Contents = {Random_Bytes(5000, 11), All_Byte_Values()};
    EXPECT_EQ(Build(Description_For(2), Contents), Build(Description_For(2), Contents));
}

TEST(Writer, Lines_Are_Short_And_Carry_No_Line_Breaking_Byte) {
    const TContents Contents = {All_Byte_Values(), Random_Bytes(20000, 5), Run_Of('A', 300),
                                Run_Of(0x0D, 300)};
    const std::string Package = Build(Description_For(4), Contents);
    size_t Line_Start = 0;
    int Lines = 0;
    while (Line_Start < Package.size()) {
        // The ASSERT below also keeps the loop finite: npos + 2 wraps round to 1, and the search
        // would start over.
        const size_t End = Package.find("\r\n", Line_Start);
        ASSERT_NE(End, std::string::npos) << "every line ends with CR LF";
        const std::string_view Line(Package.data() + Line_Start, End - Line_Start);
        if (Lines > 0) {
            EXPECT_LE(Line.size(), Max_Body_Line_Length);
        }
        for (char Ch : Line)
            EXPECT_TRUE(Ch != '\r' && Ch != '\n' && Ch != '\0' && Ch != '\x1a') << "line " << Lines;
        // A pair never ends a data line: the last data byte is no pending escape.
        if (Lines > 0 && Line.size() > Checksum_Digits) {
            const std::string_view Data = Line.substr(0, Line.size() - Checksum_Digits);
            // The walk must start at the front, since an A or B may itself be the second byte of a
            // pair. "xA1" ends at 3, its size; "xA" would end at 3 with a size of 2.
            size_t k = 0;
            while (k < Data.size())
                k += (Data[k] == 'A' || Data[k] == 'B') ? 2 : 1;
            EXPECT_EQ(k, Data.size()) << "line " << Lines;
        }
        Line_Start = End + 2;
        ++Lines;
    }
}

} // namespace
