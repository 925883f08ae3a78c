#include "winui/application.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

TApplication Application;

void TApplication::Initialize() {}

void TApplication::Form_Created(TForm& Form) {
    if (!m_Main_Form) m_Main_Form = &Form;
    m_Forms.push_back(&Form);
}

void TApplication::Form_Destroyed(TForm& Form) {
    if (m_Main_Form == &Form) m_Main_Form = nullptr;
    m_Forms.erase(std::remove(m_Forms.begin(), m_Forms.end(), &Form), m_Forms.end());
}

TForm* TApplication::Form_Of(HWND Window) const {
    for (TForm* Form : m_Forms)
        if (Form->Handle() == Window) return Form;
    return nullptr;
}

void TApplication::Run(TForm& Main_Form) {
    m_Main_Form = &Main_Form;
    Main_Form.Show();
    MSG Message{};
    while (GetMessageW(&Message, nullptr, 0, 0) > 0) {
        TForm* Target = Form_Of(GetAncestor(Message.hwnd, GA_ROOT));
        if (Target && Target->Translate_Key(Message)) continue;
        TranslateMessage(&Message);
        DispatchMessageW(&Message);
    }
}

void TApplication::Show_Exception(const std::u16string& Text) {
    if (OnException) {
        OnException(Text);
        return;
    }
    OutputDebugStringW(winui::Wide(Text));
}

namespace {
int Screen_Width_Override = 0;
int Screen_Height_Override = 0;

std::u16string From_Narrow(const char* Text) {
    std::u16string Result;
    for (const char* P = Text; *P; ++P)
        Result += static_cast<char16_t>(static_cast<unsigned char>(*P));
    return Result;
}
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

// An exception must never unwind through Windows' own frames: it is caught here and shown,
// and the window stays open, as the framework's default handler does.
void Guard_Handler(const std::function<void()>& Action) noexcept {
    try {
        Action();
    } catch (const std::exception& Error) {
        try {
            Application.Show_Exception(From_Narrow(Error.what()));
        } catch (...) {
        }
    } catch (...) {
        try {
            Application.Show_Exception(u"Unknown error");
        } catch (...) {
        }
    }
}

} // namespace winui
