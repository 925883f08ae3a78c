// Safety copies and the exchange of files: renaming and copying a file to its safety-copy name,
// writing an unpacked file over its target, and erasing old safety copies.
#pragma once

#include "setup/operator/operator.h"
#include "setup/transaction/transaction.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes Length bytes of Package_Buffer from Position on over the file Path, making its
// directory first, as changes of the run's transaction. Shows the failure's message to Operator and tells it
// the file's outcome; true when the file holds the new bytes.
bool Write_Block_File(TTransaction& Transaction, const std::u16string& Path, int32_t Position, int32_t Length,
                      TOperator& Operator);

// Plans the journal's lines of Write_Block_File ahead of it for the package's files from the
// first on, as it will write them, up to the first it would refuse before its line.
void Plan_Block_Files(TTransaction& Transaction);

// "Impossible to open the file PATH for writing !!" in the current language.
std::u16string Open_Error_Text(const std::u16string& Path);
void Report_Open_Error(const std::u16string& Path, TOperator& Operator);
void Report_Write_Error(const std::u16string& Path, TOperator& Operator);

// The old safety copies of every file of a save list: all but the two newest copies and every
// copy of the last seven days.
std::vector<std::u16string> Old_Safety_Copies(TFile_System& Files, const std::u16string& List);

// Erases Old_Safety_Copies (only after the run's commit). One report line (with its line break
// in front) per deleted name. Operator hears of every deletion with its outcome.
std::u16string Erase_Old_Safety_Copies(TTransaction& Transaction, const std::u16string& List,
                                       TOperator& Operator);
