/*
 * Puts an installation's questions and messages into dialogs and maps the replies to TAnswer. A
 * declined confirmation becomes No, while a dismissed directory dialog becomes Cancel. Progress
 * replaces the memo's text and then holds the run for a moment.
 */
#include "setup/window/window_operator.h"

#include "tools/dialogs/input_dialog.h"
#include "tools/dialogs/message_dialogs.h"
#include "winui/pause_painted.h"

namespace {
constexpr unsigned Progress_Pause_Ms = 1000;
constexpr int Dialog_Left = 100;
constexpr int Dialog_Top = 100;
} // namespace

void TWindow_Operator::Show_Progress(const std::u16string& Progress) {
    m_Form.Memo1->Set_Text(Progress);
    // Painted before the pause, so that the new text is what the operator sees during it.
    m_Form.Memo1->Repaint();
    // The window stays painted and readable; the operator's clicks wait until the run is over.
    Pause_Painted(Progress_Pause_Ms);
}

// The leading :: picks the free function; without it the method would call itself without end.
void TWindow_Operator::Show_Message(const std::u16string& Text) {
    ::Show_Message(Text);
}

TAnswer TWindow_Operator::Ask_Confirmation(const std::u16string& Text) {
    return ::Ask_Confirmation(Text) ? TAnswer::Yes : TAnswer::No;
}

TAnswer TWindow_Operator::Ask_Directory(const TDirectory_Question& Question, std::u16string& Entry) {
    // An empty proposal leaves Entry as the caller filled it; otherwise the proposal replaces it
    // at every question, a repeated one included.
    if (!m_Proposal.empty()) Entry = m_Proposal;
    return Input_Dialog(Dialog_Left, Dialog_Top, Question.Field_Length, Question.Caption, Question.Prompt,
                        Entry)
               ? TAnswer::Yes
               : TAnswer::Cancel;
}

TAnswer TWindow_Operator::Ask_Unsigned_Package(const std::u16string& Text) {
    return ::Ask_Confirmation(Text) ? TAnswer::Yes : TAnswer::No;
}

TAnswer TWindow_Operator::Ask_Files_In_Use(const std::u16string& Text) {
    return ::Ask_Confirmation(Text) ? TAnswer::Yes : TAnswer::No;
}
