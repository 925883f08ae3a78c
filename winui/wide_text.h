// Texts cross the Win32 boundary as UTF-16: char16_t and wchar_t are both 16 bits on MinGW, so
// the program's texts go to the W functions as they are.
#pragma once

#include <string>
#include <string_view>

namespace winui {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

inline const wchar_t* Wide(const std::u16string& Text) noexcept {
    return reinterpret_cast<const wchar_t*>(Text.c_str());
}
// Not terminated: only for calls that take the length too.
inline const wchar_t* Wide_Data(std::u16string_view Text) noexcept {
    return reinterpret_cast<const wchar_t*>(Text.data());
}

} // namespace winui
