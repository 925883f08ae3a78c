// One owner for every GDI and kernel handle of the layer, released on every path.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace winui {

struct Gdi_Object_Deleter {
    void operator()(void* Object) const noexcept { DeleteObject(static_cast<HGDIOBJ>(Object)); }
};
using Font_Handle = std::unique_ptr<std::remove_pointer_t<HFONT>, Gdi_Object_Deleter>;
using Brush_Handle = std::unique_ptr<std::remove_pointer_t<HBRUSH>, Gdi_Object_Deleter>;
using Bitmap_Handle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, Gdi_Object_Deleter>;

struct Memory_Dc_Deleter {
    void operator()(HDC Dc) const noexcept { DeleteDC(Dc); }
};
using Memory_Dc = std::unique_ptr<std::remove_pointer_t<HDC>, Memory_Dc_Deleter>;

// A device context of a window (or of the screen, window nullptr) from GetDC, released by its owner.
class Window_Dc {
  public:
    explicit Window_Dc(HWND Window) noexcept : m_Window(Window), m_Dc(GetDC(Window)) {}
    ~Window_Dc() {
        if (m_Dc) ReleaseDC(m_Window, m_Dc);
    }
    Window_Dc(const Window_Dc&) = delete;
    Window_Dc& operator=(const Window_Dc&) = delete;
    HDC Get() const noexcept { return m_Dc; }

  private:
    HWND m_Window;
    HDC m_Dc;
};

// Selects an object into a device context for one scope and puts the previous one back.
class Selected_Object {
  public:
    Selected_Object(HDC Dc, HGDIOBJ Object) noexcept : m_Dc(Dc), m_Previous(SelectObject(Dc, Object)) {}
    ~Selected_Object() { SelectObject(m_Dc, m_Previous); }
    Selected_Object(const Selected_Object&) = delete;
    Selected_Object& operator=(const Selected_Object&) = delete;

  private:
    HDC m_Dc;
    HGDIOBJ m_Previous;
};

// Texts cross the Win32 boundary as UTF-16: char16_t and wchar_t are both 16 bits on MinGW.
static_assert(sizeof(wchar_t) == sizeof(char16_t));
inline const wchar_t* Wide(const std::u16string& Text) noexcept {
    return reinterpret_cast<const wchar_t*>(Text.c_str());
}
inline const wchar_t* Wide_Data(std::u16string_view Text) noexcept {
    return reinterpret_cast<const wchar_t*>(Text.data());
}

// The text of any window (caption or control text).
std::u16string Window_Text(HWND Window);

} // namespace winui
