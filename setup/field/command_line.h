// The installer's command line (portable): split into words as installers split it, and read
// into the run's settings.
#pragma once

#include "setup/operator/operator.h"

#include <string>
#include <string_view>
#include <vector>

// The words of a whole command line, the program's own name first. The name ends at the first
// blank, or is the quoted text when it starts with a quotation mark. The other words are separated
// by blanks and tabs; quotation marks group blanks into a word and are removed, and two of them
// inside a quoted part stand for one. A backslash is always literal: not the C runtime's rule,
// under which /DIR="D:\RQ5\" (as PowerShell quotes a folder) would end in a quotation mark.
std::vector<std::u16string> Split_Command_Line(std::u16string_view Line);

struct TCommand_Line {
    std::u16string Package; // empty: chosen in the file-open dialog
    bool Silent = false;    // no window, no message box, no pause
    bool Verify = false;    // compare the installed files with the package's, change nothing
    bool Audit = false;     // check the computer's audit trail, change nothing
    char16_t Language = 0;  // 'E' or 'D'; 0: as the window chooses
    bool Directory_Given = false;
    std::u16string Directory; // the answer to (silent) or proposal for (window) the directory question
    bool Safety_Error_Given = false;
    TAnswer On_Safety_Error = TAnswer::No; // the answer to "Go on ?" after failed safety copies
    std::u16string Log;                    // the record's file; empty: %TEMP%\ParvelSetup.log
    unsigned Wait_Seconds = 0;             // how long to wait for another run to end
    bool Help = false;
    std::u16string Error; // not empty: the command line is wrong, and why
};

// Reads the words after the program's name. Switches begin with "/", in any case and order, each
// at most once; one other word is the package. /DIR and /LOG must be full paths.
TCommand_Line Read_Command_Line(const std::vector<std::u16string>& Words);

// The text of /? and of every mistake on the command line.
std::u16string Usage_Text();

// A run that would show a window (not /SILENT, /VERIFY or /AUDIT).
bool Shows_Window(const TCommand_Line& Line);

// The longest /WAIT, a day.
inline constexpr unsigned Max_Wait_Seconds = 86400;
