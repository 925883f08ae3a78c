// `txepack build`'s writing: a package that is written, read back and compared before it takes
// the place of the output file.
#pragma once

#include "package/package_writer.h"
#include "txepack/manifest.h"
#include "txepack/tool_console.h"

#include <filesystem>
#include <string>

struct TBuilt_Package {
    size_t Files = 0;
    uint64_t Content_Bytes = 0;
    uint64_t Package_Bytes = 0;
};

// Writes the manifest's package to a temporary file of its own beside Output and flushes it to the
// disk, reads that file back exactly as the installer does and compares the header with the
// manifest and every block byte for byte with its source file; only then it replaces Output in one
// step. False with the message in Error: Output is then as it was, and no temporary file is left.
bool Write_Checked_Package(const TManifest& Manifest, const std::filesystem::path& Output,
                           const TBuild_Options& Options, TTool_Console& Console, TBuilt_Package& Built,
                           std::string& Error);
