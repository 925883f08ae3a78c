// An unattended installation of the package read: no window, no message box, no pause.
#pragma once

#include "setup/operator/exit_codes.h"
#include "setup/operator/operator.h"
#include "setup/transaction/transaction.h"

TExit_Code Run_Unattended(TTransaction& Transaction, TOperator& Operator);
