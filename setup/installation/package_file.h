// Reading the package file named by a path, for the window and the unattended run alike: its
// signature checked first, on the same opened file that is read afterwards.
#pragma once

#include "package/update_package.h"
#include "setup/installation/operator.h"

#include <string>

enum class TPackage_Reading {
    Read,       // every block was read; the package may be installed
    Failed,     // it could not be opened or read
    Not_Trusted // its signature was refused (or it has none and nobody accepted that)
};

// Opens Path once, denying writes to others, hashes it and checks its signature file; then reads
// the same file from its start into Update_Package and Package_Buffer. A failure or refusal is
// shown to Operator (a reading failure in German, as the reader words it).
TPackage_Reading Read_Package_File(const std::u16string& Path, TOperator& Operator,
                                   const TReading_Hooks& Hooks);
