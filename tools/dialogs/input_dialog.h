// A small modal dialog that asks for one line of text.
#pragma once

#include <string>

// Field_Length: |value| characters wide and, as a rule, at most that many; over 1000 means a
// width of Field_Length - 1000 characters without a maximum; negative turns letters into
// capitals. True on OK, with Text set to the trimmed field; false (Text untouched) otherwise.
bool Input_Dialog(int Left, int Top, int Field_Length, const std::u16string& Caption,
                  const std::u16string& Prompt, std::u16string& Text);

// Control ID of the field, for programs that drive the dialog.
inline constexpr int Input_Field_Id = 100;
