// Reading the update package from the window: the file-open dialog (unless the command line
// named the package), the header shown once the package is read and its signature accepted, and
// every failure shown before the program ends.
#pragma once

#include "package/update_package.h"
#include "setup/window/main_form.h"
#include "setup/operator/operator.h"
#include "setup/trust/package_file.h"

#include <functional>
#include <string>

// How the program reads a package file (Read_Package_File with the place for its verdict, or what
// the program puts before it).
using TPackage_File_Reader = std::function<TPackage_Reading(const std::u16string& Path, TOperator& Operator,
                                                            const TReading_Hooks& Hooks)>;

// Reads Package (or the file the operator picks when it is empty) completely into
// Update_Package and Package_Buffer with Read_File, showing the header in Form once the package
// is read and accepted, in Language when that is not 0. Chosen hears of the file chosen,
// Header_Read of the header then.
TRead_Outcome Read_Package(TForm1& Form, TOperator& Operator, const std::u16string& Package,
                           char16_t Language, const TPackage_File_Reader& Read_File,
                           const std::function<void(const std::u16string&)>& Chosen,
                           const std::function<void()>& Header_Read);
