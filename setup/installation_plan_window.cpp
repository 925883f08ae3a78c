/*
 * Fills the main form from Update_Package and stacks memo and buttons to suit the plan's length,
 * so Form1 must exist and the package must be read first.
 */
#include "setup/installation_plan.h"

#include "package/update_package.h"
#include "setup/main_form.h"
#include "tools/texts/language_text.h"

#include <algorithm>

namespace {
constexpr int Memo_Line_Height = 13;
constexpr int Memo_Frame_Height = 11;
constexpr int Gap = 5;
} // namespace

void Show_Package_Texts() {
    Form1->Label3->Set_Caption(Language_Text(Update_Package.Welcome_Text));
    Center_Label(*Form1->Label3);
    Build_Plan_Text();
}

void Build_Plan_Text() {
    std::u16string plan = Plan_Text();
    // Each line break counts once, by its carriage return: 9 breaks give 10 lines and a memo
    // height of 10 * 13 + 11 = 141.
    int lines = 1 + static_cast<int>(std::count(plan.begin(), plan.end(), u'\r'));
    TMemo& memo = *Form1->Memo1;
    memo.Set_Height(lines * Memo_Line_Height + Memo_Frame_Height);
    memo.Set_Text(plan);
    Form1->Button2->Set_Top(memo.Top() + memo.Height() + Gap);
    Form1->Button3->Set_Top(Form1->Button2->Top() + Form1->Button2->Height() + Gap);
    int frame = Form1->Height() - Form1->ClientHeight();
    Form1->Set_Height(Form1->Button3->Top() + Form1->Button3->Height() + frame + Gap);
}
