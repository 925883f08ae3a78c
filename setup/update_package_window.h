// Reading the update package from the window: the file-open dialog, the header shown as soon as
// it is read, and every failure shown before the program ends.
#pragma once

// Asks for the package file and reads it completely into Update_Package and Package_Buffer.
// True only when every block was read; a failure has been shown to the operator.
bool Read_Package();
