// The system's ANSI code page, as the installer's own text file reading would see it.
#include "package/ansi_code_page.h"

#include <windows.h>

std::u16string Ansi_To_Text(std::string_view Bytes) {
    if (Bytes.empty()) return {};
    const int Length =
        MultiByteToWideChar(CP_ACP, 0, Bytes.data(), static_cast<int>(Bytes.size()), nullptr, 0);
    std::u16string Text(static_cast<size_t>(Length), u'\0');
    MultiByteToWideChar(CP_ACP, 0, Bytes.data(), static_cast<int>(Bytes.size()),
                        reinterpret_cast<wchar_t*>(Text.data()), Length);
    return Text;
}

bool Text_To_Ansi(std::u16string_view Text, std::string& Bytes) {
    Bytes.clear();
    if (Text.empty()) return true;
    const auto* Wide = reinterpret_cast<const wchar_t*>(Text.data());
    const int Wide_Length = static_cast<int>(Text.size());
    // UTF-8 as the ANSI code page takes neither the flag nor the default-character report.
    const bool Utf8 = GetACP() == CP_UTF8;
    const DWORD Flags = Utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL Used_Default = FALSE;
    BOOL* Report = Utf8 ? nullptr : &Used_Default;
    const int Length = WideCharToMultiByte(CP_ACP, Flags, Wide, Wide_Length, nullptr, 0, nullptr, Report);
    if (Length <= 0 || Used_Default) return false;
    Bytes.resize(static_cast<size_t>(Length));
    WideCharToMultiByte(CP_ACP, Flags, Wide, Wide_Length, Bytes.data(), Length, nullptr, Report);
    if (Used_Default) return false;
    // Without a best-fit mapping every character must come back unchanged.
    return Ansi_To_Text(Bytes) == Text;
}
