/*
 * Converts through one table for the bytes 80 to 9F, read by index one way and searched the other
 * way; other bytes equal their code points.
 */
#include "tools/texts/windows_1252.h"

#include <cstdint>

namespace {

// 0x80 to 0x9F; the rest of the bytes are their own code points.
constexpr char16_t Windows_1252_High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

std::u16string Windows_1252_To_Utf16(std::string_view Bytes) {
    std::u16string Text;
    Text.reserve(Bytes.size());
    for (char Ch : Bytes) {
        const auto B = static_cast<uint8_t>(Ch);
        // Byte 0x80 takes entry 0, U+20AC; byte 0xE4 stays U+00E4.
        Text.push_back(B >= 0x80 && B < 0xA0 ? Windows_1252_High[B - 0x80] : char16_t(B));
    }
    return Text;
}

bool Utf16_To_Windows_1252(std::u16string_view Text, std::string& Bytes) {
    Bytes.clear();
    Bytes.reserve(Text.size());
    for (char16_t Ch : Text) {
        if (Ch < 0x80 || (Ch >= 0xA0 && Ch <= 0xFF)) {
            Bytes.push_back(static_cast<char>(Ch));
            continue;
        }
        // The 32 entries differ, so at most one matches: U+20AC is found at 0 and gives byte 0x80.
        // U+0080 is in no entry and fails, though U+0081 has one.
        int Found = -1;
        for (int k = 0; k < 32; ++k)
            if (Windows_1252_High[k] == Ch) Found = k;
        if (Found < 0) return false;
        Bytes.push_back(static_cast<char>(0x80 + Found));
    }
    return true;
}
