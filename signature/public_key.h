// A public key file (NAME.pub): one line "parvel-p256 <key id> <base64 of X||Y>", the point's
// coordinates 32 bytes each, big-endian; the key id is the first 8 bytes of SHA-256 of X||Y in
// upper-case hex.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

struct TPublic_Key {
    std::string Id;                  // 16 upper-case hex digits
    std::array<uint8_t, 64> Point{}; // X||Y
};

// SHA-256 of the bytes into Digest; false when it could not be computed. The format's code does
// no cryptography of its own: the caller brings the system's.
using TSha256_Function = std::function<bool(std::span<const uint8_t> Bytes, std::array<uint8_t, 32>& Digest)>;

// The key id of a point; empty when Sha256 fails.
std::string Key_Id_Of(const std::array<uint8_t, 64>& Point, const TSha256_Function& Sha256);

struct TPublic_Key_Reading {
    bool Ok = false;
    std::string Error;
    TPublic_Key Key;
};

// Reads the one line, with or without its LF or CR LF end. Refuses a key id that is not the
// point's (a key file edited by hand, or two files mixed up). Whether the point lies on the curve
// is for the verifier to find out when it imports the key.
TPublic_Key_Reading Read_Public_Key(std::string_view Bytes, const TSha256_Function& Sha256);

// The key file's line, ended by LF.
std::string Public_Key_Text(const TPublic_Key& Key);
