// The font presets applied, the designed TForm_Tools and the builder's frame arithmetic, on
// real windows.
#include "gui_test_support.h"
#include "tools/dialogs/tools_form.h"
#include "tools/texts/language_text.h"
#include "tools/texts/set_tools_font.h"

#include <gtest/gtest.h>

namespace {

TEST(SetToolsFont, SetsFaceSizeAndStyleAndKeepsTheColour) {
    TFont Font;
    Font.Set_Name(u"Arial");
    Font.Set_Style(true, true, true);
    Font.Set_Color(RGB(255, 0, 0));
    Set_Tools_Font(0, Font);
    EXPECT_EQ(Font.Name(), u"System");
    EXPECT_EQ(Font.Size(), 10);
    EXPECT_FALSE(Font.Bold() || Font.Italic() || Font.Underline());
    EXPECT_EQ(Font.Color(), RGB(255, 0, 0));

    Set_Tools_Font(1, Font);
    EXPECT_EQ(Font.Name(), u"FixedSys");
    EXPECT_EQ(Font.Size(), 9);
    EXPECT_FALSE(Font.Bold() || Font.Italic() || Font.Underline());
}

TEST(Builder, TrimTrailingDropsOnlyTrailingBlanksAndControls) {
    EXPECT_EQ(Trim_Trailing(u"abc  \r\n"), u"abc");
    EXPECT_EQ(Trim_Trailing(u"  abc"), u"  abc");
    EXPECT_EQ(Trim_Trailing(u" \t\x01 "), u"");
    EXPECT_EQ(Trim_Trailing(u""), u"");
    EXPECT_EQ(Trim_Trailing(u"a\u00A0"), u"a\u00A0");
}

TEST(Builder, CaptionLosesItsFirstAmpersandAndKeeps500CharactersBehindIt) {
    EXPECT_EQ(Drop_First_Ampersand(u"&Ok"), u"Ok");
    EXPECT_EQ(Drop_First_Ampersand(u"A&&B"), u"A&B");
    EXPECT_EQ(Drop_First_Ampersand(u"Menu & more"), u"Menu  more");
    EXPECT_EQ(Drop_First_Ampersand(u"Plain"), u"Plain");
    const std::u16string Long = u"ab&" + std::u16string(600, u'x');
    EXPECT_EQ(Drop_First_Ampersand(Long), u"ab" + std::u16string(500, u'x'));

    std::unique_ptr<TForm> Form;
    Create_Dialog_Form(10, 10, 200, 100, u"&Ok", Form);
    EXPECT_EQ(Form->Caption(), u"Ok");
}

TEST(Builder, DialogFormIsEnlargedByItsFrameTwice) {
    std::unique_ptr<TForm> Form;
    Create_Dialog_Form(40, 50, 200, 100, u"Frame", Form);
    const int Frame_Height = Form->Height() - Form->ClientHeight();
    const int Frame_Width = Form->Width() - Form->ClientWidth();
    const int Expected_Height = 100 + std::max(0, Frame_Height - 28) + std::max(0, Frame_Height - 27);
    const int Expected_Width = 200 + 2 * std::max(0, Frame_Width - 8);
    EXPECT_EQ(Form->Height(), Expected_Height) << "frame height " << Frame_Height;
    EXPECT_EQ(Form->Width(), Expected_Width) << "frame width " << Frame_Width;
    EXPECT_EQ(Form->Left(), 40);
    EXPECT_EQ(Form->Top(), 50);
    EXPECT_FALSE(Form->Visible());
    EXPECT_FALSE(GetWindowLongPtrW(Form->Handle(), GWL_STYLE) &
                 (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));

    // Applied again, the frame allowance grows once more by the same rule.
    const int Before = Form->Height();
    Fit_Form_Borders(*Form);
    EXPECT_EQ(Form->Height(), Before + std::max(0, Frame_Height - 27));
}

TEST(Builder, OkAndCancelSitInTheLowerRightCorner) {
    const struct {
        int Outer_Width;
        int Button_Width;
    } Cases[] = {{200, 88}, {239, 108}, {240, 100}, {400, 100}};
    Current_Language = u'E';
    for (const auto& Test_Case : Cases) {
        SCOPED_TRACE(Test_Case.Outer_Width);
        TForm Form;
        Form.Set_BorderStyle(bsDialog);
        Form.Set_Width(Test_Case.Outer_Width);
        Form.Set_Height(150);
        Add_Ok_Cancel_Buttons(Form);
        const auto Shot = gui_test::Snapshot(Form.Handle());
        const auto* Ok = Shot.With_Id(1);
        const auto* Cancel = Shot.With_Id(2);
        ASSERT_TRUE(Ok && Cancel);
        const int Client_Width = Shot.Client.right;
        const int Client_Height = Shot.Client.bottom;
        EXPECT_EQ(Ok->Text, u"&Ok");
        EXPECT_EQ(Cancel->Text, u"&Cancel");
        EXPECT_EQ(Ok->Place.right - Ok->Place.left, Test_Case.Button_Width);
        EXPECT_EQ(Ok->Place.left, Client_Width - 2 * Test_Case.Button_Width - 8);
        EXPECT_EQ(Cancel->Place.left, Client_Width - Test_Case.Button_Width - 4);
        EXPECT_EQ(Cancel->Place.right, Client_Width - 4);
        EXPECT_EQ(Ok->Place.top, Client_Height - 30);
        EXPECT_EQ(Ok->Place.bottom, Client_Height - 5);
        EXPECT_EQ(Cancel->Place.top, Ok->Place.top);
        EXPECT_TRUE(Ok->Style & BS_DEFPUSHBUTTON);
    }
    Current_Language = u'D';
    TForm Form;
    Add_Ok_Cancel_Buttons(Form);
    EXPECT_EQ(gui_test::Snapshot(Form.Handle()).With_Id(2)->Text, u"&Abbrechen");
}

TEST(Builder, ControlsWearThePresetsInBlack) {
    TForm Form;
    Form.Font().Set_Color(clMaroon);
    TLabel* Label = nullptr;
    Add_Label(12, 14, u"Prompt", Form, Label);
    EXPECT_EQ(Label->Left(), 12);
    EXPECT_EQ(Label->Top(), 14);
    EXPECT_EQ(Label->Font().Name(), u"System");
    EXPECT_EQ(Label->Font().Color(), clBlack);
    TCanvas Canvas;
    Set_Tools_Font(0, Canvas.Font());
    EXPECT_EQ(Label->Width(), Canvas.Text_Width(u"Prompt"));

    TEdit* Edit = nullptr;
    Add_Edit(5, 6, 77, u"  abc  \r\n", Form, Edit);
    EXPECT_EQ(Edit->Text(), u"  abc");
    EXPECT_EQ(Edit->Width(), 77);
    EXPECT_EQ(Edit->Font().Name(), u"FixedSys");

    TButton* Button = nullptr;
    Add_Button(1, 2, 80, 23, u"&Go", Form, Button);
    EXPECT_EQ(Button->Caption(), u"&Go");
    EXPECT_EQ(Button->Width(), 80);
    EXPECT_EQ(Button->Height(), 23);
    EXPECT_EQ(Button->ModalResult(), mrNone);
    EXPECT_EQ(Button->Font().Name(), u"System");

    TBevel* Bevel = nullptr;
    Add_Bevel(5, 5, 100, 40, Form, Bevel);
    EXPECT_EQ(Bevel->Width(), 100);
    EXPECT_EQ(Bevel->Height(), 40);
}

TEST(FormTools, IsMadeAsDesignedAndNeverShown) {
    TForm_Tools Form;
    const auto Shot = gui_test::Snapshot(Form.Handle());
    EXPECT_EQ(Shot.Class_Name, u"TForm_Tools");
    EXPECT_EQ(Form.Left(), 59);
    EXPECT_EQ(Form.Top(), 19);
    EXPECT_EQ(Form.ClientWidth(), 207);
    EXPECT_EQ(Form.ClientHeight(), 75);
    EXPECT_EQ(Form.Status, _Kein_Dialog);
    EXPECT_FALSE(Form.Visible());
    EXPECT_FALSE(GetWindowLongPtrW(Form.Handle(), GWL_STYLE) & WS_SYSMENU);
    EXPECT_EQ(Form.Edit1->Text(), u"EDIT1");
    EXPECT_EQ(Form.But_Ok->Caption(), u"&Ok");
    EXPECT_TRUE(Form.But_Ok->Default());
    EXPECT_EQ(Form.But_Abbruch->ModalResult(), mrCancel);
    EXPECT_TRUE(Form.But_Abbruch->Cancel());
    EXPECT_EQ(Form.Edit2->Left(), 73);
    EXPECT_FALSE(Form.ListBox1->Visible());
    EXPECT_FALSE(Form.Edit2->Visible());
    EXPECT_FALSE(Form.Label2->Visible());
    EXPECT_EQ(Form.Label1->Font().Name(), u"System");
    EXPECT_TRUE(Form.Label1->Font().Bold());
    EXPECT_EQ(Form.DiaProc, nullptr);
}

} // namespace
