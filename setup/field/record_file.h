// Where the installation record goes: appended to a file, opened for each piece, so that a
// record that cannot be written never holds up or changes the installation.
#pragma once

#include <string>
#include <string_view>

// %TEMP%\ParvelSetup.log.
std::u16string Default_Record_Path();

// Appends Bytes to the file Path (made when missing); false when that failed.
bool Append_To_Record(const std::u16string& Path, std::string_view Bytes);

// The local date and time as "YYYY-MM-DD hh:mm:ss".
std::u16string Local_Time_Text();
