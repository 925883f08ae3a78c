// The manifest from which `txepack build` makes a package: a small UTF-8 text of "key = value"
// lines (see README.md).
#pragma once

#include "package/package_writer.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct TManifest {
    TPackage_Description Description;
    // The file that fills each target, in the order of the targets.
    std::vector<std::filesystem::path> Sources;
};

// Reads the manifest's text; sources are taken relative to Base_Directory. False with a message
// naming the line in Error.
bool Parse_Manifest(std::string_view Text, const std::filesystem::path& Base_Directory, TManifest& Manifest,
                    std::string& Error);
