// What the window layer throws when Windows will not make a window or control: a fixed text, kept
// as it is (no copy), so that throwing it needs none of the standard library's string exceptions.
#pragma once

#include <exception>

namespace winui {

class TWindow_Error : public std::exception {
public:
    explicit TWindow_Error(const char* Text) noexcept : m_Text(Text) {}
    const char* what() const noexcept override { return m_Text; }

private:
    const char* m_Text;
};

} // namespace winui
