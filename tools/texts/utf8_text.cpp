/*
 * Converts between UTF-16 and UTF-8, with a different answer to bad input in each direction.
 * Encoding repairs: it replaces unpaired surrogates and has no failure result. Decoding is strict:
 * it checks each sequence completely before adding its character and stops at the first fault.
 */
#include "tools/texts/utf8_text.h"

#include <cstdint>

namespace {

// Picks the shortest form by range; each byte after the first carries six bits. U+20AC becomes E2
// 82 AC. Surrogates are not tested here, so the caller must replace them first.
void Append_Code_Point(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool Is_High_Surrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool Is_Low_Surrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

std::string Utf16_To_Utf8(std::u16string_view Text) {
    std::string out;
    out.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        const char16_t c = Text[i];
        if (Is_High_Surrogate(c) && i + 1 < Text.size() && Is_Low_Surrogate(Text[i + 1])) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            Append_Code_Point(out,
                              0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(Text[i + 1]) - 0xDC00));
            // The low half is used up; without this step it would be met again as a lone surrogate
            // and add U+FFFD.
            ++i;
        } else if (Is_High_Surrogate(c) || Is_Low_Surrogate(c)) {
            Append_Code_Point(out, 0xFFFD);
        } else {
            Append_Code_Point(out, c);
        }
    }
    return out;
}

bool Utf8_To_Utf16(std::string_view Utf8, std::u16string& Text) {
    Text.clear();
    size_t k = 0;
    while (k < Utf8.size()) {
        const auto lead = static_cast<uint8_t>(Utf8[k]);
        int extra = 0;
        uint32_t code = 0;
        if (lead < 0x80) {
            code = lead;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            extra = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            extra = 2;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            extra = 3;
            code = lead & 0x07;
        } else {
            // Bytes 80 to BF only continue a character, C0 and C1 could only begin overlong forms,
            // and F5 upwards lies beyond U+10FFFF.
            return false;
        }
        // Keeps the reads below inside the text: with E2 as the last byte but one, k + 2 equals
        // the size.
        if (k + static_cast<size_t>(extra) >= Utf8.size()) return false; // cut short
        for (int e = 1; e <= extra; ++e) {
            const auto next = static_cast<uint8_t>(Utf8[k + static_cast<size_t>(e)]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        // The lead byte alone does not show these faults: E0 80 80 decodes to 0, below the 0x800
        // that three bytes need, and ED A0 80 to the surrogate D800.
        if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return false;
        if (code >= 0x10000) {
            code -= 0x10000;
            Text.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            Text.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            Text.push_back(static_cast<char16_t>(code));
        }
        k += static_cast<size_t>(extra) + 1;
    }
    return true;
}
