// The start's recovery: before any package is read, an installation that an earlier run left
// unfinished is completed, with a record block of its own and, in the window, a message.
#pragma once

#include "setup/field/command_line.h"
#include "setup/operator/exit_codes.h"
#include "setup/transaction/transaction.h"


// Exit_Not_Restored when the unfinished installation could not be completed (nothing else may
// be done then); otherwise Exit_Installed, and the run goes on with what it was asked to do.
// The block goes to the run's record files (/LOG or %TEMP%, and the audit trail) through a handle
// of its own; the caller's block is still only kept, so this one lands first.
// Folder: where the journal lies (the installer's own by default; the earlier versions' folder
// when it is taken up once).
TExit_Code Recover_At_Start(const TCommand_Line& Line, const std::u16string& Folder = Default_Journal_Folder());

// A transaction of the installer's own: the system's files, the registry's journal list and
// sequence store, the journal in Folder. The run holds one, the recovery another.
TTransaction Installer_Transaction(const std::u16string& Folder = Default_Journal_Folder());
