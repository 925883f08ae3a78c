// An unattended run: the package read, the installation run and the result recorded, without a
// window, a message box or a pause.
#pragma once

#include "setup/field/command_line.h"
#include "setup/installation/exit_codes.h"
#include "setup/field/installation_record.h"

TExit_Code Run_Unattended(const TCommand_Line& Line, TOperator& Operator, TInstallation_Record& Record);
