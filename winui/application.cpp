/*
 * Runs the message loop and answers questions about the pointer and the screen. Run offers each
 * message to the form that owns its window first; only what the form does not take is translated
 * and dispatched.
 */
#include "winui/application.h"

#include "winui/form.h"

TApplication Application;

void TApplication::Initialize() {}

void TApplication::Run(TForm& Main_Form) {
    winui::Set_Main_Form(Main_Form);
    Main_Form.Show();
    MSG Message{};
    // GetMessageW gives 0 for WM_QUIT and -1 on error; "> 0" ends the loop on both.
    while (GetMessageW(&Message, nullptr, 0, 0) > 0) {
        TForm* Target = TForm::Of_Window(GetAncestor(Message.hwnd, GA_ROOT));
        if (Target && Target->Translate_Key(Message)) continue;
        TranslateMessage(&Message);
        DispatchMessageW(&Message);
    }
}

namespace {
int Screen_Width_Override = 0;
int Screen_Height_Override = 0;

} // namespace

POINT Mouse_Position() {
    POINT Position{};
    GetCursorPos(&Position);
    return Position;
}

int Screen_Width() {
    return Screen_Width_Override ? Screen_Width_Override : GetSystemMetrics(SM_CXSCREEN);
}

int Screen_Height() {
    return Screen_Height_Override ? Screen_Height_Override : GetSystemMetrics(SM_CYSCREEN);
}

namespace winui {

void Override_Screen_Size(int Width, int Height) {
    Screen_Width_Override = Width;
    Screen_Height_Override = Height;
}

} // namespace winui
