#include "tools/texts/utf8_text.h"

namespace {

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
            Append_Code_Point(out,
                              0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(Text[i + 1]) - 0xDC00));
            ++i;
        } else if (Is_High_Surrogate(c) || Is_Low_Surrogate(c)) {
            Append_Code_Point(out, 0xFFFD);
        } else {
            Append_Code_Point(out, c);
        }
    }
    return out;
}
