// Reading a package in one pass: every byte read from the file is hashed and handed to the
// reader, so that the bytes whose signature is checked are the bytes that get installed. What
// the reader found is held back until the verdict on the digest is in.
#pragma once

#include "package/byte_source.h"
#include "package/update_package.h"
#include "setup/operator/operator.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

enum class TPackage_Reading {
    Read,       // every block was read; the package may be installed
    Failed,     // it could not be opened or read
    Not_Trusted // its signature was refused (or it has none and nobody accepted that)
};

// The package file as hashed in its one reading.
struct TPackage_File_Facts {
    std::array<uint8_t, 32> Sha256{};
    uint64_t Size = 0;
    std::string Title;        // the header's title decoded as Windows-1252, in UTF-8
    uint32_t Hash_Status = 0; // the system's status when the digest could not be computed
};

// The most a package file may hold: above anything the package tool can build (a header line of
// at most 1,000,000 bytes, and 25,000,000 compressed bytes, each at most an escape pair, in data
// lines of 80 with their checksums: about 58 MB). A longer file (a share that sends data for
// ever) is refused once this much is read.
inline constexpr uint64_t Max_Package_File_Size = 64ull * 1024 * 1024;

// Decides on the whole file's facts: true when the package may be used; a refusal is told to the
// operator by the verdict itself.
using TPackage_Verdict = std::function<bool(const TPackage_File_Facts&)>;

// Reads File once to its end, hashing every byte and reading the package from the same bytes into
// a copy of Package (Buffer is the fixed area). A package that reads badly is still hashed to its
// end. Then Verdict decides; only when it accepts does Package take what was read, do Hooks hear
// of the header and the blocks, and is a reading failure shown to Operator (in German, as the
// reader words it). A file that cannot be read to its end, or is longer than Max_Size, fails
// before any verdict.
TPackage_Reading Read_Package_Once(TByte_Source& File, TUpdate_Package& Package, TPackage_Buffer& Buffer,
                                   TOperator& Operator, const TReading_Hooks& Hooks,
                                   const TPackage_Verdict& Verdict,
                                   uint64_t Max_Size = Max_Package_File_Size);
