// UTF-8 on the tool's command line, in manifests and on the terminal; UTF-16 in the package's texts.
#pragma once

#include <string>
#include <string_view>

// False when Text is no valid UTF-8.
bool Utf8_To_Text(std::string_view Utf8, std::u16string& Text);
std::string Text_To_Utf8(std::u16string_view Text);

// A text from a package for the terminal: control characters must not steer it.
std::string Shown_Field(std::u16string Text);
