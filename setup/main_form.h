// The main window of the installer: title, language box, plan memo and the two buttons.
#pragma once

#include "winui/winui.h"

class TForm1 : public TForm {
  public:
    // Makes the window with every control at its design place (window class "TForm1").
    TForm1();

    TLabel* Label1;
    TLabel* Label2;
    TLabel* Label3;
    TComboBox* ComboBox1;
    TButton* Button2;
    TButton* Button3;
    TMemo* Memo1;
    TOpenDialog* OpenDialog1;

    void FormActivate();
    void ComboBox1Change();
    // "Start Installation"; its body belongs to the installation.
    void Button2Click();
    void Button3Click();
};

extern TForm1* Form1;

// Cleared at the first activation: the package is read only once per run.
extern bool First_Activation;

// Background of the window once a package header has been read: RGB(160, 224, 255).
inline constexpr TColor Package_Color = 0xFFE0A0;

// Places Label horizontally in the middle of Form1's client area (left edge may be negative).
void Center_Label(TLabel& Label);
