// The pieces of the format on their own: scrambling, fields, escapes, checksums, inflating.
#include "package_test_support.h"

#include "package/ansi_code_page.h"
#include "package/unpack_block.h"

#include <gtest/gtest.h>

namespace {

// The header is a single line, so a scrambled byte of 0x0A or 0x0D would cut it in two. Control
// characters below 0x20 are not tried; the writer refuses a tab in a title, for one.
TEST(Header, No_Accepted_Header_Byte_Scrambles_Into_A_Line_Break) {
    for (int Plain = 0x20; Plain <= 0xFF; ++Plain) {
        const std::string Stored = Scramble_Header(std::string(1, static_cast<char>(Plain)));
        const auto B = static_cast<uint8_t>(Stored[0]);
        EXPECT_TRUE(B != 0x00 && B != 0x0A && B != 0x0D && B != 0x1A) << "plain byte " << Plain;
        EXPECT_EQ(Unscramble_Header(Stored), std::string(1, static_cast<char>(Plain)));
    }
}

TEST(Header, Fields_Run_Out_Into_Empty_Ones) {
    // Each call takes the next field, so the order of the calls matters. Past the last field the
    // answer is an empty string, not an error, so a caller cannot tell a field left empty from one
    // that is missing.
    THeader_Fields Fields("a,,b");
    EXPECT_EQ(Fields.Next_Header_Field(), "a");
    EXPECT_EQ(Fields.Next_Header_Field(), "");
    EXPECT_EQ(Fields.Next_Header_Field(), "b");
    EXPECT_EQ(Fields.Next_Header_Field(), "");
    EXPECT_EQ(Fields.Next_Header_Field(), "");
    THeader_Fields Trailing("a,");
    EXPECT_EQ(Trailing.Next_Header_Field(), "a");
    EXPECT_EQ(Trailing.Next_Header_Field(), "");
}

#ifndef _WIN32
// The euro sign, the trade mark and U+0178 sit at 0x80, 0x99 and 0x9F, where Windows-1252 parts
// from Latin-1, so merely narrowing the code units would fail here. U+0100 has no place in the
// code page and makes the conversion return false.
TEST(Header, Text_Is_Windows_1252_On_Other_Systems) {
    const std::u16string Text = u"\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df \u20ac \u2122 \u0178";
    std::string Bytes;
    ASSERT_TRUE(Text_To_Ansi(Text, Bytes));
    EXPECT_EQ(Bytes, "\xC4\xD6\xDC\xE4\xF6\xFC\xDF \x80 \x99 \x9F");
    EXPECT_EQ(Ansi_To_Text(Bytes), Text);
    EXPECT_FALSE(Text_To_Ansi(u"\u0100", Bytes));
}
#endif

// An escape byte says what to subtract from the byte behind it: 0x43 after A, 2 after B, modulo
// 256. So AC gives 0x43 - 0x43 = 0x00 and AB gives 0x42 - 0x43 = 0xFF. In AA and BA the second
// byte is a value to shift, not a new escape.
TEST(Body, Escapes_Decode_As_The_Format_Says) {
    struct TCase {
        const char* Encoded;
        std::vector<uint8_t> Data;
    };
    const std::vector<TCase> Cases = {
        {"AC", {0x00}},       {"AM", {0x0A}}, {"AP", {0x0D}}, {"BC", {0x41}}, {"BD", {0x42}},
        {"xAB", {'x', 0xFF}}, {"BA", {0x3F}}, {"AA", {0xFE}}, {"q", {'q'}},
    };
    for (const TCase& Case : Cases) {
        // The decoder carries the write position and a waiting escape from call to call, so each
        // case needs a new one.
        TBody_Decoder Decoder;
        uint8_t Area[4] = {};
        for (const char* P = Case.Encoded; *P != '\0'; ++P)
            Decode_Body_Byte(Decoder, static_cast<uint8_t>(*P), Area);
        EXPECT_EQ(std::vector<uint8_t>(Area, Area + Decoder.Write_Position), Case.Data) << Case.Encoded;
        EXPECT_EQ(Decoder.Escape, 0) << Case.Encoded;
    }
}

TEST(Body, Every_Byte_Encodes_Safely_And_Decodes_Back) {
    for (int B = 0; B < 256; ++B) {
        const TEncoded_Byte E = Encode_Data_Byte(static_cast<uint8_t>(B));
        for (int k = 0; k < E.Count; ++k) {
            const uint8_t Out = E.Bytes[k];
            EXPECT_TRUE(Out != 0x00 && Out != 0x0A && Out != 0x0D && Out != 0x1A) << B;
        }
        TBody_Decoder Decoder;
        uint8_t Area[2] = {};
        for (int k = 0; k < E.Count; ++k)
            Decode_Body_Byte(Decoder, E.Bytes[k], Area);
        ASSERT_EQ(Decoder.Write_Position, 1) << B;
        EXPECT_EQ(Area[0], B);
    }
}

// Characters that are no hex digits are skipped, not read as zero: " 1F " would otherwise give
// 0x01F0. With no digit at all the value is 0.
TEST(Body, Checksums_Are_Read_Tolerantly) {
    EXPECT_EQ(Read_Line_Checksum("00ff"), 0x00FF);
    EXPECT_EQ(Read_Line_Checksum("ABCD"), 0xABCD);
    EXPECT_EQ(Read_Line_Checksum(" 1F "), 0x001F);
    EXPECT_EQ(Read_Line_Checksum("0x1A"), 0x001A);
    EXPECT_EQ(Read_Line_Checksum("zzzz"), 0);
    // The sum adds unsigned bytes and keeps 16 bits: 300 * 255 = 76500, less 65536, leaves 10964.
    EXPECT_EQ(Line_Checksum(std::string(300, '\xFF')), static_cast<uint16_t>(300 * 255));
}

TEST(Unpack, Never_Passes_The_Input_Not_Yet_Consumed) {
    // Content that barely fits in front of its own compressed bytes, and content that does not.
    std::vector<uint8_t> Text;
    for (int k = 0; Text.size() < 200'000; ++k)
        for (char Ch : "line " + std::to_string(k % 977) + " of a rather repetitive text\r\n")
            Text.push_back(static_cast<uint8_t>(Ch));
    for (const std::vector<uint8_t>& Content : {Random_Bytes(50'000, 12), Text}) {
        const std::vector<uint8_t> Stream = Compressed(Content);
        for (const size_t Spare : {size_t(0), size_t(1000)}) {
            std::vector<uint8_t> Room(Content.size() + Stream.size() + Spare);
            // The stream goes to the very end of the room while the output grows from its front.
            // With no spare bytes the stream starts at Content.size(), right behind the last
            // output byte. The length handed over spans the whole room, input included.
            std::copy(Stream.begin(), Stream.end(), Room.end() - static_cast<ptrdiff_t>(Stream.size()));
            const TUnpack_Outcome Outcome =
                Unpack_Block(Room.data() + Room.size() - Stream.size(), static_cast<int32_t>(Stream.size()),
                             Room.data(), static_cast<int32_t>(Room.size()));
            ASSERT_EQ(Outcome.Status, TUnpack_Status::Unpacked);
            EXPECT_EQ(Outcome.Output_Length, static_cast<int32_t>(Content.size()));
            EXPECT_TRUE(std::equal(Content.begin(), Content.end(), Room.begin()));
        }
        std::vector<uint8_t> Small(Content.size() - 1);
        EXPECT_EQ(Unpack_Block(Stream.data(), static_cast<int32_t>(Stream.size()), Small.data(),
                               static_cast<int32_t>(Small.size()))
                      .Status,
                  TUnpack_Status::No_Room);
    }
}

} // namespace
