// The last word of a run that crashed: the record's block ends with the exception's code and
// address, "Result: crashed" and the exit code, and the process ends with that code (8 while a
// journal is open, whose run the next start completes; 3 otherwise).
#pragma once

#include "setup/field/record_file.h"
#include "setup/transaction/transaction.h"

// Installs the filter; the crash's lines are made now, so that the filter allocates nothing (the
// heap may be what broke).
void Install_Crash_Filter();

// The record whose block a crash ends (written only once the block is being written); null: none.
// The previous one, for whoever puts it back.
TRecord_File* Set_Crash_Record(TRecord_File* Record);

// The transaction whose open journal makes a crash's exit code 8: the run's, or the start's
// recovery's while it works. Its owner registers it for as long as the object lives: the one
// link to a run's state that the process keeps, since the filter is given nothing.
class TCrash_Transaction_Scope {
  public:
    explicit TCrash_Transaction_Scope(const TTransaction& Transaction);
    ~TCrash_Transaction_Scope();
    TCrash_Transaction_Scope(const TCrash_Transaction_Scope&) = delete;
    TCrash_Transaction_Scope& operator=(const TCrash_Transaction_Scope&) = delete;

  private:
    const TTransaction* m_Previous;
};
