// The signature file that lies beside a package (PACKAGE.sig): who signed which package bytes,
// with which sequence number and when, and the ECDSA P-256 signature over those lines.
//
//   parvel-signature: 1
//   key: <16 upper-case hex digits>
//   package-sha256: <64 lower-case hex digits>
//   package-size: <decimal>
//   package: <the header's title, decoded as Windows-1252, in UTF-8>
//   sequence: <decimal, 1 to 9223372036854775807>
//   signed: <YYYY-MM-DDTHH:MM:SSZ>
//   signature: <base64 of r||s, 64 bytes>
//
// UTF-8 without a byte-order mark, at most 4096 bytes, LF or CR LF line ends (the last one
// optional), each line once and in this order, nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

constexpr size_t Max_Signature_File_Size = 4096;
constexpr uint64_t Max_Signature_Sequence = 9'223'372'036'854'775'807u;
// The name of the signature file is the package's with this appended.
constexpr std::string_view Signature_File_Suffix = ".sig";

struct TPackage_Signature {
    std::string Key_Id; // 16 upper-case hex digits
    std::array<uint8_t, 32> Package_Sha256{};
    uint64_t Package_Size = 0;
    std::string Package_Title; // UTF-8, as in the file
    uint64_t Sequence = 0;
    std::string Signed_Time;             // YYYY-MM-DDTHH:MM:SSZ
    std::array<uint8_t, 64> Signature{}; // r||s, big-endian
    // The bytes the signature covers: the seven lines above "signature:", their line ends as they
    // stand in the file.
    std::string Signed_Bytes;
};

struct TSignature_Reading {
    bool Ok = false;
    // Why the file is refused, naming the line where there is one: "line 4: package-size is not a
    // decimal number".
    std::string Error;
    TPackage_Signature Signature;
};

TSignature_Reading Read_Signature_File(std::string_view Bytes);

// The seven signed lines of Signature's fields, each ended by LF.
std::string Signature_Lines(const TPackage_Signature& Signature);

// The whole file: the signed lines as they are, then the signature line (ended by LF).
std::string Signature_File_Text(std::string_view Signed_Lines, const std::array<uint8_t, 64>& Signature);

// A time as the file writes it, from its calendar fields (UTC).
std::string Signature_Time_Text(int Year, int Month, int Day, int Hour, int Minute, int Second);
