// The installer's command line (portable): split into words as the Windows C runtime splits
// it, and read into the run's settings.
#pragma once

#include "setup/installation/operator.h"

#include <string>
#include <string_view>
#include <vector>

// The words of a whole command line, the program's own name first. The name ends at the first
// blank, or is the quoted text when it starts with a quotation mark. The other words are separated
// by blanks and tabs; quotation marks group blanks into a word and are removed; 2n backslashes
// before a quotation mark stand for n backslashes, 2n+1 for n and a literal quotation mark; two
// quotation marks inside a quoted part stand for one; other backslashes are kept as they are.
std::vector<std::u16string> Split_Command_Line(std::u16string_view Line);

struct TCommand_Line {
    std::u16string Package; // empty: chosen in the file-open dialog
    bool Silent = false;    // no window, no message box, no pause
    char16_t Language = 0;  // 'E' or 'D'; 0: as the window chooses
    bool Directory_Given = false;
    std::u16string Directory; // the answer to (silent) or proposal for (window) the directory question
    bool Safety_Error_Given = false;
    TAnswer On_Safety_Error = TAnswer::No; // the answer to "Go on ?" after failed safety copies
    std::u16string Log;                    // the record's file; empty: %TEMP%\ParvelSetup.log
    bool Help = false;
    std::u16string Error; // not empty: the command line is wrong, and why
};

// Reads the words after the program's name. Switches begin with "/", in any case and order; one
// other word is the package.
TCommand_Line Read_Command_Line(const std::vector<std::u16string>& Words);

// The text of /? and of every mistake on the command line.
std::u16string Usage_Text();
