// One installation from "Start Installation" to its result message: the target directory, the
// check of files in use, the run, the clean-up of server versions. The front end that calls it
// answers through its operator and ends the program afterwards (except after a cancel).
#pragma once

#include "setup/operator/exit_codes.h"
#include "setup/installation/installation_run.h"
#include "setup/operator/operator.h"
#include "setup/transaction/transaction.h"
#include "setup/trust/package_trust.h"

#include <string>
#include <vector>

enum class TInstall_Outcome {
    Installed,
    Failed,       // the run failed (a write, or "No" after failed safety copies) and was undone,
                  // or a check before it found what it could not do
    Not_Restored, // the run failed and its undo did not succeed in full
    Cancelled,    // the operator cancelled before anything changed; the window stays open
    Unanswerable, // a question nobody could answer; nothing changed
    Files_In_Use, // files in use and nobody to close them; nothing changed
    Not_Trusted   // older than the signed package installed before; nothing changed
};

// Every change is one of Transaction, which the caller holds above its own handler of failures.
// Trust is the reading's verdict on Update_Package: the rollback guard's check and the sequence
// the commit stores.
TInstall_Outcome Install_Package(TTransaction& Transaction, const TPackage_Trust& Trust,
                                 TOperator& Operator);

TExit_Code Exit_Code_Of(TInstall_Outcome Outcome);
