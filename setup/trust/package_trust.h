// Whether a package comes from the maker: its signature file checked against the keys built into
// the exe, before anything of the package is shown or installed; and the refusal that names why.
#pragma once

#include "setup/operator/operator.h"
#include "setup/trust/package_reading.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What the installation needs of the check: the rollback guard and the record. Kept by whoever
// reads the package and handed to its installation.
struct TPackage_Trust {
    bool Verified = false; // a signature by a built-in key fits the package
    std::string Key_Id;
    uint64_t Sequence = 0;
};

enum class TTrust_Decision { Trusted, Not_Trusted };

// Checks the signature file Package_Path + ".sig" (Signature_Bytes; Found false when there is
// none) against the built-in keys and the package's facts. A refusal is shown to Operator; every
// outcome is noted in the record. Trust says what a signature by a built-in key vouched for
// (nothing unless it fits).
TTrust_Decision Decide_Package_Trust(const std::u16string& Package_Path, bool Found,
                                     std::string_view Signature_Bytes, const TPackage_File_Facts& Facts,
                                     TOperator& Operator, TPackage_Trust& Trust);

// The refusal's text in both languages: "The package is not trusted: REASON. Nothing was installed."
std::u16string Not_Trusted_Text(std::u16string_view Reason, std::u16string_view Grund);

// The ids of the keys built in (a line that does not read as a key gives none).
std::vector<std::string> Trusted_Key_Ids();

// A signature file that could not be read at all (not one that is missing): refused with its code.
void Refuse_Unreadable_Signature(const std::u16string& Signature_Path, uint32_t Code, TOperator& Operator);
