/*
 * Wraps a BUTTON child window: its click notification arrives through Handle_Command, while Enter
 * and Esc in a form call Click directly, so both ways set the modal result before OnClick runs.
 */
#include "winui/button.h"

TButton::TButton(TControl_Owner& Owner, int Id) : TControl(Owner) {
    m_Bounds = {0, 0, 75, 25};
    Create_Window(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0, Id);
}

std::u16string TButton::Caption() const {
    return winui::Window_Text(m_Window);
}

void TButton::Set_Caption(const std::u16string& Caption) {
    SetWindowTextW(m_Window, winui::Wide(Caption));
}

void TButton::Set_Default(bool Default) {
    m_Default = Default;
    // TRUE makes the button redraw with its new border.
    SendMessageW(m_Window, BM_SETSTYLE, Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::Click() {
    if (m_Modal_Result != mrNone) m_Owner.Set_ModalResult(m_Modal_Result);
    if (OnClick) OnClick();
}

void TButton::Handle_Command(WORD Notification) {
    if (Notification == BN_CLICKED) Click();
}
