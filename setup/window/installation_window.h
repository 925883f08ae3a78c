// "Start Installation" in the window: the installation with the operator at the window, then the
// window closes with the exit code, unless the operator cancelled before anything changed. Trust is
// the reading's verdict on the package the window read.
#pragma once

#include "setup/field/installation_record.h"
#include "setup/operator/operator.h"
#include "setup/transaction/transaction.h"
#include "setup/trust/package_trust.h"
#include "setup/window/main_form.h"

void Start_Installation_In_Window(TTransaction& Transaction, const TPackage_Trust& Trust, TForm1& Form,
                                  TOperator& Operator, TInstallation_Record& Record);
