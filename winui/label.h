// A static text that sizes itself to its caption; "&" marks the access key, "&&" shows one "&".
#pragma once

#include "winui/control.h"

#include <string>

class TLabel : public TControl {
  public:
    explicit TLabel(TControl_Owner& Owner, int Id = -1);
    std::u16string Caption() const;
    void Set_Caption(const std::u16string& Caption);

    HBRUSH Handle_Color_Message(HDC Dc) override;

  protected:
    void Font_Changed() override;

  private:
    void Auto_Size();
};
