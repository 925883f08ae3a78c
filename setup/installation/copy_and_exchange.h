// Safety copies and the exchange of files: renaming and copying a file to its safety-copy name,
// writing an unpacked file over its target, and erasing old safety copies.
#pragma once

#include "setup/installation/operator.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Renames Path to New_Name; the operating system's code, 0 on success.
uint32_t Rename_File(const std::u16string& Path, const std::u16string& New_Name);

// Copies Path to Copy_Name and checks every read and write; the operating system's code, 0 on
// success. A copy that failed half way is removed, so that it cannot pass for a safety copy.
uint32_t Copy_File_Checked(const std::u16string& Path, const std::u16string& Copy_Name);

enum class TReplace_Outcome { Written, Open_Failed, Write_Failed };

// Replaces the file Path by Length bytes from Data in one step: the bytes go into a new file
// beside it, are flushed, and the new file then takes the old one's place. On any failure the
// old file stays as it was and the new file is removed. Code receives the system's code of a
// failure (0 on success).
TReplace_Outcome Replace_File_Contents(const std::u16string& Path, const uint8_t* Data, size_t Length,
                                       uint32_t& Code);

// Writes Length bytes of Package_Buffer from Position on over the file Path, making its
// directory first. Shows the failure's message to Operator and tells it the file's outcome;
// true when the file holds the new bytes.
bool Write_Block_File(const std::u16string& Path, int32_t Position, int32_t Length, TOperator& Operator);

void Report_Open_Error(const std::u16string& Path, TOperator& Operator);
void Report_Write_Error(const std::u16string& Path, TOperator& Operator);

// Erases old safety copies of every file of a save list: the two newest copies and every copy
// of the last seven days stay. One report line (with its line break in front) per deleted name.
// Operator hears of every deletion with its outcome.
std::u16string Erase_Old_Safety_Copies(const std::u16string& List, TOperator& Operator);
