/*
 * Measures text on a temporary memory device context with the canvas font selected, so that no
 * window is needed.
 */
#include "winui/canvas.h"

SIZE TCanvas::Text_Extent(std::u16string_view Text) const {
    SIZE Extent{};
    winui::Memory_Dc Dc(CreateCompatibleDC(nullptr));
    winui::Selected_Object Font(Dc.Get(), m_Font.Handle());
    // The length is passed along, so Text need not end in a null.
    GetTextExtentPoint32W(Dc.Get(), winui::Wide_Data(Text), static_cast<int>(Text.size()), &Extent);
    return Extent;
}

int TCanvas::Text_Width(std::u16string_view Text) const {
    return Text_Extent(Text).cx;
}

int TCanvas::Text_Height(std::u16string_view Text) const {
    return Text_Extent(Text).cy;
}
