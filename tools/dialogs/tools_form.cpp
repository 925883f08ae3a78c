/*
 * Builds dialog forms and fills them with controls. The TForm_Tools constructor lays out its whole
 * form with fixed bounds, while the free functions assemble a plain TForm at run time. Such a form
 * comes from Create_Dialog_Form and then goes as Owner to the Add functions. Add_Ok_Cancel_Buttons
 * measures the client area when it is called, so the form must have its final size by then.
 */
#include "tools/dialogs/tools_form.h"

#include "tools/texts/set_tools_font.h"
#include "tools/texts/standard_texts.h"

TForm_Tools* Form_Tools = nullptr;

namespace {
constexpr uint8_t Standard_Kind = 0;
constexpr uint8_t Fixed_Kind = 1;

void Dress_Designed_Control(TControl& Control) {
    Control.Font().Set_Name(u"System");
    Control.Font().Set_Height(11);
    Control.Font().Set_Style(true, false, false);
    Control.Font().Set_Color(clBlack);
}
} // namespace

TForm_Tools::TForm_Tools() : TForm(u"TForm_Tools") {
    Set_BorderStyle(bsSingle);
    Set_System_Menu(false);
    Set_Color(clBtnFace);
    Font().Set_Name(u"System");
    Font().Set_Height(11);
    Font().Set_Style(true, false, false);
    Set_Left(59);
    Set_Top(19);
    Set_ClientWidth(207);
    Set_ClientHeight(75);

    Label1 = Add<TLabel>();
    Label1->Set_Bounds(8, 12, 44, 16);
    Label1->Set_Caption(u"Label1");
    Edit1 = Add<TEdit>();
    Edit1->Set_Bounds(72, 12, 121, 24);
    Edit1->Set_Text(u"EDIT1");
    But_Ok = Add<TButton>();
    But_Ok->Set_Bounds(24, 44, 81, 25);
    But_Ok->Set_Caption(u"&Ok");
    But_Ok->Set_Default(true);
    But_Ok->Set_ModalResult(mrOk);
    But_Abbruch = Add<TButton>();
    But_Abbruch->Set_Bounds(112, 44, 81, 25);
    But_Abbruch->Set_Caption(u"Abbruch");
    But_Abbruch->Set_Cancel(true);
    But_Abbruch->Set_ModalResult(mrCancel);
    But_Abbruch->OnClick = [this] { But_AbbruchClick(); };
    // The list box spans 48 to 193 across and 20 to 53 down, which overlaps Edit1 and both
    // buttons. Making it visible therefore needs a new layout as well.
    ListBox1 = Add<TListBox>();
    ListBox1->Set_Bounds(48, 20, 145, 33);
    ListBox1->Set_Visible(false);
    ListBox1->OnDblClick = [this] { ListBox1DblClick(); };
    Edit2 = Add<TEdit>();
    Edit2->Set_Bounds(73, 40, 121, 24);
    Edit2->Set_Text(u"EDIT2");
    Edit2->Set_Visible(false);
    Label2 = Add<TLabel>();
    Label2->Set_Bounds(8, 40, 44, 16);
    Label2->Set_Caption(u"Label2");
    Label2->Set_Visible(false);
    // The casts give the braced list one element type; without them the loop could not deduce it
    // from the different control classes.
    for (TControl* Control :
         {static_cast<TControl*>(Label1), static_cast<TControl*>(Edit1), static_cast<TControl*>(But_Ok),
          static_cast<TControl*>(But_Abbruch), static_cast<TControl*>(ListBox1),
          static_cast<TControl*>(Edit2), static_cast<TControl*>(Label2)})
        Dress_Designed_Control(*Control);
    Edit1->Set_Color(clWhite);
    Edit2->Set_Color(clWhite);
    ListBox1->Font().Set_Color(clBlack);
    FormCreate();
}

void TForm_Tools::FormCreate() {
    Status = _Kein_Dialog;
}

// The dialogs that use these handlers are dormant in the installer; they end the modal run.
void TForm_Tools::But_AbbruchClick() {
    // Setting the status is enough here because the button carries its own modal result, mrCancel.
    // The list box has none, so ListBox1DblClick sets mrOk itself.
    Status = _ButtonPressed;
}

void TForm_Tools::ListBox1DblClick() {
    Status = _ButtonPressed;
    Set_ModalResult(mrOk);
}

// Only the first mark goes, so "A && B" becomes "A & B". A mark at the very end is fine, since
// substr accepts a start equal to the length.
std::u16string Drop_First_Ampersand(const std::u16string& Caption) {
    const auto Mark = Caption.find(u'&');
    if (Mark == std::u16string::npos) return Caption;
    return Caption.substr(0, Mark) + Caption.substr(Mark + 1, 500);
}

void Create_Dialog_Form(int Left, int Top, int Width, int Height, const std::u16string& Caption,
                        std::unique_ptr<TForm>& Form) {
    const std::u16string Shown_Caption = Drop_First_Ampersand(Caption);
    Form = std::make_unique<TForm>();
    Form->Set_Width(Width);
    Form->Set_Height(Height);
    Form->Set_Caption(Shown_Caption);
    Form->Set_BorderStyle(bsDialog);
    // The frame is the outer size less the client size, measured once the border style is set
    // because the style decides its thickness. Fit_Form_Borders adds its own allowance to the one
    // made here: a frame 39 high and 16 wide adds 11 and then 12 to the height, 8 and then 8 to
    // the width.
    const int Frame_Height = Form->Height() - Form->ClientHeight();
    Form->Set_Left(Left);
    Form->Set_Top(Top);
    if (Frame_Height > 28) Form->Set_Height(Form->Height() + Frame_Height - 28);
    const int Frame_Width = Form->Width() - Form->ClientWidth();
    if (Frame_Width > 8) Form->Set_Width(Form->Width() + Frame_Width - 8);
    Fit_Form_Borders(*Form);
}

// The form never shrinks, and a frame within both limits leaves it alone. A repeated call enlarges
// it again, because growing the form does not make its frame thinner.
void Fit_Form_Borders(TForm& Form) {
    const int Frame_Height = Form.Height() - Form.ClientHeight();
    if (Frame_Height > 27) Form.Set_Height(Form.Height() + Frame_Height - 27);
    const int Frame_Width = Form.Width() - Form.ClientWidth();
    if (Frame_Width > 8) Form.Set_Width(Form.Width() + Frame_Width - 8);
}

void Add_Label(int Left, int Top, const std::u16string& Text, TForm& Owner, TLabel*& Label) {
    Label = Owner.Add<TLabel>();
    Label->Set_Bounds(Left, Top, Label->Width(), 20);
    Label->Set_Caption(Text);
    Label->Font().Set_Color(clBlack);
    Set_Tools_Font(Standard_Kind, Label->Font());
}

void Add_Edit(int Left, int Top, int Width, const std::u16string& Text, TForm& Owner, TEdit*& Edit) {
    Edit = Owner.Add<TEdit>();
    Edit->Set_Bounds(Left, Top, Width, Edit->Height());
    // Only the end is trimmed, so leading blanks stay in the field.
    Edit->Set_Text(Trim_Trailing(Text));
    Edit->Font().Set_Color(clBlack);
    Set_Tools_Font(Fixed_Kind, Edit->Font());
    Edit->Set_Color(clWhite);
}

void Add_Button(int Left, int Top, int Width, int Height, const std::u16string& Caption, TForm& Owner,
                TButton*& Button) {
    Button = Owner.Add<TButton>();
    Button->Set_Caption(Caption);
    Button->Set_Bounds(Left, Top, Width, Height);
    Button->Font().Set_Color(clBlack);
    Set_Tools_Font(Standard_Kind, Button->Font());
}

void Add_Bevel(int Left, int Top, int Width, int Height, TForm& Owner, TBevel*& Bevel) {
    Bevel = Owner.Add<TBevel>();
    Bevel->Set_Bounds(Left, Top, Width, Height);
}

void Add_Ok_Cancel_Buttons(TForm& Owner) {
    int Button_Width = 100;
    const int Width_Limit = 240;
    const int Button_Height = 25;
    const int Bottom_Offset = 30;
    // Narrow forms share their width between the buttons: an outer width of 200 gives (200 - 23) /
    // 2 = 88 pixels each.
    if (Owner.Width() < Width_Limit) Button_Width = (Owner.Width() - 23) / 2;
    const int Top = Owner.ClientHeight() - Bottom_Offset;

    TButton* Ok = Owner.Add<TButton>(mrOk);
    Ok->Set_Caption(Standard_Text(2));
    Ok->Set_ModalResult(mrOk);
    Ok->Set_Default(true);
    // Counted from the right edge, the 8 here and the 4 for Cancel leave 4 pixels between the
    // buttons and 4 beside Cancel.
    Ok->Set_Bounds(Owner.ClientWidth() - 2 * Button_Width - 8, Top, Button_Width, Button_Height);
    Ok->Font().Set_Color(clBlack);
    Set_Tools_Font(Standard_Kind, Ok->Font());

    TButton* Cancel = Owner.Add<TButton>(mrCancel);
    Cancel->Set_Caption(Standard_Text(3));
    Cancel->Set_ModalResult(mrCancel);
    Cancel->Set_Cancel(true);
    Cancel->Set_Bounds(Owner.ClientWidth() - Button_Width - 4, Top, Button_Width, Button_Height);
    Cancel->Font().Set_Color(clBlack);
    Set_Tools_Font(Standard_Kind, Cancel->Font());
}

std::u16string Trim_Trailing(std::u16string_view Text) {
    size_t Length = Text.size();
    // The length is tested first, so a text of nothing but blanks ends as an empty string without
    // reading before its start.
    while (Length > 0 && Text[Length - 1] <= u' ')
        --Length;
    return std::u16string(Text.substr(0, Length));
}
