// Packages made by hand for what the reader must take exactly as the format says.
#include "package_test_support.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

// In order: title, mode, welcome text, file count, name, target, rename list and copy list, the
// last two empty. The count of 1 says that one name and one target follow.
const std::string Plain_Header = "Title,U,Welcome,1,Name,C:\\T\\a.exe,,";
const std::vector<uint8_t> Content = {'h', 'e', 'l', 'l', 'o', 0, 'A', 'B', '\r', '\n'};

std::string Stream_Of(const std::vector<uint8_t>& Data) {
    return Encoded(Compressed(Data));
}

std::string To_Text(const std::u16string& Text) {
    std::string Result;
    for (char16_t Ch : Text)
        Result.push_back(Ch < 0x80 ? static_cast<char>(Ch) : '?');
    return Result;
}

// The content is taken from the shared area, so call this before another package is read. A failed
// ASSERT leaves only this helper, not the calling test. std::equal with four iterators compares
// the lengths too.
void Expect_Content(const TRead_Outcome& Read, const std::vector<uint8_t>& Expected) {
    ASSERT_TRUE(Read.Ok) << To_Text(Read.Failure);
    ASSERT_EQ(Read.Package.File_Count, 1);
    const auto Got = Block_Content(Read.Package, Test_Buffer(), 1);
    EXPECT_TRUE(std::equal(Got.begin(), Got.end(), Expected.begin(), Expected.end()));
}

// The decoder has to keep a waiting escape over the line end: the first line ends with A or B, and
// the byte it shifts opens the third. The two-byte line between them must not use it up.
TEST(Reader, An_Escape_Ending_A_Line_Applies_To_The_Next_Data_Line) {
    const std::string Stream = Stream_Of(Content);
    // Cut right behind the first escape byte, so the escape waits across an ignored short line.
    const size_t Escape = Stream.find_first_of("AB");
    ASSERT_NE(Escape, std::string::npos);
    const std::string Package = Header_Line(Plain_Header) + Data_Line(Stream.substr(0, Escape + 1)) +
                                "xx\r\n" + Data_Line(Stream.substr(Escape + 1));
    Expect_Content(Read_Bytes(Package), Content);
}

TEST(Reader, Lower_Case_Checksum_Digits_And_Bare_Line_Feeds_Are_Accepted) {
    // One encoded byte per line gives many checksums with letters.
    std::string Lines;
    for (char Ch : Stream_Of(Content)) {
        std::string Line = Data_Line(std::string(1, Ch));
        Line.replace(Line.size() - 2, 2, "\n");
        // Position 0 is the encoded byte and must stay as it is; 1 to 4 are the checksum digits. A
        // line holding z has 007A and becomes 007a.
        for (size_t k = 1; k < 5; ++k)
            Line[k] = static_cast<char>(std::tolower(static_cast<uint8_t>(Line[k])));
        Lines += Line;
    }
    ASSERT_NE(Lines.find_first_of("abcdef"), std::string::npos);
    Expect_Content(Read_Bytes(Scramble_Header(Plain_Header) + "\n" + Lines), Content);
}

TEST(Reader, The_Last_Line_Needs_No_Line_End) {
    std::string Lines = Data_Line(Stream_Of(Content));
    // Takes away the CR LF, so the end of the input has to close the line.
    Lines.resize(Lines.size() - 2);
    Expect_Content(Read_Bytes(Header_Line(Plain_Header) + Lines), Content);
}

// One byte and four checksum digits make the shortest line that carries data. An escape pair is
// thereby split over two lines.
TEST(Reader, One_Encoded_Byte_Per_Five_Byte_Line) {
    std::string Lines;
    for (char Ch : Stream_Of(Content))
        Lines += Data_Line(std::string(1, Ch));
    Expect_Content(Read_Bytes(Header_Line(Plain_Header) + Lines), Content);
}

TEST(Reader, Short_Lines_Are_Ignored_Yet_Counted) {
    // "+ ", "++", an empty line and a 4-byte line end no block; the damaged line is line 6.
    const std::string Stream = Stream_Of(Content);
    const std::string Bad = "xyz0D89\r\n"; // the sum of "xyz" is 016B
    const std::string Package =
        Header_Line(Plain_Header) + Data_Line(Stream) + "+ \r\n++\r\n\r\nABCD\r\n" + Bad + Data_Line(Stream);
    const TRead_Outcome Read = Read_Bytes(Package);
    EXPECT_FALSE(Read.Ok);
    EXPECT_EQ(Read.Failure, u"Checksummenfehler in Zeile 6Soll: 0D89 Ist: 016B\r\n"
                            u"Datei kann nicht konvertiert werden !");
}

TEST(Reader, Ignored_Lines_Leave_The_Block_Whole) {
    const std::string Stream = Stream_Of(Content);
    // Neither "+ " nor "++" may pass for the plus line: either would end the block halfway and
    // open a second one, for which the header has no target.
    const size_t Half = Stream.size() / 2;
    const std::string Package = Header_Line(Plain_Header) + Data_Line(Stream.substr(0, Half)) +
                                "+ \r\n\r\n++\r\n" + Data_Line(Stream.substr(Half));
    Expect_Content(Read_Bytes(Package), Content);
}

TEST(Reader, The_Checksum_Covers_The_Encoded_Bytes) {
    // "BC" decodes to "A": summing the decoded byte (0x41) instead of 0x42 + 0x43 must fail.
    std::string Line = "BC" + std::string("0041") + "\r\n";
    const TRead_Outcome Read = Read_Bytes(Header_Line(Plain_Header) + Line);
    EXPECT_EQ(Read.Failure, u"Checksummenfehler in Zeile 1Soll: 0041 Ist: 0085\r\n"
                            u"Datei kann nicht konvertiert werden !");
}

// The count decides how the fields behind it are shared out. Taken as 1, it makes N1 the name and
// T1 the target, then come the two lists, and the ninth field is ignored.
TEST(Reader, A_File_Count_Above_Ten_Reads_As_One) {
    TUpdate_Package Package;
    Read_Header(Scramble_Header("T,X,W,11,N1,T1,Ren,Cop,extra"), Package);
    EXPECT_EQ(Package.File_Count, 1);
    EXPECT_EQ(Package.Name_List[1], u"N1");
    EXPECT_EQ(Package.Target_Files[1], u"T1");
    EXPECT_EQ(Package.Rename_List, u"Ren");
    EXPECT_EQ(Package.Copy_List, u"Cop");
    EXPECT_EQ(Package.Package_Mode, u'X');
}

TEST(Reader, A_Header_Of_Only_A_Title) {
    TUpdate_Package Package;
    Read_Header(Scramble_Header("Nur Titel"), Package);
    EXPECT_EQ(Package.Title, u"Nur Titel");
    EXPECT_EQ(Package.Package_Mode, u' ');
    EXPECT_EQ(Package.Welcome_Text, u"");
    EXPECT_EQ(Package.File_Count, 0);
    EXPECT_EQ(Package.Name_List[1], u"");
    EXPECT_EQ(Package.Target_Files[1], u"");
    EXPECT_EQ(Package.Rename_List, u"");
    EXPECT_EQ(Package.Copy_List, u"");
}

// The count skips what is no digit but keeps the sign, so -3x2 becomes -32. A negative count takes
// no names or targets, and A and B go straight to the two lists. Of the mode only the first letter
// is kept.
TEST(Reader, Header_Fields_Follow_The_Count) {
    TUpdate_Package Package;
    Read_Header(Scramble_Header("T,Update,W,-3x2,A,B"), Package);
    EXPECT_EQ(Package.Package_Mode, u'U');
    EXPECT_EQ(Package.File_Count, -32);
    EXPECT_EQ(Package.Rename_List, u"A");
    EXPECT_EQ(Package.Copy_List, u"B");

    // The same object is read into again: Copy_List held B and must now be empty.
    Read_Header(Scramble_Header("T,U,W,2,n1,n2,t1,t2,r"), Package);
    EXPECT_EQ(Package.Name_List[2], u"n2");
    EXPECT_EQ(Package.Target_Files[1], u"t1");
    EXPECT_EQ(Package.Target_Files[2], u"t2");
    EXPECT_EQ(Package.Rename_List, u"r");
    EXPECT_EQ(Package.Copy_List, u"");
}

TEST(Reader, The_Header_Is_Shown_Before_The_Body_Is_Read) {
    // Data_Line gives "garbage" a correct checksum, so the line passes and the failure comes
    // later, when block 1 is unpacked.
    const std::string Package =
        Header_Line(Plain_Header) + Data_Line("garbage") + Data_Line(Stream_Of(Content));
    TUpdate_Package Read_Package;
    int32_t Count_Shown = -1;
    std::u16string Title_Shown, Failure;
    TReading_Hooks Hooks;
    Hooks.Header_Read = [&](const TUpdate_Package& Header) {
        Count_Shown = Header.File_Count;
        Title_Shown = Header.Title;
    };
    TMemory_Byte_Source Source(Bytes_Of(Package));
    EXPECT_FALSE(Read_Package_Source(Source, Read_Package, Test_Buffer(), Hooks, Failure));
    EXPECT_EQ(Count_Shown, 1);
    EXPECT_EQ(Title_Shown, u"Title");
    EXPECT_NE(Failure.find(u"Block 1 kann nicht entpackt werden"), std::u16string::npos);
}

TEST(Reader, Blocks_Separated_By_Plus_Lines) {
    const std::vector<uint8_t> Second = {'z', 'w', 'e', 'i'};
    const std::string Package = Header_Line("T,U,W,2,a,b,C:\\a,C:\\b") + Data_Line(Stream_Of(Content)) +
                                "+\r\n" + Data_Line(Stream_Of(Second));
    const TRead_Outcome Read = Read_Bytes(Package);
    ASSERT_TRUE(Read.Ok) << To_Text(Read.Failure);
    EXPECT_EQ(Read.Package.File_Count, 2);
    EXPECT_EQ(Read.Package.Block_Length[1], static_cast<int32_t>(Content.size()));
    EXPECT_EQ(Read.Package.Block_Length[2], 4);
    // Blocks lie one behind the other and the area counts from 1: the ten bytes of Content take 1
    // to 10, so the second block starts at 11.
    EXPECT_EQ(Test_Buffer()[static_cast<int32_t>(Content.size()) + 1], 'z');
}

} // namespace

namespace {

TEST(Reader, Any_Writer_Following_The_Format_Is_Read) {
    // Every byte escaped, by "A" and "B" in turn (the other where the pair would break the line),
    // all on one long line with a bare line feed.
    const std::vector<uint8_t> Data = Random_Bytes(20'000, 21);
    const std::vector<uint8_t> Stream = Compressed(Data);
    std::string Line;
    for (size_t k = 0; k < Stream.size(); ++k) {
        bool By_A = k % 2 == 0;
        const auto Second = [&] {
            return static_cast<uint8_t>(Stream[k] + (By_A ? Escape_A_Shift : Escape_B_Shift));
        };
        // The two shifts cannot both hit a line end for the same byte. 0xC7 by A gives 0x0A, so it
        // goes by B as 0xC9; 0x08 by B gives 0x0A, so it goes by A as 0x4B. Second captures By_A
        // by reference and follows the change.
        if (Second() == '\n' || Second() == '\r') By_A = !By_A;
        Line.push_back(By_A ? 'A' : 'B');
        Line.push_back(static_cast<char>(Second()));
    }
    std::string Package = Header_Line(Plain_Header) + Data_Line(Line);
    Package.replace(Package.size() - 2, 2, "\n");
    Expect_Content(Read_Bytes(Package), Data);
}

} // namespace
