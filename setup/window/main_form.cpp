/*
 * Builds the main window and ties its events to functions supplied from outside. The first
 * activation runs Package_Reader and either keeps the window open or closes it with a matching
 * exit code; the reader must be set by then, as it is not tried again. Changing the language or
 * showing new package texts fetches the plan from Plan_Source and fits memo, buttons and window to
 * its line count. The chosen language is shared through the global Current_Language.
 */
#include "setup/window/main_form.h"

#include "setup/window/main_window_ids.h"
#include "tools/texts/language_text.h"

#include <algorithm>

// Set by the TForm1 constructor and used by Center_Label, which therefore needs a form to exist.
TForm1* Form1 = nullptr;
bool First_Activation = true;

namespace {
void Set_Font(TFont& Font, const char16_t* Face, int Height, bool Bold, TColor Color) {
    Font.Set_Name(Face);
    Font.Set_Height(Height);
    Font.Set_Style(Bold, false, false);
    Font.Set_Color(Color);
}

// Pixels for one line of the memo's font and for its frame: three lines need 3 * 13 + 11 = 50.
constexpr int Memo_Line_Height = 13;
constexpr int Memo_Frame_Height = 11;
constexpr int Gap = 5;
} // namespace

TForm1::TForm1() : TForm(u"TForm1") {
    Form1 = this;
    Set_Caption(u"Parvel Setup Version 2.1");
    Set_Icon(LoadIconW(nullptr, IDI_APPLICATION));
    Set_Left(42);
    Set_Top(30);
    Set_ClientWidth(766);
    Set_ClientHeight(555);
    Set_Color(clBtnFace);
    Set_Font(Font(), u"MS Sans Serif", 11, false, clBlack);

    // Labels first, then the controls in their tab order (creation order is the tab order).
    Label1 = Add<TLabel>(Label1_Id);
    Label1->Set_Bounds(88, 24, 16, 55);
    Set_Font(Label1->Font(), u"Times New Roman", 48, true, clNavy);
    Label1->Set_Caption(u"-");

    Label2 = Add<TLabel>(Label2_Id);
    Label2->Set_Bounds(136, 96, 141, 16);
    Set_Font(Label2->Font(), u"MS Sans Serif", 13, true, clBlack);
    Label2->Set_Caption(u"Language / Sprache");

    Label3 = Add<TLabel>(Label3_Id);
    Label3->Set_Bounds(184, 136, 5, 19);
    Set_Font(Label3->Font(), u"Arial", 16, true, clMaroon);
    Label3->Set_Caption(u"-");

    ComboBox1 = Add<TComboBox>(ComboBox1_Id);
    ComboBox1->Set_Bounds(296, 96, 145, 24);
    Set_Font(ComboBox1->Font(), u"System", 11, true, clBlack);
    ComboBox1->Add_Item(u"English");
    ComboBox1->Add_Item(u"Deutsch");
    // The handlers capture this, so the form must stay at its address as long as its controls can
    // raise events.
    ComboBox1->OnChange = [this] { ComboBox1Change(); };

    Button2 = Add<TButton>(Button2_Id);
    Button2->Set_Bounds(264, 464, 225, 41);
    Set_Font(Button2->Font(), u"Arial", 16, true, clBlack);
    Button2->Set_Caption(u"Start Installation");
    Button2->OnClick = [this] { Button2Click(); };

    Button3 = Add<TButton>(Button3_Id);
    Button3->Set_Bounds(304, 512, 145, 33);
    Set_Font(Button3->Font(), u"Arial", 13, true, clBlack);
    Button3->Set_Caption(u"Exit / Abbruch");
    Button3->OnClick = [this] { Button3Click(); };

    Memo1 = Add<TMemo>(Memo1_Id);
    Memo1->Set_Bounds(8, 160, 745, 289);
    Set_Font(Memo1->Font(), u"MS Sans Serif", 11, true, clBlack);
    Memo1->Set_Color(clAqua);
    Memo1->Set_Text(u"-");
    Memo1->Set_Read_Only(true);
    Memo1->Set_Enabled(false);

    OpenDialog1 = Add_Component<TOpenDialog>();

    OnActivate = [this] { FormActivate(); };
}

void TForm1::FormActivate() {
    if (!First_Activation) return;
    // Cleared before the reader runs: a dialog it opens can activate the form again on closing,
    // which would start a second reading.
    First_Activation = false;
    // Without a reader the package counts as read and the window simply stays open.
    TRead_Outcome outcome = Package_Reader ? Package_Reader() : TRead_Outcome::Read;
    if (outcome == TRead_Outcome::Read) {
        Restore();
        return;
    }
    Exit_Code = outcome == TRead_Outcome::Cancelled     ? Exit_Cancelled
                : outcome == TRead_Outcome::Not_Trusted ? Exit_Not_Trusted
                                                        : Exit_Not_Read;
    Close();
}

void TForm1::ComboBox1Change() {
    // Only index 1 is German; index 0 and a box without a selection both give English.
    Current_Language = ComboBox1->ItemIndex() == 1 ? u'D' : u'E';
    Build_Plan_Text();
}

void TForm1::Button2Click() {
    Current_Language = ComboBox1->ItemIndex() == 1 ? u'D' : u'E';
    if (Start_Installation) Start_Installation();
}

void TForm1::Show_Package_Texts(const std::u16string& Welcome_Text) {
    Label3->Set_Caption(Language_Text(Welcome_Text));
    Center_Label(*Label3);
    Build_Plan_Text();
}

void TForm1::Build_Plan_Text() {
    std::u16string plan = Plan_Source ? Plan_Source() : u"-";
    // Counts carriage returns, so two breaks make three lines, and an empty plan still gets one.
    int lines = 1 + static_cast<int>(std::count(plan.begin(), plan.end(), u'\r'));
    Memo1->Set_Height(lines * Memo_Line_Height + Memo_Frame_Height);
    Memo1->Set_Text(plan);
    Button2->Set_Top(Memo1->Top() + Memo1->Height() + Gap);
    Button3->Set_Top(Button2->Top() + Button2->Height() + Gap);
    // Title bar and borders, which Set_Height includes but the controls' positions do not. With
    // three lines and the memo at 160, Button2 goes to 215 and Button3 to 261, ending at 294; the
    // client area becomes 299 high.
    int frame = Height() - ClientHeight();
    Set_Height(Button3->Top() + Button3->Height() + frame + Gap);
}

void TForm1::Button3Click() {
    Close();
}

// Call it after the caption is set, since it works from the label's width. A client width of 766
// and a label of 801 give -35 / 2 = -17, cutting both ends about equally.
void Center_Label(TLabel& Label) {
    RECT client{};
    GetClientRect(Form1->Handle(), &client);
    // Integer division truncates toward zero, as the design asks.
    Label.Set_Left((client.right - client.left - Label.Width()) / 2);
}
