// UTF-8 for the few places where a text leaves the program as bytes (the console).
#pragma once

#include <string>
#include <string_view>

// A lone surrogate becomes U+FFFD, so that the result is always valid UTF-8.
std::string Utf16_To_Utf8(std::u16string_view Text);
