// Tolerant conversions between numbers and texts, and fixed character fields.
// Readers skip what they do not understand and never fail; writers give fixed widths.
// Arithmetic wraps modulo 2^32 like the 32-bit integers these texts describe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Value in decimal digits, "-" before a negative one; the one formatter for counts, codes and
// line numbers in texts.
std::u16string Decimal_Text(int64_t Value);

// Value right-aligned and zero-padded in exactly Width characters; only the lowest Width
// digits remain, and a negative value puts "-" into the first place.
std::u16string Int_To_Fixed(int32_t Value, int Width);

// Count copies of Ch; empty for a count of 0 or less.
std::u16string Repeat_Char(char16_t Ch, int Count);

// Copies Text into a field of Size bytes (Size div 2 characters), padding with spaces.
// Nothing is written behind the field's last place.
void Copy_To_Field(std::u16string_view Text, char16_t* Field, uint16_t Size);

// Every decimal digit counts, a "-" anywhere makes the value negative, the rest is skipped.
int32_t Read_Int(std::u16string_view Text);

std::u16string Hex_Byte(uint8_t B);
std::u16string Hex_Word(uint16_t W);

// Hexadecimal digits of either case after trimming; other characters are skipped and higher
// digits shift out of the 32 bits.
uint32_t Read_Hex(std::u16string_view Text);

inline std::u16string Choose_Text(bool Flag, std::u16string_view A, std::u16string_view B) {
    return std::u16string(Flag ? A : B);
}

inline bool Is_Digit(char16_t Ch) {
    return Ch >= u'0' && Ch <= u'9';
}

// Removes characters of code 32 or less at both ends (spaces and control characters).
std::u16string Trim_Text(std::u16string_view Text);

// The letters a-z as capitals, every other character as it is (for keywords and digits, where
// no language's own capitals are meant).
inline char16_t Ascii_Upper(char16_t Ch) {
    return Ch >= u'a' && Ch <= u'z' ? static_cast<char16_t>(Ch - u'a' + u'A') : Ch;
}
std::u16string Ascii_Upper(std::u16string_view Text);
