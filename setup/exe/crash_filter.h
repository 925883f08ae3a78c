// The last word of a run that crashed: the record's block ends with the exception's code and
// address, "Result: crashed" and the exit code, and the process ends with that code (8 while a
// journal is open, whose run the next start completes; 3 otherwise).
#pragma once

#include "setup/field/record_file.h"

// Installs the filter; the crash's lines are made now, so that the filter allocates nothing (the
// heap may be what broke).
void Install_Crash_Filter();

// The record whose block a crash ends (written only once the block is being written); null: none.
// The previous one, for whoever puts it back.
TRecord_File* Set_Crash_Record(TRecord_File* Record);
