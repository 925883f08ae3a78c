#include "winui/bevel.h"

#include "winui/form.h"

TBevel::TBevel(TControl_Owner& Owner) : TControl(Owner) {
    m_Bounds = {0, 0, 50, 50};
}

// A lowered box: shadow on the top and left edges, highlight on the bottom and right ones.
void TBevel::Paint(HDC Dc) {
    if (!m_Visible) return;
    RECT Frame = m_Bounds;
    DrawEdge(Dc, &Frame, BDR_SUNKENOUTER, BF_RECT);
}
