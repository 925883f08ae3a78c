// Signing a package (host only): the package is read as the installer reads it, its bytes hashed
// and signed, the signature file written under a temporary name beside it and flushed, the package
// read again and that file verified against it; only then it becomes PACKAGE.sig, in one rename.
#pragma once

#include "signature/signature_file.h"
#include "txepack/signing_key.h"
#include "txepack/tool_console.h"

#include <filesystem>
#include <functional>
#include <string>

struct TSigning_Hooks {
    // After the signature file is written under its temporary name, before the package is read again.
    std::function<void()> Before_Reading_Again;
    // The signing time as the file writes it; the system's clock when empty.
    std::function<std::string()> Now;
};

// Sequence 0: the signing time's UTC minute, YYYYMMDDhhmm (one rising sequence for all of a
// maker's keys). False with the message in Error; PACKAGE.sig is then as it was, and no temporary
// file is left.
bool Sign_Package(const std::filesystem::path& Package, const TSigning_Key& Key, uint64_t Sequence,
                  TTool_Console& Console, const TSigning_Hooks& Hooks, TPackage_Signature& Signed,
                  std::string& Error);
