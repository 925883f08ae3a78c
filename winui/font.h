// A font described by face, character height, style and colour; its GDI font is made on demand.
#pragma once

#include "winui/handles.h"
#include "winui/types.h"

#include <functional>
#include <string>
#include <string_view>

class TFont {
  public:
    // The framework's default: "MS Sans Serif", character height 11 pixels, black.
    TFont();
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    const std::u16string& Name() const { return m_Name; }
    void Set_Name(std::u16string_view Name);
    // Character height in pixels, without internal leading (a negative LOGFONT height).
    int Height() const { return m_Height; }
    void Set_Height(int Height);
    // Size in points at the screen's resolution.
    int Size() const;
    void Set_Size(int Points);
    bool Bold() const { return m_Bold; }
    bool Italic() const { return m_Italic; }
    bool Underline() const { return m_Underline; }
    void Set_Style(bool Bold, bool Italic, bool Underline);
    TColor Color() const { return m_Color; }
    void Set_Color(TColor Color);

    // Takes over every attribute of Source (not the change callback).
    void Assign(const TFont& Source);

    // The GDI font for the current attributes; a missing face is replaced by a close one.
    HFONT Handle() const;
    // The face really used for Name() on this machine.
    std::u16string Resolved_Name() const;

    // Called after every change, so that the owning control can re-apply the font.
    void Set_On_Change(std::function<void()> On_Change) { m_On_Change = std::move(On_Change); }

  private:
    void Changed();

    std::u16string m_Name;
    int m_Height;
    bool m_Bold = false;
    bool m_Italic = false;
    bool m_Underline = false;
    TColor m_Color = clBlack;
    mutable winui::Font_Handle m_Handle;
    std::function<void()> m_On_Change;
};

namespace winui {
// Face to ask GDI for: Name when installed, else the first installed of its close relatives.
std::u16string Installed_Face(const std::u16string& Name);
// Pixels per logical inch of the screen (96 under Wine's default settings).
int Screen_Dpi();
} // namespace winui
