// Reading the package file named by a path, for the window and the unattended run alike.
#pragma once

#include "package/update_package.h"
#include "setup/installation/operator.h"

#include <string>

// Reads Path completely into Update_Package and Package_Buffer; a failure is shown to Operator
// (in German, as the reader words it). True only when every block was read.
bool Read_Package_File(const std::u16string& Path, TOperator& Operator, const TReading_Hooks& Hooks);
