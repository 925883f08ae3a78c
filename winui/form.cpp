/*
 * Runs a top-level window and the controls on it. The constructor creates the window, whose
 * procedure finds the TForm in the window's user data and calls Handle_Message under an exception
 * guard; notifications and colour requests go from there to the control that sent them, while
 * controls without a window are painted by the form. ShowModal disables the thread's other usable
 * windows and runs a message loop of its own until m_Modal_Result is set. In that loop
 * Translate_Key sees messages before they are dispatched, so that Enter and Esc can press buttons.
 */
#include "winui/form.h"

#include "winui/exception_guard.h"
#include "winui/form_list.h"
#include "winui/button.h"
#include "winui/window_error.h"

namespace {

// Activation is handed on by a posted message, so that OnActivate (which may show dialogs)
// runs after Windows has finished activating the form.
constexpr UINT Activated_Message = WM_APP + 1;

// WS_CLIPCHILDREN in these three styles keeps the form's background from being painted over its
// controls.
constexpr DWORD Sizeable_Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD Dialog_Style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | DS_MODALFRAME;
constexpr DWORD Single_Style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

void Register_Form_Class(const std::u16string& Class_Name, WNDPROC Procedure) {
    WNDCLASSEXW Existing{};
    Existing.cbSize = sizeof(Existing);
    // A class name can be registered once per module, so further forms with the same name reuse
    // the first registration.
    if (GetClassInfoExW(GetModuleHandleW(nullptr), winui::Wide(Class_Name), &Existing)) return;
    WNDCLASSEXW Class{};
    Class.cbSize = sizeof(Class);
    Class.style = CS_DBLCLKS;
    Class.lpfnWndProc = Procedure;
    Class.hInstance = GetModuleHandleW(nullptr);
    // No class icon: dialogs show none in their caption; a main window sets its own.
    Class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    Class.lpszClassName = winui::Wide(Class_Name);
    RegisterClassExW(&Class);
}

RECT Window_Rect(HWND Window) {
    RECT Area{};
    GetWindowRect(Window, &Area);
    return Area;
}

RECT Client_Rect(HWND Window) {
    RECT Area{};
    GetClientRect(Window, &Area);
    return Area;
}

// Carries state through EnumThreadWindows: the window to leave alone, and the ones really
// disabled, which ShowModal enables again.
struct Disabled_Windows {
    HWND Modal;
    std::vector<HWND> Windows;
};

BOOL CALLBACK Disable_Other_Window(HWND Window, LPARAM State) {
    auto& Disabled = *reinterpret_cast<Disabled_Windows*>(State);
    // Windows that are already disabled are not recorded. Otherwise the end of a nested modal run
    // would enable windows that the outer run still needs disabled.
    if (Window != Disabled.Modal && IsWindowVisible(Window) && IsWindowEnabled(Window)) {
        EnableWindow(Window, FALSE);
        Disabled.Windows.push_back(Window);
    }
    return TRUE;
}

} // namespace

// Compares handles with the list of forms, because the user data of a window of another class need
// not hold a TForm. Gives null for a window that is no form.
TForm* TForm::Of_Window(HWND Window) {
    for (TForm* Form : winui::Forms())
        if (Form->Handle() == Window) return Form;
    return nullptr;
}

TForm::TForm(const std::u16string& Class_Name) {
    Register_Form_Class(Class_Name, Window_Procedure);
    m_Brush.Reset(CreateSolidBrush(Resolve_Color(m_Color)));
    // Built forms stay above the main form, as windows owned by the application do.
    HWND Owner = winui::Main_Form() ? winui::Main_Form()->Handle() : nullptr;
    // The last argument brings this to WM_NCCREATE, where m_Window is set before the call returns;
    // the returned handle is therefore not needed.
    CreateWindowExW(WS_EX_CONTROLPARENT, winui::Wide(Class_Name), L"", Sizeable_Style, CW_USEDEFAULT,
                    CW_USEDEFAULT, 320, 240, Owner, nullptr, GetModuleHandleW(nullptr), this);
    if (!m_Window) throw winui::TWindow_Error("A window could not be created.");
    // Listed after the check above: when a constructor throws, the destructor does not run, and
    // the list would keep a dead form.
    winui::Form_Created(*this);
}

TForm::~TForm() {
    // The handler may belong to a derived form that is already gone.
    OnActivate = nullptr;
    winui::Form_Destroyed(*this);
    // Controls release their windows first, while the form's window still exists.
    m_Components.clear();
    // WM_NCDESTROY sets m_Window to null, so a window that is already gone is not destroyed twice.
    if (m_Window) DestroyWindow(m_Window);
}

std::u16string TForm::Caption() const {
    return winui::Window_Text(m_Window);
}

void TForm::Set_Caption(const std::u16string& Caption) {
    SetWindowTextW(m_Window, winui::Wide(Caption));
}

int TForm::Left() const {
    return Window_Rect(m_Window).left;
}
int TForm::Top() const {
    return Window_Rect(m_Window).top;
}
int TForm::Width() const {
    const RECT Area = Window_Rect(m_Window);
    return Area.right - Area.left;
}
int TForm::Height() const {
    const RECT Area = Window_Rect(m_Window);
    return Area.bottom - Area.top;
}
int TForm::ClientWidth() const {
    // A client rectangle starts at 0, 0, so its right edge is the width and its bottom edge the
    // height.
    return Client_Rect(m_Window).right;
}
int TForm::ClientHeight() const {
    return Client_Rect(m_Window).bottom;
}

void TForm::Set_Bounds(int Left, int Top, int Width, int Height) {
    SetWindowPos(m_Window, nullptr, Left, Top, Width, Height, SWP_NOZORDER | SWP_NOACTIVATE);
}
void TForm::Set_Left(int Left) {
    Set_Bounds(Left, Top(), Width(), Height());
}
void TForm::Set_Top(int Top) {
    Set_Bounds(Left(), Top, Width(), Height());
}
void TForm::Set_Width(int Width) {
    Set_Bounds(Left(), Top(), Width, Height());
}
void TForm::Set_Height(int Height) {
    Set_Bounds(Left(), Top(), Width(), Height);
}
void TForm::Set_ClientWidth(int Width) {
    // Window width less client width is the frame's share. With a window of 320 and a client area
    // of 304, asking for 400 sets 320 - 304 + 400 = 416.
    Set_Width(this->Width() - ClientWidth() + Width);
}
void TForm::Set_ClientHeight(int Height) {
    Set_Height(this->Height() - ClientHeight() + Height);
}

void TForm::Set_Color(TColor Color) {
    m_Color = Color;
    m_Brush.Reset(CreateSolidBrush(Resolve_Color(Color)));
    // Labels paint the form's colour behind their text: they must be redrawn too.
    RedrawWindow(m_Window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void TForm::Set_BorderStyle(TBorderStyle Style) {
    DWORD Window_Style = Sizeable_Style;
    DWORD Extended = WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE;
    if (Style == bsDialog) {
        Window_Style = Dialog_Style;
        Extended |= WS_EX_DLGMODALFRAME;
    } else if (Style == bsSingle) {
        Window_Style = Single_Style;
    }
    // The style is replaced as a whole below; without this bit a form already on the screen would
    // lose its visible state.
    const DWORD Shown = GetWindowLongPtrW(m_Window, GWL_STYLE) & WS_VISIBLE;
    SetWindowLongPtrW(m_Window, GWL_STYLE, static_cast<LONG_PTR>(Window_Style | Shown));
    SetWindowLongPtrW(m_Window, GWL_EXSTYLE, static_cast<LONG_PTR>(Extended));
    // Windows keeps the old frame until SWP_FRAMECHANGED makes it work out the frame again; the
    // other flags leave place, size, order and activation alone.
    SetWindowPos(m_Window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Set_System_Menu(bool Shown) {
    LONG_PTR Style = GetWindowLongPtrW(m_Window, GWL_STYLE);
    Style = Shown ? (Style | WS_SYSMENU) : (Style & ~static_cast<LONG_PTR>(WS_SYSMENU));
    SetWindowLongPtrW(m_Window, GWL_STYLE, Style);
    SetWindowPos(m_Window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Set_Icon(HICON Icon) {
    // The window uses the icon without copying it, so Icon must stay valid as long as the form
    // shows it.
    SendMessageW(m_Window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(Icon));
    SendMessageW(m_Window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(Icon));
}

bool TForm::Visible() const {
    return IsWindowVisible(m_Window);
}

void TForm::Show() {
    ShowWindow(m_Window, SW_SHOW);
    UpdateWindow(m_Window);
}

void TForm::Hide() {
    ShowWindow(m_Window, SW_HIDE);
}

void TForm::Restore() {
    ShowWindow(m_Window, SW_RESTORE);
}

// In a modal run this just sets the result, and ShowModal hides the form once its loop sees it.
// Otherwise the form is hidden but not destroyed, so it can be shown again; for the main form
// WM_QUIT is posted too, which ends the message loop.
void TForm::Close() {
    if (m_In_Modal_Run) {
        m_Modal_Result = mrCancel;
        return;
    }
    Hide();
    if (winui::Main_Form() == this) PostQuitMessage(0);
}

// Shows the form and returns when a modal result is set. The form object outlives the run and can
// be shown again.
int TForm::ShowModal() {
    Disabled_Windows Disabled{m_Window, {}};
    EnumThreadWindows(GetCurrentThreadId(), Disable_Other_Window, reinterpret_cast<LPARAM>(&Disabled));
    const HWND Previous = GetActiveWindow();

    // A result left from an earlier run would end the loop before its first message.
    m_Modal_Result = mrNone;
    m_In_Modal_Run = true;
    Show();
    SetActiveWindow(m_Window);
    Focus_First_Control();

    bool Quit = false;
    WPARAM Quit_Code = 0;
    MSG Message{};
    // The result is tested between messages, so a handler that sets it still runs to its end: a
    // button's OnClick follows its modal result. The second test ends the run if the window is
    // destroyed meanwhile.
    while (m_Modal_Result == mrNone && IsWindow(m_Window)) {
        const BOOL Got = GetMessageW(&Message, nullptr, 0, 0);
        // GetMessageW gives 0 for WM_QUIT and -1 for an error. Both end the run with mrCancel, but
        // only WM_QUIT is passed on.
        if (Got == 0 || Got == -1) {
            // The program is ending: leave the modal run and let the outer loop see WM_QUIT.
            Quit = Got == 0;
            Quit_Code = Message.wParam;
            m_Modal_Result = mrCancel;
            break;
        }
        // Message.hwnd is often a control, so its top-level window is looked up. The key then goes
        // to the form it was meant for, which need not be this one.
        TForm* Target = Of_Window(GetAncestor(Message.hwnd, GA_ROOT));
        if (Target && Target->Translate_Key(Message)) continue;
        TranslateMessage(&Message);
        DispatchMessageW(&Message);
    }
    m_In_Modal_Run = false;

    // Enable the others before hiding, so that Windows can hand the activation back to them.
    for (HWND Window : Disabled.Windows)
        if (IsWindow(Window)) EnableWindow(Window, TRUE);
    if (IsWindow(m_Window)) Hide();
    if (Previous && IsWindow(Previous) && Previous != m_Window) SetActiveWindow(Previous);
    // GetMessageW has taken WM_QUIT off the queue, so it is posted again with its exit code;
    // nested modal runs end one after the other this way.
    if (Quit) PostQuitMessage(static_cast<int>(Quit_Code));
    return m_Modal_Result;
}

// True means that the message is dealt with and must not be dispatched. Keys that press no button
// go to IsDialogMessageW, which also moves the focus for Tab and the arrow keys.
bool TForm::Translate_Key(MSG& Message) {
    if (Message.message == WM_KEYDOWN && (Message.wParam == VK_RETURN || Message.wParam == VK_ESCAPE)) {
        // Enter presses the focused button if there is one, else the default button.
        TButton* Button = nullptr;
        // Null when the focus is outside this form or on a control that is not a button; the
        // search below then decides.
        if (Message.wParam == VK_RETURN) Button = dynamic_cast<TButton*>(Control_Of(GetFocus()));
        if (!Button) Button = Find_Button(Message.wParam == VK_RETURN);
        // If the button found is hidden or disabled, no other one is tried and the key gets its
        // normal dialog handling.
        if (Button && Button->Visible() && Button->Enabled()) {
            // Handlers run here from the message loop, not from a window procedure: guard them too.
            winui::Guard_Handler([Button] { Button->Click(); });
            return true;
        }
    }
    return IsDialogMessageW(m_Window, &Message);
}

// Looks for the default button when Default_Button is true, else for the cancel button. If several
// are marked, the first in m_Components wins.
TButton* TForm::Find_Button(bool Default_Button) const {
    for (const auto& Component : m_Components) {
        auto* Button = dynamic_cast<TButton*>(Component.get());
        if (Button && (Default_Button ? Button->Default() : Button->Cancel())) return Button;
    }
    return nullptr;
}

void TForm::Focus_First_Control() {
    // Starting from null gives the first visible, enabled control with WS_TABSTOP.
    HWND First = GetNextDlgTabItem(m_Window, nullptr, FALSE);
    if (!First) return;
    SetFocus(First);
    // Edits show their whole text selected when they get the focus, as with Tab.
    if (SendMessageW(First, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(First, EM_SETSEL, 0, -1);
}

TControl* TForm::Control_Of(HWND Child) const {
    // The parent is tested first: a direct child made by Create_Window holds a TControl address in
    // its user data, but other windows may hold anything there.
    if (!Child || GetParent(Child) != m_Window) return nullptr;
    return reinterpret_cast<TControl*>(GetWindowLongPtrW(Child, GWLP_USERDATA));
}

void TForm::Invalidate_Area(const RECT& Area) {
    // Bevel lines lie on the area's edges: widen by one so that both edges are repainted.
    RECT Wider{Area.left - 1, Area.top - 1, Area.right + 1, Area.bottom + 1};
    InvalidateRect(m_Window, &Wider, TRUE);
}

void TForm::Paint() {
    PAINTSTRUCT Painting{};
    // BeginPaint has the background erased through WM_ERASEBKGND before it returns, so the graphic
    // controls are drawn on top of it. It also marks the area as painted; otherwise WM_PAINT would
    // keep coming.
    HDC Dc = BeginPaint(m_Window, &Painting);
    for (const auto& Component : m_Components)
        if (auto* Control = dynamic_cast<TControl*>(Component.get()); Control && !Control->Handle())
            Control->Paint(Dc);
    EndPaint(m_Window, &Painting);
}

LRESULT CALLBACK TForm::Window_Procedure(HWND Window, UINT Message, WPARAM W, LPARAM L) noexcept {
    TForm* Form = nullptr;
    // WM_NCCREATE brings the pointer given to CreateWindowExW; storing it in the user data lets
    // later messages find the form.
    if (Message == WM_NCCREATE) {
        Form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(L)->lpCreateParams);
        Form->m_Window = Window;
        SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Form));
    } else {
        Form = reinterpret_cast<TForm*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
    }
    // Some messages arrive before WM_NCCREATE, when there is no form to ask yet.
    if (!Form) return DefWindowProcW(Window, Message, W, L);
    // The last message of a window: both links are cut, so that neither side uses the other
    // afterwards.
    if (Message == WM_NCDESTROY) {
        SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
        Form->m_Window = nullptr;
        return DefWindowProcW(Window, Message, W, L);
    }
    LRESULT Result = 0;
    bool Handled = false;
    winui::Guard_Handler([&] {
        Result = Form->Handle_Message(Message, W, L);
        Handled = true;
    });
    // When the handler threw, Handled is still false and Windows' default answer is used instead
    // of a made-up result.
    return Handled ? Result : DefWindowProcW(Window, Message, W, L);
}

LRESULT TForm::Handle_Message(UINT Message, WPARAM W, LPARAM L) {
    switch (Message) {
    case WM_ERASEBKGND: {
        RECT Area = Client_Rect(m_Window);
        FillRect(reinterpret_cast<HDC>(W), &Area, m_Brush.Get());
        // Nonzero tells Windows that the background is already erased.
        return 1;
    }
    case WM_PAINT:
        Paint();
        return 0;
    case WM_COMMAND:
        // L is the control's window, or null for a menu or accelerator command, which goes to the
        // default procedure.
        if (TControl* Control = Control_Of(reinterpret_cast<HWND>(L))) {
            Control->Handle_Command(HIWORD(W));
            return 0;
        }
        break;
    // Disabled and read-only edits ask for their colours with this message too, not with
    // WM_CTLCOLOREDIT.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        if (TControl* Control = Control_Of(reinterpret_cast<HWND>(L)))
            return reinterpret_cast<LRESULT>(Control->Handle_Color_Message(reinterpret_cast<HDC>(W)));
        break;
    case WM_CLOSE:
        Close();
        // Returned without the default procedure, which would destroy the window instead of
        // leaving it hidden.
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(W) != WA_INACTIVE) PostMessageW(m_Window, Activated_Message, 0, 0);
        break;
    case Activated_Message:
        if (OnActivate) OnActivate();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(m_Window, Message, W, L);
}
