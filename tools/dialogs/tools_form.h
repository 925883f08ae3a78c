// The unit's designed dialog form TForm_Tools, and the builder that makes dialogs at run time.
#pragma once

#include "winui/winui.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

enum DialogStatus : uint8_t { _Kein_Dialog, _Init, _Put, _Get, _ButtonPressed, _Activate };

class TForm_Tools;
using TDialog_Procedure = void (*)(TForm_Tools& Form);

// Designed for dialogs the installer never shows; it is created at start and lives until the end.
class TForm_Tools : public TForm {
  public:
    TForm_Tools();

    TLabel* Label1;
    TEdit* Edit1;
    TButton* But_Ok;
    TButton* But_Abbruch;
    TListBox* ListBox1;
    TEdit* Edit2;
    TLabel* Label2;

    TControl* Ctrls[255] = {};
    TControl* Labls[255] = {};
    DialogStatus Status = _Kein_Dialog;
    TDialog_Procedure DiaProc = nullptr;
    uint16_t _Ctrl = 0;
    void* DataPtr = nullptr;

    void FormCreate();
    void But_AbbruchClick();
    void ListBox1DblClick();
};

extern TForm_Tools* Form_Tools;

// A new, empty dialog form (not shown), enlarged for its window frame; the caption loses its
// first "&".
void Create_Dialog_Form(int Left, int Top, int Width, int Height, const std::u16string& Caption,
                        std::unique_ptr<TForm>& Form);
// A self-sizing label in Standard_Font, black.
void Add_Label(int Left, int Top, const std::u16string& Text, TForm& Owner, TLabel*& Label);
// An edit field in Fixed_Font on white, starting with Text without its trailing blanks.
void Add_Edit(int Left, int Top, int Width, const std::u16string& Text, TForm& Owner, TEdit*& Edit);
// A push button in Standard_Font, without modal result or click handler.
void Add_Button(int Left, int Top, int Width, int Height, const std::u16string& Caption, TForm& Owner,
                TButton*& Button);
void Add_Bevel(int Left, int Top, int Width, int Height, TForm& Owner, TBevel*& Bevel);
// OK (default, mrOk, control ID 1) and Cancel (cancel, mrCancel, ID 2) in the lower right corner
// of Owner's client area as it is now.
void Add_Ok_Cancel_Buttons(TForm& Owner);
// Enlarges Form by its window frame beyond 27 pixels in height and 8 in width.
void Fit_Form_Borders(TForm& Form);
// Text without its trailing characters of code 32 or less.
std::u16string Trim_Trailing(std::u16string_view Text);
// Caption with its first "&" removed and at most 500 characters kept behind it.
std::u16string Drop_First_Ampersand(const std::u16string& Caption);
