/*
 * Builds a one-line prompt from a label, an edit field, a frame and two buttons, then runs it
 * modally. The order matters: the field stands behind the measured label, the form is sized round
 * the field, and only then is it moved to fit the screen.
 */
#include "tools/dialogs/input_dialog.h"

#include "tools/dialogs/tools_form.h"
#include "tools/texts/number_text.h"

#include <cstdlib>

bool Input_Dialog(int Left, int Top, int Field_Length, const std::u16string& Caption,
                  const std::u16string& Prompt, std::u16string& Text) {
    std::unique_ptr<TForm> Form;
    Create_Dialog_Form(Left, Top, 200, 100, Caption, Form);
    int W = 200;

    TLabel* Prompt_Label = nullptr;
    Add_Label(10, 10, Prompt, *Form, Prompt_Label);
    const int Field_Left = Prompt_Label->Width() + 18;

    int L = Field_Length;
    bool Limited = true;
    // 1010 becomes 10 without a maximum, while -10 keeps its limit and later turns on capitals.
    if (L > 1000) {
        L -= 1000;
        Limited = false;
    }
    TEdit* Field = nullptr;
    // Seven pixels per character plus 20: 10 characters give 90.
    Add_Edit(Field_Left, 10, std::abs(L) * 7 + 20, Text, *Form, Field);
    Field->Set_Id(Input_Field_Id);

    const int V = 20 + Field->Left() + Field->Width() + (Form->Width() - Form->ClientWidth());
    if (V >= 200) {
        Form->Set_Width(V);
        W = V;
    }
    Form->Set_Height(48 + Field->Top() + Field->Height() + (Form->Height() - Form->ClientHeight()));

    if (Form->Left() + Form->Width() > Screen_Width()) Form->Set_Left(Screen_Width() - Form->Width() - 10);
    if (Form->Top() + Form->Height() > Screen_Height() - 20)
        Form->Set_Top(Screen_Height() - Form->Height() - 20);

    TBevel* Frame = nullptr;
    Add_Bevel(5, 5, W - 18, Field->Top() + Field->Height(), *Form, Frame);
    if (Limited) Field->Set_MaxLength(std::abs(L));
    if (L < 0) Field->Set_Upper_Case(true);
    Add_Ok_Cancel_Buttons(*Form);

    if (Form->ShowModal() != mrOk) return false;
    Text = Trim_Text(Field->Text());
    return true;
}
