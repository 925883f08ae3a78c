// The installation plan: what the installation will save, exchange and erase, in the current
// language, and the taking of the safety copies that the plan announces.
#pragma once

#include "setup/operator/operator.h"
#include "setup/installation/files_before.h"
#include "setup/transaction/transaction.h"

#include <string>

// Set when a safety copy or a file write failed; cleared when an installation starts.
extern bool Install_Error;

// The plan or progress lines of one "^"-separated save list, as Files holds it. Without a
// Transaction it only describes; with one it also renames (Rename) or copies each existing file to
// its safety-copy name as changes of that transaction, and writes the outcome into its line and
// tells Operator (may be null) of each file saved; a copy gives Before (may be null) the record's
// line it owes. Items containing ".xy" are processed but never shown.
std::u16string Make_Safety_Copies(TFile_System& Files, TTransaction* Transaction, TFiles_Before* Before,
                                  const std::u16string& List, bool Rename, TOperator* Operator = nullptr);

// Plans the journal's lines of Make_Safety_Copies (executing) ahead of it, as it will take the
// copies: for each item its folder's missing levels, and its copy unless the name is taken.
void Plan_Safety_Copies(TTransaction& Transaction, const std::u16string& List, bool Rename);

// The whole plan of Update_Package in the current language, as Files holds it.
std::u16string Plan_Text(TFile_System& Files);
