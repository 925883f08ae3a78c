// Feeds a command line to the installer's splitting and reading of it: whoever starts the exe (a
// standard user's shortcut, a rollout tool) chooses every character. Pairs of bytes are UTF-16
// units, lone surrogates included. It must end with settings or a message, never crash, and keep
// its own bounds.
#include "setup/field/command_line.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::u16string text;
    for (size_t k = 0; k + 1 < Size; k += 2)
        text += static_cast<char16_t>(Data[k] | (Data[k + 1] << 8));
    const std::vector<std::u16string> words = Split_Command_Line(text);
    if (words.size() > text.size() + 1) __builtin_trap();
    const TCommand_Line line = Read_Command_Line(words);
    if (line.Wait_Seconds > Max_Wait_Seconds) __builtin_trap();
    if (line.Language != 0 && line.Language != u'E' && line.Language != u'D') __builtin_trap();
    (void)Usage_Text();
    return 0;
}
