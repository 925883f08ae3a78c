// The targets of a package checked as Windows names them: build refuses targets that Windows
// would write onto one file or cannot write at all, extract refuses file names it could not
// write into one directory. Every message names the entries concerned.
#pragma once

#include "package/package_writer.h"
#include "package/update_package.h"

#include <string>
#include <vector>

// Every target a full path that Windows can write, no two of them one file. A first target with
// "#" may name only the directory it proposes.
bool Check_Build_Targets(const TPackage_Description& Description, std::string& Error);

// The file name of each block's target (what follows its last "\", "/" or ":", without a leading
// "#"), each one Windows can write, no two of them one file.
bool Extract_Names(const TUpdate_Package& Package, std::vector<std::u16string>& Names, std::string& Error);

// A name already in the folder that extract writes into.
struct TExisting_Name {
    std::u16string Name;
    bool Folder = false;
};

// For each name extract writes, the existing name that is one file with it on Windows (the same
// name, or one that differs by the same rules as above), empty where there is none. False with one
// line per refused name, each naming both names: without Overwrite every name that matches one,
// with Overwrite the names that match more than one, or a folder. Where_Shown names the folder.
bool Match_Existing_Names(const std::vector<std::u16string>& Names,
                          const std::vector<TExisting_Name>& Existing, bool Overwrite,
                          const std::string& Where_Shown, std::vector<std::u16string>& Matches,
                          std::string& Error);
