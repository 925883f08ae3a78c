#include "winui/edit.h"

#include "winui/form.h"

TEdit::TEdit(TForm& Owner, int Id) : TControl(Owner) {
    m_Bounds = {0, 0, 121, 24};
    Create_Window(L"EDIT", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, Id);
    Font_Changed();
}

std::u16string TEdit::Text() const {
    return winui::Window_Text(m_Window);
}

void TEdit::Set_Text(const std::u16string& Text) {
    SetWindowTextW(m_Window, winui::Wide(Text));
}

void TEdit::Set_MaxLength(int Length) {
    SendMessageW(m_Window, EM_LIMITTEXT, static_cast<WPARAM>(Length), 0);
}

void TEdit::Set_Upper_Case(bool Upper_Case) {
    LONG_PTR Style = GetWindowLongPtrW(m_Window, GWL_STYLE);
    Style = Upper_Case ? (Style | ES_UPPERCASE) : (Style & ~static_cast<LONG_PTR>(ES_UPPERCASE));
    SetWindowLongPtrW(m_Window, GWL_STYLE, Style);
}

// An edit is as high as its font's cell plus 8 pixels of frame and margin, as with the
// framework's automatic height.
void TEdit::Font_Changed() {
    TControl::Font_Changed();
    winui::Window_Dc Dc(m_Window);
    winui::Selected_Object Font(Dc.Get(), m_Font.Handle());
    TEXTMETRICW Metrics{};
    GetTextMetricsW(Dc.Get(), &Metrics);
    SetWindowPos(m_Window, nullptr, 0, 0, Width(), Metrics.tmHeight + 8,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TMemo::TMemo(TForm& Owner, int Id) : TControl(Owner) {
    Create_Window(L"EDIT", ES_LEFT | ES_MULTILINE | ES_AUTOVSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, Id);
}

std::u16string TMemo::Text() const {
    return winui::Window_Text(m_Window);
}

void TMemo::Set_Text(const std::u16string& Text) {
    SetWindowTextW(m_Window, winui::Wide(Text));
}

void TMemo::Set_Read_Only(bool Read_Only) {
    SendMessageW(m_Window, EM_SETREADONLY, Read_Only, 0);
}

// Read-only and disabled edits ask with WM_CTLCOLORSTATIC; they keep the memo's own colours.
HBRUSH TMemo::Handle_Color_Message(HDC Dc) {
    return TControl::Handle_Color_Message(Dc);
}
