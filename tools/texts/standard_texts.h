// The unit's own vocabulary: keyed texts ("A004:&Ok~&Ok~&Ok~Îêåé") and the table of 146
// standard texts that the built dialogs take their captions from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The current language's alternative of a keyed text, key and ":" dropped. A text without a
// key (shorter than five characters, or no ":" as its fifth) is refused with a beep and gives an
// empty text.
std::u16string Keyed_Text(std::u16string_view Text);

// Standard text Code (0 to 145) in the current language; "????" for every higher code.
std::u16string Standard_Text(uint8_t Code);

// The caption of the confirmation box in the current language.
std::u16string Confirmation_Title();

// The keyed text of row Code as stored (empty for codes above 145), for checking the table.
std::u16string_view Stored_Standard_Text(uint8_t Code);
