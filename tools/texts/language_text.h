// Choosing the current language's alternative of a multilingual text.
#pragma once

#include <string>
#include <string_view>

// The language of every text: 'E' English, 'D' German, 'F' French, 'R' Russian.
// Starts as 'D'; read afresh by every call of Language_Text.
extern char16_t Current_Language;

// The alternative of Text for Current_Language ("English~German~French~Russian"); an empty or
// missing alternative falls back to the English one, never to another language.
std::u16string Language_Text(std::u16string_view Text);
