// The installation plan: what the installation will save, exchange and erase, in the current
// language, and the taking of the safety copies that the plan announces.
#pragma once

#include <string>

// Set when a safety copy or a file write failed; cleared when an installation starts.
extern bool Install_Error;

// The plan or progress lines of one "^"-separated save list. Execute false only describes;
// Execute true also renames (Rename) or copies each existing file to its safety-copy name and
// writes the outcome into its line. Items containing ".xy" are processed but never shown.
std::u16string Make_Safety_Copies(const std::u16string& List, bool Rename, bool Execute);

// The whole plan of Update_Package in the current language.
std::u16string Plan_Text();

// Shows the welcome line in Label3 and builds the plan (window side).
void Show_Package_Texts();

// Puts the plan into Memo1 and fits the memo, the buttons and the window to it (window side).
void Build_Plan_Text();
