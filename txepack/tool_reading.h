// Reading a package exactly as the installer does, keeping what the tool shows: shared by list,
// verify, extract and the check after each build.
#pragma once

#include "package/update_package.h"
#include "txepack/tool_console.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TBlock_Sizes {
    int32_t Compressed = 0;
    int32_t Inflated = 0;
};

// What one reading of a package left: the record, the header as first read, the area, the block
// sizes, and whether the reading succeeded (otherwise the installer's message in Failure_Text).
struct TTool_Read {
    TUpdate_Package Package;
    std::optional<TUpdate_Package> Header;
    std::unique_ptr<TPackage_Buffer> Buffer = std::make_unique<TPackage_Buffer>();
    std::vector<TBlock_Sizes> Blocks;
    std::u16string Failure_Text;
    bool Read = false;
};

// Reads the package file at Path; progress on the console when it shows progress.
TTool_Read Read_For_Tool(const std::filesystem::path& Path, TTool_Console& Console);

// Reads a package file's bytes held in memory, the same way.
TTool_Read Read_For_Tool(std::string_view File_Bytes, TTool_Console& Console);
