// Messages and yes/no questions in boxes built at run time, placed near the mouse pointer.
#pragma once

#include <cstdint>
#include <string>

// The kinds of button a message box can have, from left to right; combine with "|".
enum TButton_Kind : uint8_t { _Button_Ok = 1, _Button_Yes = 2, _Button_No = 4 };
using TButton_Set = uint8_t;

// Text with an OK button, captioned "Information"; returns when the box is closed.
void Show_Message(const std::u16string& Text);
// Text with Yes and No; true exactly when Yes closed the box.
bool Ask_Confirmation(const std::u16string& Text);
// Builds, shows modally and frees one box; CR ends a line, LF is ignored, "¤" splits a line into
// a right-aligned label part and a value part. A negative Top centres the box vertically.
// Returns the modal result (1 OK, 6 Yes, 7 No, 2 for the close box).
int Message_Box(int Left, int Top, const std::u16string& Text, const std::u16string& Caption,
                TButton_Set Buttons);
