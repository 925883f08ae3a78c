// The installation plan: what the installation will save, exchange and erase, in the current
// language, and the taking of the safety copies that the plan announces.
#pragma once

#include "setup/operator/operator.h"

#include <string>

// Set when a safety copy or a file write failed; cleared when an installation starts.
extern bool Install_Error;

// The plan or progress lines of one "^"-separated save list. Execute false only describes;
// Execute true also renames (Rename) or copies each existing file to its safety-copy name and
// writes the outcome into its line and tells Operator (may be null) of each file saved. Items
// containing ".xy" are processed but never shown.
std::u16string Make_Safety_Copies(const std::u16string& List, bool Rename, bool Execute,
                                  TOperator* Operator = nullptr);

// Plans the journal's lines of Make_Safety_Copies (executing) ahead of it, as it will take the
// copies: for each item its folder's missing levels, and its copy unless the name is taken.
void Plan_Safety_Copies(const std::u16string& List, bool Rename);

// The whole plan of Update_Package in the current language.
std::u16string Plan_Text();
