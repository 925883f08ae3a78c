/*
 * Records the texts of messages, questions and progress in shared lists, in the order of the
 * calls, and answers confirmations from a flag; the lists outlive a test, so Reset() belongs
 * before each run.
 */
#include "tests/installation/fakes.h"

#include "setup/installation_run.h"
#include "tools/texts/message_dialogs.h"

namespace fakes {

std::vector<std::u16string> Messages;
std::vector<std::u16string> Questions;
std::vector<std::u16string> Progress_Shown;
bool Confirmation_Answer = true;

void Reset() {
    Messages.clear();
    Questions.clear();
    Progress_Shown.clear();
    Confirmation_Answer = true;
}

} // namespace fakes

void Show_Message(const std::u16string& Text) {
    fakes::Messages.push_back(Text);
}

bool Ask_Confirmation(const std::u16string& Text) {
    fakes::Questions.push_back(Text);
    return fakes::Confirmation_Answer;
}

void Show_Progress() {
    fakes::Progress_Shown.push_back(Progress_Text);
}
