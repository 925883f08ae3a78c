// At the start, before any package is read: an installation that an earlier run left unfinished
// (a crash, a kill, a power cut) is undone, or finished when it had written every file.
#pragma once

#include "setup/operator/operator.h"
#include "setup/transaction/transaction.h"

enum class TRecovery {
    None,         // no unfinished installation
    Restored,     // undone: the previous version is whole again
    Finished,     // it had written every file; its clean-up is done now
    Not_Restored, // its undo failed in part: nothing else may be done
    Unreadable    // its journal cannot be read: nothing was changed or deleted
};

// Completes the unfinished installation in Transaction's folder, if any, as changes of Transaction, and tells
// Operator what was done: a message, and every file put back or erased.
TRecovery Recover_Interrupted_Installation(TTransaction& Transaction, TOperator& Operator);
