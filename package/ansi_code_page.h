// The header's text encoding: the system's ANSI code page on Windows, Windows-1252 elsewhere, so
// that the package tool on any system writes what the installer reads.
#pragma once

#include <string>
#include <string_view>

std::u16string Ansi_To_Text(std::string_view Bytes);

// False when a character has no byte sequence in the code page (Bytes is then unspecified).
bool Text_To_Ansi(std::u16string_view Text, std::string& Bytes);
