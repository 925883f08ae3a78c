// An unattended installation of the package read: no window, no message box, no pause.
#pragma once

#include "setup/operator/exit_codes.h"
#include "setup/operator/operator.h"
#include "setup/transaction/transaction.h"
#include "setup/trust/package_trust.h"

// Trust: the reading's verdict on the package read.
TExit_Code Run_Unattended(TTransaction& Transaction, const TPackage_Trust& Trust, TOperator& Operator);
