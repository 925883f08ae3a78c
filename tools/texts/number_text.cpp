/*
 * Converts integers to decimal or hex text and back, and pads, trims and upper-cases text. The
 * functions share no state. Read_Int and Read_Hex report no errors: they skip characters they
 * cannot use, give 0 when no digit is found, and wrap at 32 bits.
 */
#include "tools/texts/number_text.h"

std::u16string Int_To_Fixed(int32_t Value, int Width) {
    std::u16string result = Repeat_Char(u'0', Width);
    const bool negative = Value < 0;
    // Negation wraps: the smallest value stays negative and fills nothing.
    int32_t v = negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(Value)) : Value;
    int place = Width - 1;
    // Digits are filled in from the right and those that do not fit are lost: 12345 in width 3
    // gives "345".
    while (v > 0 && place >= 0) {
        result[place] = static_cast<char16_t>(u'0' + v % 10);
        v /= 10;
        --place;
    }
    // The sign overwrites the first place, so -5 in width 4 gives "-005" but -123 in width 3 gives
    // "-23".
    if (negative && !result.empty()) result[0] = u'-';
    return result;
}

std::u16string Decimal_Text(int64_t Value) {
    // Digits of the magnitude, taken unsigned so that the smallest value has one too.
    uint64_t magnitude = Value < 0 ? 0u - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
    std::u16string digits;
    // The loop body runs at least once, so 0 gives "0".
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    if (Value < 0) digits.insert(digits.begin(), u'-');
    return digits;
}

std::u16string Repeat_Char(char16_t Ch, int Count) {
    if (Count <= 0) return {};
    return std::u16string(static_cast<size_t>(Count), Ch);
}

void Copy_To_Field(std::u16string_view Text, char16_t* Field, uint16_t Size) {
    // Size counts bytes, two to a character: 10 means five places. Longer text is cut, and no
    // terminating null is written.
    const size_t places = Size / 2;
    for (size_t i = 0; i < places; ++i)
        Field[i] = i < Text.size() ? Text[i] : u' ';
}

int32_t Read_Int(std::u16string_view Text) {
    uint32_t value = 0;
    bool negative = false;
    for (char16_t c : Text) {
        // A minus counts wherever it stands, so "12-3" reads as -123.
        if (c == u'-')
            negative = true;
        else if (Is_Digit(c))
            value = value * 10u + static_cast<uint32_t>(c - u'0');
    }
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

std::u16string Hex_Byte(uint8_t B) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    return std::u16string{digits[B >> 4], digits[B & 15]};
}

std::u16string Hex_Word(uint16_t W) {
    return Hex_Byte(static_cast<uint8_t>(W >> 8)) + Hex_Byte(static_cast<uint8_t>(W & 0xFF));
}

uint32_t Read_Hex(std::u16string_view Text) {
    uint32_t value = 0;
    for (char16_t c : Trim_Text(Text)) {
        c = Ascii_Upper(c);
        if (Is_Digit(c))
            value = value * 16u + static_cast<uint32_t>(c - u'0');
        else if (c >= u'A' && c <= u'F')
            value = value * 16u + static_cast<uint32_t>(c - u'A' + 10);
    }
    return value;
}

std::u16string Ascii_Upper(std::u16string_view Text) {
    std::u16string upper(Text);
    for (char16_t& c : upper)
        c = Ascii_Upper(c);
    return upper;
}

// Both loops stop where first meets last, so a text of only blanks gives an empty string.
std::u16string Trim_Text(std::u16string_view Text) {
    size_t first = 0;
    size_t last = Text.size();
    while (first < last && Text[first] <= 32)
        ++first;
    while (last > first && Text[last - 1] <= 32)
        --last;
    return std::u16string(Text.substr(first, last - first));
}
