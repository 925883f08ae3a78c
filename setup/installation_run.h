// The installation run: safety copies, exchange of the program files, erasing of old copies,
// with its progress shown step by step.
#pragma once

#include <string>

// The progress of the running installation; grows step by step.
extern std::u16string Progress_Text;

// Runs the three steps of the plan; true when no error remained.
bool Run_Installation();

// Puts Progress_Text into Memo1, paints it at once and keeps it in view for one second while
// the window stays painted (window side).
void Show_Progress();
