// Key files (host only): made once, whole or not at all, and never overwritten.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

// Creates Path with Content, failing when anything is there already; flushed to the disk, its
// folder too. Nothing is left behind on failure.
bool Create_Key_File(const std::filesystem::path& Path, std::string_view Content, mode_t Mode,
                     std::string& Error);
