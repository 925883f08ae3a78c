// The body lines of a package: escape-encoded data bytes followed by a 4-digit checksum.
#pragma once

#include "package/update_package.h"

#include <cstdint>
#include <string>
#include <string_view>

// A data line has more bytes than its checksum.
constexpr size_t Checksum_Digits = 4;

// The escape bytes: the byte after "A" stands for its value minus 67, after "B" for its value
// minus 2, both modulo 256.
constexpr uint8_t Escape_A = 'A';
constexpr uint8_t Escape_B = 'B';
constexpr uint8_t Escape_A_Shift = 67;
constexpr uint8_t Escape_B_Shift = 2;

// The decoding state; it carries over line and block ends.
struct TBody_Decoder {
    uint8_t Escape = 0;         // 0, Escape_A or Escape_B
    int32_t Write_Position = 0; // last position of the area written
};

// Decodes one encoded byte and stores a data byte at the next position of Area (position 1 at
// Area[0]). The caller makes sure the next position lies inside the area.
inline void Decode_Body_Byte(TBody_Decoder& Decoder, uint8_t B, uint8_t* Area) {
    if (Decoder.Escape != 0) {
        Area[Decoder.Write_Position++] =
            static_cast<uint8_t>(B - (Decoder.Escape == Escape_A ? Escape_A_Shift : Escape_B_Shift));
        Decoder.Escape = 0;
    } else if (B == Escape_A || B == Escape_B) {
        Decoder.Escape = B;
    } else {
        Area[Decoder.Write_Position++] = B;
    }
}

// True when the encoded byte B writes a data byte in the state Decoder is in.
inline bool Writes_Data_Byte(const TBody_Decoder& Decoder, uint8_t B) {
    return Decoder.Escape != 0 || (B != Escape_A && B != Escape_B);
}

// Sum of the byte values modulo 65,536.
uint16_t Line_Checksum(std::string_view Encoded_Data);

// The checksum as the reader takes it from a line's last 4 bytes (Read_Hex, low 16 bits).
uint16_t Read_Line_Checksum(std::string_view Digits);

// The installer's text for a line whose checksum differs.
std::u16string Checksum_Error_Text(int64_t Line_Number, uint16_t Expected, uint16_t Computed);
