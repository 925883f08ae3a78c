/*
 * Checks conversions between numbers and UTF-16 text, and the small helpers for filling
 * fixed-width fields. The readers are lenient: they skip characters they do not know and wrap at
 * 32 bits, reporting no error. The fixed-width functions fill or cut to the exact width.
 */
#include "tools/texts/number_text.h"

#include <climits>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

TEST(NumberText, IntToFixed) {
    struct Case {
        int32_t value;
        int width;
        const char16_t* expected;
    } const cases[] = {
        {42, 5, u"00042"},     {-42, 5, u"-0042"},           {123456, 3, u"456"}, {-5, 1, u"-"},
        {0, 3, u"000"},        {9999, 4, u"9999"},           {10000, 4, u"0000"}, {7, 2, u"07"},
        {INT_MIN, 4, u"-000"}, {INT_MAX, 10, u"2147483647"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Int_To_Fixed(c.value, c.width), std::u16string(c.expected)) << c.value << "/" << c.width;
}

TEST(NumberText, DecimalText) {
    struct Case {
        int64_t value;
        const char16_t* expected;
    } const cases[] = {
        {0, u"0"},
        {7, u"7"},
        {1234567890, u"1234567890"},
        {4294967295, u"4294967295"},
        {-32, u"-32"},
        {INT64_MIN, u"-9223372036854775808"},
        {INT64_MAX, u"9223372036854775807"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decimal_Text(c.value), std::u16string(c.expected)) << c.value;
}

TEST(NumberText, ReadInt) {
    struct Case {
        const char16_t* text;
        int32_t expected;
    } const cases[] = {
        {u"1.234", 1234},
        {u"12-3", -123},
        {u"--5", -5},
        {u"", 0},
        {u"abc", 0},
        {u"1a2", 12},
        {u" 10 ", 10},
        {u"0011", 11},
        {u"4294967296", 0}, // wraps modulo 2^32
        {u"2147483648", INT_MIN},
    };
    for (const auto& c : cases) {
        std::u16string t = c.text;
        EXPECT_EQ(Read_Int(t), c.expected) << std::string(t.begin(), t.end());
    }
}

TEST(NumberText, HexWritersAndReader) {
    EXPECT_EQ(Hex_Byte(10), u"0A");
    EXPECT_EQ(Hex_Byte(255), u"FF");
    EXPECT_EQ(Hex_Word(4660), u"1234");
    EXPECT_EQ(Hex_Word(255), u"00FF");
    EXPECT_EQ(Hex_Word(0xABCD), u"ABCD");

    struct Case {
        const char16_t* text;
        uint32_t expected;
    } const cases[] = {
        {u"  ff \t", 255},          {u"0x1A", 26}, {u"", 0}, {u"abcd", 0xABCD}, {u"ABCD", 0xABCD}, {u"g1", 1},
        {u"123456789", 0x23456789}, // the highest digit shifts out
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read_Hex(c.text), c.expected);
}

TEST(NumberText, CopyToFieldPadsAndCuts) {
    // The size is passed in bytes: 16 bytes are eight characters, and the ninth is a guard against
    // writing too far.
    char16_t field[9];
    std::fill(std::begin(field), std::end(field), u'#');

    Copy_To_Field(u"abc", field, 16);
    EXPECT_EQ(std::u16string(field, 8), u"abc     ");
    EXPECT_EQ(field[8], u'#'); // nothing behind the field

    Copy_To_Field(u"0123456789", field, 16);
    EXPECT_EQ(std::u16string(field, 8), u"01234567");

    // The field still holds the digits from before, so blanks here prove that it is overwritten.
    Copy_To_Field(u"", field, 16);
    EXPECT_EQ(std::u16string(field, 8), u"        ");

    char16_t mode[2] = {u'#', u'#'};
    Copy_To_Field(u"", mode, 3); // an odd byte count loses its last byte
    EXPECT_EQ(mode[0], u' ');
    EXPECT_EQ(mode[1], u'#');
}

TEST(NumberText, RepeatChooseDigit) {
    EXPECT_EQ(Repeat_Char(u'x', 3), u"xxx");
    EXPECT_EQ(Repeat_Char(u'x', 0), u"");
    EXPECT_EQ(Repeat_Char(u'x', -1), u"");
    EXPECT_EQ(Choose_Text(true, u"a", u"b"), u"a");
    EXPECT_EQ(Choose_Text(false, u"a", u"b"), u"b");
    EXPECT_TRUE(Is_Digit(u'0'));
    EXPECT_TRUE(Is_Digit(u'9'));
    EXPECT_FALSE(Is_Digit(u'a'));
    EXPECT_FALSE(Is_Digit(u'\u0661')); // other scripts' digits do not count
}

} // namespace
