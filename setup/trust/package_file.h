// Reading the package file named by a path, for the window and the unattended run alike: read
// once, hashed while it is read, and its signature file checked before anything read is used.
#pragma once

#include "package/update_package.h"
#include "setup/operator/operator.h"
#include "setup/trust/package_reading.h"
#include "setup/trust/package_trust.h"

#include <string>

// Opens Path, denying writes to others until it is read, and reads it once into Update_Package
// and Package_Buffer while hashing it; then checks its signature file against the digest. A
// failure or refusal is shown to Operator (a reading failure in German, as the reader words it),
// a refusal before anything the reader found. Trust gets the signature's verdict for the
// installation of what was read (nothing vouched for unless a built-in key's signature fits).
TPackage_Reading Read_Package_File(const std::u16string& Path, TOperator& Operator,
                                   const TReading_Hooks& Hooks, TPackage_Trust& Trust);
