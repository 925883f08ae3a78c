// Windows-1252, the code page that Western European Windows systems write texts in. Package
// headers use it where the system has no ANSI code page of its own, and a signature names a
// package's title in it whatever the system's code page.
#pragma once

#include <string>
#include <string_view>

// Every byte has a character: the five that the code page leaves undefined become the C1 controls
// of the same value, as on Windows.
std::u16string Windows_1252_To_Utf16(std::string_view Bytes);

// False when a character has no byte in the code page (Bytes is then unspecified).
bool Utf16_To_Windows_1252(std::u16string_view Text, std::string& Bytes);
