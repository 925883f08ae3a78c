// Device contexts and selected objects for one scope, and the text of a window.
#pragma once

#include "winui/unique_handle.h"
#include "winui/wide_text.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace winui {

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

// The text of any window (caption or control text).
std::u16string Window_Text(HWND Window);

} // namespace winui
