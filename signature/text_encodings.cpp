/*
 * Turns bytes into hex and base64 text and back and reads decimal numbers, accepting just one
 * spelling for each value. Two helpers map a character to its digit value or to -1, and the
 * readers give up at the first -1. Failure is reported by returning false: Read_Hex and
 * Read_Base64 may by then have written part of their output, while Read_Decimal sets Value only on
 * success.
 */
#include "signature/text_encodings.h"

namespace {

constexpr char Base64_Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Hex_Value(char Ch, THex_Case Case) {
    if (Ch >= '0' && Ch <= '9') return Ch - '0';
    if (Case == THex_Case::Upper && Ch >= 'A' && Ch <= 'F') return Ch - 'A' + 10;
    if (Case == THex_Case::Lower && Ch >= 'a' && Ch <= 'f') return Ch - 'a' + 10;
    return -1;
}

int Base64_Value(char Ch) {
    if (Ch >= 'A' && Ch <= 'Z') return Ch - 'A';
    if (Ch >= 'a' && Ch <= 'z') return Ch - 'a' + 26;
    if (Ch >= '0' && Ch <= '9') return Ch - '0' + 52;
    if (Ch == '+') return 62;
    if (Ch == '/') return 63;
    return -1;
}

} // namespace

std::string Hex_Text(std::span<const uint8_t> Bytes, THex_Case Case) {
    const char* Digits = Case == THex_Case::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string Text;
    Text.reserve(Bytes.size() * 2);
    for (uint8_t B : Bytes) {
        Text.push_back(Digits[B >> 4]);
        Text.push_back(Digits[B & 0xF]);
    }
    return Text;
}

bool Read_Hex(std::string_view Text, THex_Case Case, std::span<uint8_t> Bytes) {
    // Checked first, so the indexing below stays in range and an odd number of digits is refused.
    // An empty Bytes accepts only an empty Text.
    if (Text.size() != Bytes.size() * 2) return false;
    for (size_t k = 0; k < Bytes.size(); ++k) {
        const int High = Hex_Value(Text[2 * k], Case);
        const int Low = Hex_Value(Text[2 * k + 1], Case);
        if (High < 0 || Low < 0) return false;
        Bytes[k] = static_cast<uint8_t>(High << 4 | Low);
    }
    return true;
}

std::string Base64_Text(std::span<const uint8_t> Bytes) {
    std::string Text;
    Text.reserve((Bytes.size() + 2) / 3 * 4);
    for (size_t k = 0; k < Bytes.size(); k += 3) {
        const size_t Left = Bytes.size() - k;
        // Missing bytes count as zero bits. The single byte FF gives the group FF0000, whose upper
        // sextets are 63 and 48: "/w==".
        const uint32_t Group = uint32_t(Bytes[k]) << 16 | (Left > 1 ? uint32_t(Bytes[k + 1]) << 8 : 0) |
                               (Left > 2 ? uint32_t(Bytes[k + 2]) : 0);
        Text.push_back(Base64_Alphabet[Group >> 18 & 63]);
        Text.push_back(Base64_Alphabet[Group >> 12 & 63]);
        Text.push_back(Left > 1 ? Base64_Alphabet[Group >> 6 & 63] : '=');
        Text.push_back(Left > 2 ? Base64_Alphabet[Group & 63] : '=');
    }
    return Text;
}

bool Read_Base64(std::string_view Text, std::vector<uint8_t>& Bytes) {
    Bytes.clear();
    if (Text.size() % 4 != 0) return false;
    Bytes.reserve(Text.size() / 4 * 3);
    for (size_t k = 0; k < Text.size(); k += 4) {
        const bool Last = k + 4 == Text.size();
        int Padding = 0;
        // Only the last group may be padded. A "=" anywhere else, as in "A===" at its second
        // place, gets -1 from Base64_Value and is refused.
        if (Last && Text[k + 3] == '=') Padding = Text[k + 2] == '=' ? 2 : 1;
        uint32_t Group = 0;
        for (int j = 0; j < 4 - Padding; ++j) {
            const int Value = Base64_Value(Text[k + j]);
            if (Value < 0) return false;
            Group |= uint32_t(Value) << (18 - 6 * j);
        }
        // Bits that no byte takes must be zero: otherwise two texts would mean the same bytes.
        if (Padding == 2 && (Group & 0xFFFF) != 0) return false;
        // Three characters carry 18 bits, two bytes take 16. "AAE=" leaves nothing over and gives
        // 0, 1; "AAB=" leaves 40 hex and is refused.
        if (Padding == 1 && (Group & 0xFF) != 0) return false;
        Bytes.push_back(static_cast<uint8_t>(Group >> 16));
        if (Padding < 2) Bytes.push_back(static_cast<uint8_t>(Group >> 8));
        if (Padding < 1) Bytes.push_back(static_cast<uint8_t>(Group));
    }
    return true;
}

bool Read_Decimal(std::string_view Text, uint64_t Max, uint64_t& Value) {
    if (Text.empty() || (Text.size() > 1 && Text[0] == '0')) return false;
    uint64_t Number = 0;
    for (char Ch : Text) {
        if (Ch < '0' || Ch > '9') return false;
        const uint64_t Digit = static_cast<uint64_t>(Ch - '0');
        // Tested before multiplying, so the next line can neither overflow nor pass Max; Digit >
        // Max keeps the subtraction from wrapping. With Max 25 and Number 2, digit 5 passes (2 > 2
        // is false) and digit 6 fails (2 > 1).
        if (Digit > Max || Number > (Max - Digit) / 10) return false;
        Number = Number * 10 + Digit;
    }
    Value = Number;
    return true;
}
