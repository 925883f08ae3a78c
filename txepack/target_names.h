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
