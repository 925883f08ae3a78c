// Reading the update package from the window: the file-open dialog, the header shown as soon as
// it is read, and every failure shown before the program ends.
#pragma once

#include <string>

// The package named on the command line; empty: the operator picks it in the file-open dialog.
extern std::u16string Package_Argument;

// Asks for the package file (or takes Package_Argument) and reads it completely into Update_Package and
// Package_Buffer. True only when every block was read; a failure has been shown to the operator.
bool Read_Package();
