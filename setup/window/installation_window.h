// "Start Installation" in the window: the installation with the operator at the window, then the
// window closes with the exit code, unless the operator cancelled before anything changed.
#pragma once

#include "setup/field/installation_record.h"
#include "setup/operator/operator.h"
#include "setup/transaction/transaction.h"
#include "setup/window/main_form.h"

void Start_Installation_In_Window(TTransaction& Transaction, TForm1& Form, TOperator& Operator,
                                  TInstallation_Record& Record);
