/*
 * Converts between UTF-8 and UTF-16 and prepares package texts for display. The two directions
 * differ: Utf8_To_Text refuses input at the first bad sequence, while Text_To_Utf8 has no way to
 * report failure. Shown_Field masks control characters and then encodes through Text_To_Utf8.
 */
#include "txepack/utf8_text.h"

#include <cstdint>

// Empty input gives true. On false, Text holds what was converted before the fault.
bool Utf8_To_Text(std::string_view Utf8, std::u16string& Text) {
    Text.clear();
    size_t k = 0;
    while (k < Utf8.size()) {
        const auto Lead = static_cast<uint8_t>(Utf8[k]);
        int Extra = 0;
        uint32_t Code = 0;
        // The lead byte gives the count of following bytes and the top bits. Refused are 0x80 to
        // 0xBF, which only continue a character, 0xC0 and 0xC1, which could only start overlong
        // forms, and 0xF5 upwards, beyond 0x10FFFF.
        if (Lead < 0x80) {
            Code = Lead;
        } else if (Lead >= 0xC2 && Lead < 0xE0) {
            Extra = 1;
            Code = Lead & 0x1F;
        } else if (Lead >= 0xE0 && Lead < 0xF0) {
            Extra = 2;
            Code = Lead & 0x0F;
        } else if (Lead >= 0xF0 && Lead < 0xF5) {
            Extra = 3;
            Code = Lead & 0x07;
        } else {
            return false;
        }
        if (k + static_cast<size_t>(Extra) >= Utf8.size()) return false; // cut short
        for (int e = 1; e <= Extra; ++e) {
            const auto Next = static_cast<uint8_t>(Utf8[k + static_cast<size_t>(e)]);
            if ((Next & 0xC0) != 0x80) return false;
            // Six bits per byte: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            Code = (Code << 6) | (Next & 0x3F);
        }
        // Indexed by Extra; refuses overlong forms such as E0 80 AF, which decodes to 0x2F, below
        // 0x800.
        const uint32_t Smallest[] = {0, 0x80, 0x800, 0x10000};
        if (Code < Smallest[Extra] || Code > 0x10FFFF || (Code >= 0xD800 && Code < 0xE000)) return false;
        if (Code >= 0x10000) {
            Code -= 0x10000;
            Text.push_back(static_cast<char16_t>(0xD800 + (Code >> 10)));
            Text.push_back(static_cast<char16_t>(0xDC00 + (Code & 0x3FF)));
        } else {
            Text.push_back(static_cast<char16_t>(Code));
        }
        k += static_cast<size_t>(Extra) + 1;
    }
    return true;
}

std::string Text_To_Utf8(std::u16string_view Text) {
    std::string Utf8;
    for (size_t k = 0; k < Text.size(); ++k) {
        uint32_t Code = Text[k];
        if (Code >= 0xD800 && Code < 0xDC00 && k + 1 < Text.size() && Text[k + 1] >= 0xDC00 &&
            Text[k + 1] < 0xE000) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra ++k skips the second
            // half.
            Code = 0x10000 + ((Code - 0xD800) << 10) + (Text[k + 1] - 0xDC00);
            ++k;
        }
        if (Code < 0x80) {
            Utf8.push_back(static_cast<char>(Code));
        } else if (Code < 0x800) {
            Utf8.push_back(static_cast<char>(0xC0 | (Code >> 6)));
            Utf8.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
        } else if (Code < 0x10000) {
            Utf8.push_back(static_cast<char>(0xE0 | (Code >> 12)));
            Utf8.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
            Utf8.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
        } else {
            Utf8.push_back(static_cast<char>(0xF0 | (Code >> 18)));
            Utf8.push_back(static_cast<char>(0x80 | ((Code >> 12) & 0x3F)));
            Utf8.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
            Utf8.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
        }
    }
    return Utf8;
}

std::string Shown_Field(std::u16string Text) {
    // Done before encoding, because in UTF-8 the bytes 0x80 to 0x9F also occur inside ordinary
    // characters.
    for (char16_t& Ch : Text)
        if (Ch < 0x20 || (Ch >= 0x7F && Ch < 0xA0)) Ch = u'?';
    return Text_To_Utf8(Text);
}
