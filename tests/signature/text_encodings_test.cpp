// The strict encodings under the signature files: one text per value, nothing else accepted.
#include "signature/text_encodings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each char is converted to an unsigned byte, so values from 0x80 up keep their bits even where
// char is signed.
std::vector<uint8_t> Bytes_Of(std::string_view Text) {
    return {Text.begin(), Text.end()};
}

TEST(Text_Encodings, Base64_Of_The_Standard_Test_Vectors_Both_Ways) {
    const std::pair<const char*, const char*> Vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    // The lengths 0 to 6 cover each remainder modulo 3, and so endings with no, two and one "=".
    for (const auto& [Plain, Encoded] : Vectors) {
        EXPECT_EQ(Base64_Text(Bytes_Of(Plain)), Encoded);
        std::vector<uint8_t> Decoded;
        EXPECT_TRUE(Read_Base64(Encoded, Decoded)) << Encoded;
        EXPECT_EQ(Decoded, Bytes_Of(Plain)) << Encoded;
    }
    // Each byte value occurs once. As 256 is 85 * 3 + 1, the text also ends in a padded group.
    std::vector<uint8_t> All(256);
    for (size_t k = 0; k < All.size(); ++k)
        All[k] = static_cast<uint8_t>(k);
    std::vector<uint8_t> Back;
    ASSERT_TRUE(Read_Base64(Base64_Text(All), Back));
    EXPECT_EQ(Back, All);
}

TEST(Text_Encodings, Base64_Refuses_All_But_The_One_Text) {
    // "Zh==" and "Zm9=" differ from the valid "Zg==" and "Zm8=" only in bits that no byte uses;
    // accepting them would give one value two texts.
    for (const char* Text : {"Zg", "Zg=", "Zg===", "Zh==", "Zm9=", "Z===", "====", "Zg==Zg==", "Zm9v\n",
                             " Zm9v", "Zm-v", "Zm_v", "Zm9v=", "Z\xC3\xA4=="}) {
        std::vector<uint8_t> Bytes;
        EXPECT_FALSE(Read_Base64(Text, Bytes)) << Text;
    }
}

TEST(Text_Encodings, Hex_In_One_Case_Of_Exactly_The_Length) {
    // The array's size sets the length: two bytes take exactly four digits, so three and five are
    // both refused.
    std::array<uint8_t, 2> Bytes{};
    EXPECT_FALSE(Read_Hex("0aF0", THex_Case::Upper, Bytes));
    EXPECT_TRUE(Read_Hex("0AF0", THex_Case::Upper, Bytes));
    EXPECT_EQ(Bytes[0], 0x0A);
    EXPECT_EQ(Bytes[1], 0xF0);
    EXPECT_TRUE(Read_Hex("0af0", THex_Case::Lower, Bytes));
    EXPECT_FALSE(Read_Hex("0AF0", THex_Case::Lower, Bytes));
    EXPECT_FALSE(Read_Hex("0af", THex_Case::Lower, Bytes));
    EXPECT_FALSE(Read_Hex("0af0a", THex_Case::Lower, Bytes));
    EXPECT_FALSE(Read_Hex("0ag0", THex_Case::Lower, Bytes));
    // The writers use the bytes of the last accepted read, so the refused calls in between must
    // leave 0A F0 in place.
    EXPECT_EQ(Hex_Text(Bytes, THex_Case::Upper), "0AF0");
    EXPECT_EQ(Hex_Text(Bytes, THex_Case::Lower), "0af0");
}

TEST(Text_Encodings, Decimal_Without_Sign_Or_Leading_Zero_Up_To_Its_Limit) {
    // Max itself is allowed. Overflow has to be noticed before it happens: modulo 2^64 the text
    // 99999999999999999999 would become 7766279631452241919, which lies within the limit.
    const struct {
        const char* Text;
        uint64_t Max;
        bool Ok;
        uint64_t Value;
    } Cases[] = {
        {"0", 10, true, 0},
        {"10", 10, true, 10},
        {"11", 10, false, 0},
        {"18446744073709551615", UINT64_MAX, true, UINT64_MAX},
        {"18446744073709551616", UINT64_MAX, false, 0},
        {"99999999999999999999", UINT64_MAX, false, 0},
        {"5", 3, false, 0},
        {"00", 10, false, 0},
        {"01", 10, false, 0},
        {"+1", 10, false, 0},
        {"-1", 10, false, 0},
        {"", 10, false, 0},
        {"1 ", 10, false, 0},
    };
    for (const auto& Case : Cases) {
        // No row expects 12345, so a reader that reports success without storing a value is
        // caught.
        uint64_t Value = 12345;
        EXPECT_EQ(Read_Decimal(Case.Text, Case.Max, Value), Case.Ok) << Case.Text;
        // After a refusal Value is not checked, and the 0 in those rows is only a filler.
        if (Case.Ok) {
            EXPECT_EQ(Value, Case.Value) << Case.Text;
        }
    }
}

} // namespace
