// The drawing surface of a form, used here for measuring texts in a font of its own.
#pragma once

#include "winui/font.h"

#include <string_view>

class TCanvas {
  public:
    TCanvas() = default;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TFont& Font() { return m_Font; }
    // Width in pixels of Text drawn in the canvas font ("&" is a character like any other).
    int Text_Width(std::u16string_view Text) const;
    int Text_Height(std::u16string_view Text) const;

  private:
    SIZE Text_Extent(std::u16string_view Text) const;
    TFont m_Font;
};
