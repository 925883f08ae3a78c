#include "winui/label.h"

#include "winui/form.h"

TLabel::TLabel(TControl_Owner& Owner, int Id) : TControl(Owner) {
    // No SS_NOPREFIX: "&" underlines the access key as the caption's measure below assumes.
    Create_Window(L"STATIC", SS_LEFT, 0, Id);
    Auto_Size();
}

std::u16string TLabel::Caption() const {
    return winui::Window_Text(m_Window);
}

void TLabel::Set_Caption(const std::u16string& Caption) {
    SetWindowTextW(m_Window, winui::Wide(Caption));
    Auto_Size();
}

void TLabel::Font_Changed() {
    TControl::Font_Changed();
    Auto_Size();
}

// The size DrawText gives the caption in the label's font, with "&" handled as the label shows
// it; an empty caption (or a lone "&") is measured as one blank, so the label keeps a height.
void TLabel::Auto_Size() {
    std::u16string Text = Caption();
    if (Text.empty() || Text == u"&") Text += u' ';
    winui::Window_Dc Dc(m_Window);
    winui::Selected_Object Font(Dc.Get(), m_Font.Handle());
    RECT Area{0, 0, 0, 0};
    DrawTextW(Dc.Get(), winui::Wide(Text), static_cast<int>(Text.size()), &Area, DT_CALCRECT | DT_EXPANDTABS);
    SetWindowPos(m_Window, nullptr, 0, 0, Area.right, Area.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(m_Window, nullptr, TRUE);
}

// Labels show the form's colour behind their text.
HBRUSH TLabel::Handle_Color_Message(HDC Dc) {
    SetTextColor(Dc, Resolve_Color(m_Font.Color()));
    SetBkMode(Dc, TRANSPARENT);
    SetBkColor(Dc, Resolve_Color(m_Owner.Color()));
    return m_Owner.Background_Brush();
}
