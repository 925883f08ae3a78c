#include "winui/exception_guard.h"

#include "winui/wide_text.h"

#include <windows.h>

#include <exception>

namespace winui {

namespace {
std::u16string From_Narrow(const char* Text) {
    std::u16string Result;
    for (const char* P = Text; *P; ++P)
        Result += static_cast<char16_t>(static_cast<unsigned char>(*P));
    return Result;
}
} // namespace

std::function<void(const std::u16string&)>& Exception_Handler() {
    static std::function<void(const std::u16string&)> Handler;
    return Handler;
}

void Show_Exception(const std::u16string& Text) {
    if (Exception_Handler()) {
        Exception_Handler()(Text);
        return;
    }
    OutputDebugStringW(Wide(Text));
}

// An exception must never unwind through Windows' own frames: it is caught here and shown,
// and the window stays open, as the framework's default handler does.
void Guard_Handler(const std::function<void()>& Action) noexcept {
    try {
        Action();
    } catch (const std::exception& Error) {
        try {
            Show_Exception(From_Narrow(Error.what()));
        } catch (...) {
        }
    } catch (...) {
        try {
            Show_Exception(u"Unknown error");
        } catch (...) {
        }
    }
}

} // namespace winui
