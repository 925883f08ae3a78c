// A verifying run (/VERIFY) of the package read: is every file of it installed? Each target is
// named in the record with its state; nothing changes.
#pragma once

#include "setup/field/installation_record.h"
#include "setup/operator/exit_codes.h"
#include "setup/operator/operator.h"

// 0 when every target is there and equal, 9 when one is not (a "#" package's folder missing, a
// server folder without a server program), 4 when the target directory of a "#" package is not
// given by /DIR.
TExit_Code Verify_Installed(TOperator& Operator, TInstallation_Record& Record);
