// UTF-8 where a text leaves or enters the program as bytes: the console, the record, the package
// tool's command line and manifests.
#pragma once

#include <string>
#include <string_view>

// A surrogate without its partner (a lone high or low one, or a pair in the wrong order) becomes
// U+FFFD, so that the result is always valid UTF-8.
std::string Utf16_To_Utf8(std::u16string_view Text);

// False when Utf8 is no valid UTF-8 (overlong forms, encoded surrogates, beyond U+10FFFF, cut
// short); Text then holds what came before the fault.
bool Utf8_To_Utf16(std::string_view Utf8, std::u16string& Text);
