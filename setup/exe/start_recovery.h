// The start's recovery: before any package is read, an installation that an earlier run left
// unfinished is completed, with a record block of its own and, in the window, a message.
#pragma once

#include "setup/field/command_line.h"
#include "setup/installation/exit_codes.h"

#include <string>

// Exit_Not_Restored when the unfinished installation could not be completed (nothing else may
// be done then); otherwise Exit_Installed, and the run goes on with what it was asked to do.
TExit_Code Recover_At_Start(const TCommand_Line& Line, const std::u16string& Record_Path);
