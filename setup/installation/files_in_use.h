// Files that the installation must change or read, checked before anything changes: a target
// that another program holds, or one that cannot be written, would leave a mixed installation.
#pragma once

#include "package/update_package.h"

#include <cstdint>
#include <string>
#include <vector>

struct TFile_In_Use {
    std::u16string Path;
    uint32_t Code = 0;      // the system's code of the failed opening
    std::u16string Holders; // the programs that hold it, "NAME (process ID)"; empty where unknown
};

// Every existing target that is not renamed away first, opened for writing and deleting without
// sharing (as replacing it needs), every file of the rename list that is renamed, opened for
// deleting with full sharing (as a rename needs), and every file that a copy-mode safety copy
// reads, opened for reading: those that fail.
std::vector<TFile_In_Use> Files_In_Use(const TUpdate_Package& Package);

// What else would stop the run half way, as messages in the current language (empty: nothing):
// a folder that the run writes in where no file can be made, or that cannot be made (a file of
// that name); too little free space on a volume for the new files and the copies, with a margin.
std::vector<std::u16string> Cannot_Install(const TUpdate_Package& Package);

// The question listing the files and reasons, in the current language.
std::u16string Files_In_Use_Text(const std::vector<TFile_In_Use>& Files);
