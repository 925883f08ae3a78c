// The installation run: safety copies, exchange of the program files, erasing of old copies,
// with its progress shown step by step.
#pragma once

#include "setup/installation/operator.h"

#include <string>

// The progress of the running installation; grows step by step.
extern std::u16string Progress_Text;

// Runs the three steps of the plan, showing the progress to Operator after each step and asking
// it whether to go on after failed safety copies; true when no error remained.
bool Run_Installation(TOperator& Operator);
