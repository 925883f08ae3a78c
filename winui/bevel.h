// A sunken frame painted by the form (no window of its own, so it never covers other controls).
#pragma once

#include "winui/control.h"

class TBevel : public TControl {
  public:
    explicit TBevel(TControl_Owner& Owner);
    void Paint(HDC Dc) override;
};
