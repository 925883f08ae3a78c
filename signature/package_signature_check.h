// Checking a package's signature file against the keys one trusts and the package's own bytes, in
// the order that names the most telling fault first: the file's form, its key, the signature, then
// whether it belongs to this package.
#pragma once

#include "signature/public_key.h"
#include "signature/signature_file.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

enum class TSignature_Verdict {
    Verified,
    Malformed,       // Detail: the file's fault with its line
    Unknown_Key,     // Detail: the key id
    Invalid,         // the signature does not verify under its key
    Package_Changed, // the package's size or SHA-256 differ from the signed ones
    Title_Differs,   // size and digest match, the signed title is not the header's
    Unavailable,     // the system could not verify; Status says why
};

// What is known of the package itself.
struct TPackage_Facts {
    std::array<uint8_t, 32> Sha256{};
    uint64_t Size = 0;
    std::string Title; // the header's title decoded as Windows-1252, in UTF-8
};

struct TSignature_Check {
    TSignature_Verdict Verdict = TSignature_Verdict::Malformed;
    std::string Detail;
    uint32_t Status = 0;
    // As read, once the file parsed.
    TPackage_Signature Signature;
};

// Whether a signature names this package (size, SHA-256, title): Verified, Package_Changed or
// Title_Differs. The signature itself is not looked at.
TSignature_Verdict Signature_Fits_Package(const TPackage_Signature& Signature, const TPackage_Facts& Package);

TSignature_Check Check_Package_Signature(std::string_view Signature_File, std::span<const TPublic_Key> Keys,
                                         const TPackage_Facts& Package);
