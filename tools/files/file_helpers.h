// Windows: making sure that a directory exists, and finding entries by name or mask. Every kind
// of entry counts (files, directories, hidden and system entries alike).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Ensures that the directory part of Path exists, creating every missing level. A path that
// ends with "\" names a directory as a whole; otherwise a last component with a "." is a file
// name and is dropped. A file name alone sends "No path specified!" to Error_Proc and gives true.
// False when a level could not be made.
bool Force_Path(const std::u16string& Path);

// True when a directory search for Name (a file, a directory or a mask) finds any entry.
bool File_Exists(const std::u16string& Name);

// True when A and B are the same path, letters compared without case as the file system does.
bool Same_Path(const std::u16string& A, const std::u16string& B);

struct TFound_Entry {
    std::u16string Name;
    uint32_t Attributes;
};

// Every entry that a directory search for Mask finds, in the order of the search ("." and ".."
// included where the system gives them). Empty when nothing is found.
std::vector<TFound_Entry> Find_Entries(const std::u16string& Mask);
