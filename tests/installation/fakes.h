// Stand-ins for the window side, so that the installation runs without a window: they record
// what would have been shown and answer questions as the test says.
#pragma once

#include <string>
#include <vector>

namespace fakes {

extern std::vector<std::u16string> Messages;
extern std::vector<std::u16string> Questions;
extern std::vector<std::u16string> Progress_Shown;
extern bool Confirmation_Answer;

void Reset();

} // namespace fakes
