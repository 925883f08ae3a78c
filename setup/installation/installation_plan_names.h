// Names that the installation derives from paths: the directory of a listed file, the names of
// safety copies and the search mask that finds them again, and the items of a save list.
#pragma once

#include "tools/dates/date_format.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Path without its last component: characters are dropped from the end while more than two
// remain and the last is not "\" (C:\PRG\DORNE.Exe gives C:\PRG\).
std::u16string Directory_Part(std::u16string_view Path);

// Calls Item for every non-empty item of a "^"-separated save list, in order.
void For_Each_List_Item(std::u16string_view List, const std::function<void(const std::u16string&)>& Item);

// "DD_MM_YYYY": the date in safety-copy names, the same whatever the regional settings say.
std::u16string Safety_Copy_Date_Text(const TCivil_Date& Date);

// Reads "DD_MM_YYYY" back; true for a valid date, which Value then holds at midnight.
bool Read_Safety_Copy_Date(std::u16string_view Text, double& Value);

// The safety-copy path of a file for the given date: "_up_to_" (English) or "_bis_" (German) and
// the date go before the first "." of the file name (a dot in a directory name does not count),
// or at the end of a file name without a dot; at most 20 characters follow from the dot on.
std::u16string Safety_Copy_Name(const std::u16string& Path, const TCivil_Date& Date);

// The same with today's date from the local clock; empty for an empty path.
std::u16string Safety_Copy_Name(const std::u16string& Path);

// The directory-search mask of every safety copy of Path made in the current language: the
// name of Safety_Copy_Name with "*" in place of the date. Empty for an empty path.
std::u16string Safety_Copy_Mask(const std::u16string& Path);

// Where the date stands in a file name that the mask found: the length of the mask's file-name
// part before the "*".
size_t Safety_Copy_Date_Offset(const std::u16string& Mask);
