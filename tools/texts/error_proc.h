// The procedure variable through which the unit reports an error text.
#pragma once

#include <string>

using TError_Proc = void (*)(const std::u16string& Text);

// Set by the unit's start-up; on Windows it shows the text with Show_Message.
extern TError_Proc Error_Proc;
