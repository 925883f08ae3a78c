/*
 * Gives windowed and graphic controls one interface: where a child window exists, its place is
 * read from and written to that window, otherwise m_Bounds holds it and changes invalidate the
 * area on the owner. Create_Window stores the control's address in the window's user data, where
 * the form looks it up to pass messages on. A callback on the font re-applies it after a change,
 * and colour messages are answered with a brush the control owns.
 */
#include "winui/control.h"

#include "winui/window_error.h"

TColor Resolve_Color(TColor Color) {
    return Color == clBtnFace ? GetSysColor(COLOR_BTNFACE) : Color;
}

namespace winui {
std::u16string Window_Text(HWND Window) {
    const int Length = GetWindowTextLengthW(Window);
    // The extra character takes the terminating null, which the resize below cuts off again: for
    // "OK" the buffer is 3 long and the result 2.
    std::u16string Text(static_cast<size_t>(Length) + 1, u'\0');
    const int Copied = GetWindowTextW(Window, reinterpret_cast<wchar_t*>(Text.data()), Length + 1);
    Text.resize(static_cast<size_t>(Copied > 0 ? Copied : 0));
    return Text;
}
} // namespace winui

TControl::TControl(TControl_Owner& Owner) : m_Owner(Owner) {
    // Copied before the callback is set, so that this first change does not call Font_Changed
    // while there is no window.
    m_Font.Assign(Owner.Font());
    m_Font.Set_On_Change([this] { Font_Changed(); });
}

TControl::~TControl() {
    if (m_Window) {
        // Cleared first, so that messages sent during the destruction no longer lead the form to
        // this control.
        SetWindowLongPtrW(m_Window, GWLP_USERDATA, 0);
        DestroyWindow(m_Window);
    }
}

void TControl::Create_Window(const wchar_t* Class_Name, DWORD Style, DWORD Ex_Style, int Id) {
    // A negative Id, the default in the derived classes, becomes child identifier 0.
    m_Window = CreateWindowExW(
        Ex_Style, Class_Name, L"", Style | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, m_Bounds.left,
        m_Bounds.top, m_Bounds.right - m_Bounds.left, m_Bounds.bottom - m_Bounds.top, m_Owner.Handle(),
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id < 0 ? 0 : Id)), GetModuleHandleW(nullptr), nullptr);
    if (!m_Window) throw winui::TWindow_Error("A control could not be created.");
    SetWindowLongPtrW(m_Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SendMessageW(m_Window, WM_SETFONT, reinterpret_cast<WPARAM>(m_Font.Handle()), FALSE);
}

namespace {
RECT Place_In_Parent(HWND Window) {
    RECT Place{};
    GetWindowRect(Window, &Place);
    // The 2 points are the rectangle's corners, converted from screen coordinates to the parent's
    // client coordinates, which MoveWindow also takes.
    MapWindowPoints(HWND_DESKTOP, GetParent(Window), reinterpret_cast<POINT*>(&Place), 2);
    return Place;
}
} // namespace

int TControl::Left() const {
    return m_Window ? Place_In_Parent(m_Window).left : m_Bounds.left;
}
int TControl::Top() const {
    return m_Window ? Place_In_Parent(m_Window).top : m_Bounds.top;
}
int TControl::Width() const {
    if (!m_Window) return m_Bounds.right - m_Bounds.left;
    RECT Place{};
    GetWindowRect(m_Window, &Place);
    return Place.right - Place.left;
}
int TControl::Height() const {
    if (!m_Window) return m_Bounds.bottom - m_Bounds.top;
    RECT Place{};
    GetWindowRect(m_Window, &Place);
    return Place.bottom - Place.top;
}

void TControl::Set_Bounds(int Left, int Top, int Width, int Height) {
    const RECT Old = m_Bounds;
    m_Bounds = {Left, Top, Left + Width, Top + Height};
    if (m_Window) {
        MoveWindow(m_Window, Left, Top, Width, Height, TRUE);
    } else {
        // The form paints this control, so the old place must be cleared as well as the new one
        // drawn.
        m_Owner.Invalidate_Area(Old);
        m_Owner.Invalidate_Area(m_Bounds);
    }
}

void TControl::Set_Visible(bool Visible) {
    m_Visible = Visible;
    if (m_Window)
        ShowWindow(m_Window, Visible ? SW_SHOW : SW_HIDE);
    else
        m_Owner.Invalidate_Area(m_Bounds);
}

bool TControl::Enabled() const {
    return !m_Window || IsWindowEnabled(m_Window);
}

void TControl::Set_Enabled(bool Enabled) {
    if (m_Window) EnableWindow(m_Window, Enabled);
}

void TControl::Repaint() {
    if (m_Window) {
        InvalidateRect(m_Window, nullptr, TRUE);
        UpdateWindow(m_Window);
    } else {
        m_Owner.Invalidate_Area(m_Bounds);
        UpdateWindow(m_Owner.Handle());
    }
}

int TControl::Id() const {
    return m_Window ? GetDlgCtrlID(m_Window) : 0;
}

void TControl::Set_Id(int Id) {
    if (m_Window) SetWindowLongPtrW(m_Window, GWLP_ID, Id);
}

void TControl::Font_Changed() {
    if (m_Window) {
        SendMessageW(m_Window, WM_SETFONT, reinterpret_cast<WPARAM>(m_Font.Handle()), FALSE);
        InvalidateRect(m_Window, nullptr, TRUE);
    }
}

void TControl::Set_Background(TColor Color) {
    m_Background = Color;
    m_Has_Background = true;
    m_Background_Brush.Reset(CreateSolidBrush(Resolve_Color(Color)));
    if (m_Window) InvalidateRect(m_Window, nullptr, TRUE);
}

HBRUSH TControl::Handle_Color_Message(HDC Dc) {
    SetTextColor(Dc, Resolve_Color(m_Font.Color()));
    // A control that was given no colour becomes white at its first colour message.
    if (!m_Has_Background) Set_Background(clWhite);
    SetBkColor(Dc, Resolve_Color(m_Background));
    // Windows paints with this brush after the call returns; the control keeps it and remains its
    // owner.
    return m_Background_Brush.Get();
}
