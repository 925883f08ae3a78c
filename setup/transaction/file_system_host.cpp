#include "setup/transaction/file_system.h"

#include <cstdio>
#include <cstdlib>

// The host builds the installation's logic for its tests only, and they give it a file system.
TFile_System& Platform_File_System() {
    std::fputs("no file system given: a host test must call Use_File_System\n", stderr);
    std::abort();
}
