// One-line edit field and multi-line memo, both real EDIT windows.
#pragma once

#include "winui/control.h"

#include <string>

class TEdit : public TControl {
  public:
    // Height follows from the font, as with automatic sizing.
    explicit TEdit(TControl_Owner& Owner, int Id = -1);
    std::u16string Text() const;
    void Set_Text(const std::u16string& Text);
    // At most Length characters can be typed; 0 means no maximum.
    void Set_MaxLength(int Length);
    // Typed letters appear in capitals.
    void Set_Upper_Case(bool Upper_Case);
    void Set_Color(TColor Color) { Set_Background(Color); }

  protected:
    void Font_Changed() override;
};

class TMemo : public TControl {
  public:
    explicit TMemo(TControl_Owner& Owner, int Id = -1);
    std::u16string Text() const;
    // Lines separated by CR LF.
    void Set_Text(const std::u16string& Text);
    void Set_Read_Only(bool Read_Only);
    void Set_Color(TColor Color) { Set_Background(Color); }

  private:
    static LRESULT CALLBACK Memo_Procedure(HWND Window, UINT Message, WPARAM W, LPARAM L) noexcept;
    void Paint_Disabled();
};
