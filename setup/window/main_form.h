// The main window of the installer: title, language box, plan memo and the two buttons.
#pragma once

#include "setup/operator/exit_codes.h"
#include "winui/winui.h"

#include <functional>
#include <string>

// How the reading of the package at the first activation ended.
enum class TRead_Outcome { Read, Cancelled, Failed, Not_Trusted };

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
    // "Start Installation": chooses the language and runs Start_Installation.
    void Button2Click();
    void Button3Click();

    // Shows the welcome line in Label3 and builds the plan.
    void Show_Package_Texts(const std::u16string& Welcome_Text);
    // Puts Plan_Source's plan into Memo1 and fits the memo, the buttons and the window to it.
    void Build_Plan_Text();

    // What the handlers do beyond the window itself: the installer gives its reading, plan and
    // installation, a test its own. An empty one does nothing.
    std::function<TRead_Outcome()> Package_Reader;
    std::function<std::u16string()> Plan_Source;
    std::function<void()> Start_Installation;

    // The program's exit code when the window closes; an operator who closes it has cancelled.
    TExit_Code Exit_Code = Exit_Cancelled;
};

extern TForm1* Form1;

// Cleared at the first activation: the package is read only once per run.
extern bool First_Activation;

// Background of the window once a package header has been read: RGB(160, 224, 255).
inline constexpr TColor Package_Color = 0xFFE0A0;

// Places Label horizontally in the middle of Form1's client area (left edge may be negative).
void Center_Label(TLabel& Label);
