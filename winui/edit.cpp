#include "winui/edit.h"

#include "winui/exception_guard.h"
#include "winui/form.h"

TEdit::TEdit(TControl_Owner& Owner, int Id) : TControl(Owner) {
    m_Bounds = {0, 0, 121, 24};
    Create_Window(L"EDIT", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, Id);
    // No maximum until one is set (the control's own default would be about 30,000).
    Set_MaxLength(0);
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

namespace {
// The EDIT class's own window procedure, which the memo hands every other message to.
WNDPROC Edit_Procedure = nullptr;
} // namespace

TMemo::TMemo(TControl_Owner& Owner, int Id) : TControl(Owner) {
    Create_Window(L"EDIT", ES_LEFT | ES_MULTILINE | ES_AUTOVSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, Id);
    Edit_Procedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(m_Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Memo_Procedure)));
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

// A disabled edit greys its text whatever colour it is given; the memo that shows the plan
// is disabled only so that it cannot be focused, and must stay readable in its own colours.
LRESULT CALLBACK TMemo::Memo_Procedure(HWND Window, UINT Message, WPARAM W, LPARAM L) noexcept {
    auto* Memo = static_cast<TMemo*>(reinterpret_cast<TControl*>(GetWindowLongPtrW(Window, GWLP_USERDATA)));
    if (Memo && Message == WM_PAINT && !IsWindowEnabled(Window)) {
        winui::Guard_Handler([Memo] { Memo->Paint_Disabled(); });
        return 0;
    }
    return CallWindowProcW(Edit_Procedure, Window, Message, W, L);
}

void TMemo::Paint_Disabled() {
    PAINTSTRUCT Painting{};
    HDC Dc = BeginPaint(m_Window, &Painting);
    const HBRUSH Brush = Handle_Color_Message(Dc);
    RECT Client{};
    GetClientRect(m_Window, &Client);
    FillRect(Dc, &Client, Brush);
    RECT Format{};
    SendMessageW(m_Window, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&Format));
    winui::Selected_Object Font(Dc, m_Font.Handle());
    SetBkMode(Dc, TRANSPARENT);
    const std::u16string Content = Text();
    DrawTextW(Dc, winui::Wide(Content), static_cast<int>(Content.size()), &Format,
              DT_LEFT | DT_TOP | DT_NOPREFIX | DT_EXPANDTABS);
    EndPaint(m_Window, &Painting);
}
