// Controls on real windows: self-sizing labels with access keys, edit limits and capitals, the
// memo, the drop-down list, the sunken bevel, fonts and their fallbacks, text measuring.
#include "gui_test_support.h"
#include "winui/handles.h"
#include "winui/winui.h"

#include <gtest/gtest.h>

namespace {

// Measures Text as DrawText lays it out in Window with Font, so the tests have a figure that does
// not come from the control. DT_CALCRECT draws nothing and only grows the empty rectangle from
// 0,0, so right and bottom are the width and height.
SIZE Drawn_Size(HWND Window, HFONT Font, const std::u16string& Text) {
    const winui::Window_Dc Owned_Dc(Window);
    const HDC Dc = Owned_Dc.Get();
    const winui::Selected_Object Selected(Dc, Font);
    RECT Area{0, 0, 0, 0};
    // DT_NOPREFIX counts each & as an ordinary character, so callers pass the text as shown: "Ok"
    // for the caption "&Ok".
    DrawTextW(Dc, winui::Wide(Text), -1, &Area, DT_CALCRECT | DT_EXPANDTABS | DT_NOPREFIX);
    return {Area.right, Area.bottom};
}

// Asks GDI which face it really selected for Font. This can differ from the name the font was made
// with, because the font mapper substitutes a missing face.
std::u16string Face_Of(HFONT Font) {
    const winui::Window_Dc Owned_Dc(nullptr);
    const HDC Dc = Owned_Dc.Get();
    const winui::Selected_Object Selected(Dc, Font);
    wchar_t Face[LF_FACESIZE] = {};
    GetTextFaceW(Dc, LF_FACESIZE, Face);
    return reinterpret_cast<const char16_t*>(Face);
}

TEST(Label, SizesItselfToItsTextWithTheAccessKeyMarkNotCounted) {
    TForm Form;
    auto* Label = Form.Add<TLabel>();
    // A width of 5 is too narrow for the captions with letters, so the widths found below must
    // come from the label resizing itself.
    Label->Set_Bounds(10, 10, 5, 20);
    struct Case {
        std::u16string Caption;
        std::u16string Shown; // the text the label shows
    };
    // A single & only marks the access key, && shows as one &, and the empty caption is measured
    // as one blank, which keeps the height above zero.
    const Case Cases[] = {{u"&Ok", u"Ok"}, {u"A&&B", u"A&B"}, {u"Plain text", u"Plain text"}, {u"", u" "}};
    for (const auto& Test_Case : Cases) {
        Label->Set_Caption(Test_Case.Caption);
        const SIZE Expected = Drawn_Size(Label->Handle(), Label->Font().Handle(), Test_Case.Shown);
        EXPECT_EQ(Label->Width(), Expected.cx);
        EXPECT_EQ(Label->Height(), Expected.cy);
        EXPECT_GT(Label->Height(), 0);
    }
    // With SS_NOPREFIX set, the static control would show the & literally instead of underlining
    // the access key.
    EXPECT_FALSE(GetWindowLongPtrW(Label->Handle(), GWL_STYLE) & SS_NOPREFIX);

    Label->Set_Caption(u"Grows with its font");
    const int Small = Label->Width();
    // Neither caption nor bounds are touched here, so a font change alone has to resize the label,
    // growing it from a fixed top left corner.
    Label->Font().Set_Height(30);
    EXPECT_GT(Label->Width(), Small);
    EXPECT_EQ(Label->Left(), 10);
    EXPECT_EQ(Label->Top(), 10);
}

TEST(Edit, LimitsTheLengthTypedAndTurnsLettersIntoCapitals) {
    TForm Form;
    auto* Edit = Form.Add<TEdit>();
    Edit->Set_Text(u"");
    Edit->Set_MaxLength(3);
    // WM_CHAR sent straight to the control acts as typing, without needing the keyboard focus. The
    // limit of 3 drops "d" and "e".
    for (char16_t Ch : std::u16string(u"abcde"))
        SendMessageW(Edit->Handle(), WM_CHAR, Ch, 1);
    EXPECT_EQ(Edit->Text(), u"abc");

    // The limit binds typing only; text set by the program may be longer and is not cut.
    Edit->Set_Text(u"longer than three");
    EXPECT_EQ(Edit->Text(), u"longer than three");

    Edit->Set_Text(u"");
    // A maximum of 0 lifts the limit. Had the earlier 3 stayed in force, the "z" below would be
    // lost.
    Edit->Set_MaxLength(0);
    Edit->Set_Upper_Case(true);
    for (char16_t Ch : std::u16string(u"xy1z"))
        SendMessageW(Edit->Handle(), WM_CHAR, Ch, 1);
    EXPECT_EQ(Edit->Text(), u"XY1Z");
    EXPECT_GE(SendMessageW(Edit->Handle(), EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
}

TEST(Edit, HeightFollowsTheFont) {
    TForm Form;
    auto* Edit = Form.Add<TEdit>();
    Edit->Font().Set_Height(20);
    const winui::Window_Dc Owned_Dc(nullptr);
    const HDC Dc = Owned_Dc.Get();
    // GetTextMetrics describes whatever font is selected in the device context, so the edit's font
    // has to go in first and stay selected until the metrics are read.
    const winui::Selected_Object Selected(Dc, Edit->Font().Handle());
    TEXTMETRICW Metrics{};
    GetTextMetricsW(Dc, &Metrics);
    EXPECT_EQ(Edit->Height(), Metrics.tmHeight + 8);
}

TEST(Memo, HoldsLinesAndCanBeReadOnlyAndDisabled) {
    TForm Form;
    auto* Memo = Form.Add<TMemo>();
    Memo->Set_Text(u"one\r\ntwo");
    Memo->Set_Read_Only(true);
    Memo->Set_Enabled(false);
    EXPECT_EQ(Memo->Text(), u"one\r\ntwo");
    // Two lines show that the CR LF pair really broke the text; a single-line edit control would
    // report 1.
    EXPECT_EQ(SendMessageW(Memo->Handle(), EM_GETLINECOUNT, 0, 0), 2);
    EXPECT_TRUE(GetWindowLongPtrW(Memo->Handle(), GWL_STYLE) & ES_READONLY);
    EXPECT_FALSE(IsWindowEnabled(Memo->Handle()));
}

// Windows normally greys the text of a disabled edit control. The test therefore counts pixels of
// the memo's own two colours after it has been painted disabled.
TEST(Memo, DisabledMemoStillShowsItsTextInItsOwnColour) {
    TForm Form;
    Form.Set_Bounds(300, 300, 200, 120);
    auto* Memo = Form.Add<TMemo>();
    Memo->Set_Bounds(5, 5, 150, 60);
    Memo->Font().Set_Height(20);
    Memo->Font().Set_Color(clBlack);
    Memo->Set_Color(clAqua);
    Memo->Set_Text(u"MMMM\r\nMMMM");
    Memo->Set_Enabled(false);
    Form.Show();
    // An empty update region means the pending paint is done. Reading pixels earlier would count a
    // window not yet drawn, hence the assertion that stops the test.
    ASSERT_TRUE(gui_test::Pump_Until([&] { return !GetUpdateRect(Memo->Handle(), nullptr, FALSE); }));
    const winui::Window_Dc Owned_Dc(Memo->Handle());
    const HDC Dc = Owned_Dc.Get();
    int Black = 0, Aqua = 0;
    // The scanned 140 by 50 pixels stay within the memo's 150 by 60.
    for (int Y = 0; Y < 50; ++Y)
        for (int X = 0; X < 140; ++X) {
            const COLORREF Pixel = GetPixel(Dc, X, Y);
            // Each comparison adds 0 or 1. Only exact colours count, so smoothed letter edges fall
            // to neither, and the checks below use lower bounds instead of exact numbers.
            Black += Pixel == clBlack;
            Aqua += Pixel == clAqua;
        }
    EXPECT_GT(Black, 50);
    EXPECT_GT(Aqua, 1000);
}

TEST(ComboBox, SelectionByTheOperatorCallsOnChangeButTheProgramsDoesNot) {
    TForm Form;
    auto* Combo = Form.Add<TComboBox>(104);
    Combo->Add_Item(u"English");
    Combo->Add_Item(u"Deutsch");
    int Changes = 0;
    Combo->OnChange = [&] { ++Changes; };
    EXPECT_EQ(Combo->ItemIndex(), -1);
    // Selecting from code makes a Windows combo box send no CBN_SELCHANGE, so the counter must
    // still be 0.
    Combo->Set_ItemIndex(1);
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(Combo->Text(), u"Deutsch");
    // Imitates the notice the list sends its parent when the operator picks an entry: control ID
    // in the low word, code in the high word, the list's window in LPARAM.
    SendMessageW(Form.Handle(), WM_COMMAND, MAKEWPARAM(104, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(Combo->Handle()));
    EXPECT_EQ(Changes, 1);
    EXPECT_TRUE(GetWindowLongPtrW(Combo->Handle(), GWL_STYLE) & CBS_DROPDOWNLIST);
}

TEST(Bevel, DrawsASunkenFrameAndCoversNoOtherControl) {
    TForm Form;
    Form.Set_Bounds(200, 200, 200, 120);
    Form.Set_BorderStyle(bsDialog);
    auto* Edit = Form.Add<TEdit>();
    Edit->Set_Bounds(20, 20, 100, Edit->Height());
    auto* Bevel = Form.Add<TBevel>();
    Bevel->Set_Bounds(5, 5, 150, 60);
    Form.Show();
    ASSERT_TRUE(gui_test::Pump_Until([&] { return !GetUpdateRect(Form.Handle(), nullptr, FALSE); }));
    const winui::Window_Dc Owned_Dc(Form.Handle());
    const HDC Dc = Owned_Dc.Get();
    const COLORREF Top_Left = GetPixel(Dc, 5, 5);
    // The frame's last pixel is at start plus size less one: 5 + 150 - 1 = 154 and 5 + 60 - 1 =
    // 64.
    const COLORREF Bottom_Right = GetPixel(Dc, 154, 64);
    // This point is inside the frame and left of the edit, which starts at x 20, so it shows the
    // bare form face.
    const COLORREF Inside = GetPixel(Dc, 10, 50);
    EXPECT_EQ(Top_Left, GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(Bottom_Right, GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(Inside, GetSysColor(COLOR_BTNFACE));
    // The bevel has no window of its own. The hit test at 30,25 therefore finds the edit, although
    // the bevel was added later and surrounds it.
    EXPECT_EQ(Bevel->Handle(), nullptr);
    EXPECT_EQ(ChildWindowFromPoint(Form.Handle(), POINT{30, 25}), Edit->Handle());
}

TEST(Font, HeightIsTheCharacterHeightAndSizeIsInPoints) {
    TFont Font;
    EXPECT_EQ(Font.Name(), u"MS Sans Serif");
    EXPECT_EQ(Font.Height(), 11);
    Font.Set_Name(u"Arial");
    // A height of 40 means the characters without the internal leading, so the cell height in
    // tmHeight is larger by that leading.
    Font.Set_Height(40);
    const winui::Window_Dc Owned_Dc(nullptr);
    const HDC Dc = Owned_Dc.Get();
    const winui::Selected_Object Selected(Dc, Font.Handle());
    TEXTMETRICW Metrics{};
    GetTextMetricsW(Dc, &Metrics);
    // Scalable faces may round the leading by a pixel.
    EXPECT_NEAR(Metrics.tmHeight - Metrics.tmInternalLeading, 40, 1);

    Font.Set_Size(10);
    // A point is 1/72 inch. At 96 dpi, size 10 gives 10 * 96 / 72, rounded to 13 pixels, and 13 *
    // 72 / 96 rounds back to 10.
    EXPECT_EQ(Font.Height(), MulDiv(10, winui::Screen_Dpi(), 72));
    EXPECT_EQ(Font.Size(), MulDiv(Font.Height(), 72, winui::Screen_Dpi()));
    Font.Set_Style(true, true, false);
    Font.Set_Color(clMaroon);
    TFont Copy;
    Copy.Assign(Font);
    EXPECT_EQ(Copy.Name(), u"Arial");
    EXPECT_TRUE(Copy.Bold());
    EXPECT_TRUE(Copy.Italic());
    EXPECT_FALSE(Copy.Underline());
    EXPECT_EQ(Copy.Color(), clMaroon);
}

// The faces the forms name give a real font here, themselves or a close relative.
TEST(Font, NamedFacesResolveToInstalledFaces) {
    const std::pair<std::u16string, std::vector<std::u16string>> Cases[] = {
        {u"MS Sans Serif", {u"MS Sans Serif", u"Microsoft Sans Serif", u"Tahoma"}},
        {u"System", {u"System", u"Tahoma"}},
        {u"FixedSys", {u"FixedSys", u"Fixedsys", u"Courier New", u"Liberation Mono"}},
        {u"Arial", {u"Arial", u"Liberation Sans"}},
        {u"Times New Roman", {u"Times New Roman", u"Liberation Serif"}},
    };
    for (const auto& [Named, Acceptable] : Cases) {
        TFont Font;
        Font.Set_Name(Named);
        const std::u16string Used = Face_Of(Font.Handle());
        bool Matches = false;
        // One acceptable face is enough. The comparison ignores case, as Windows does for face
        // names.
        for (const auto& Face : Acceptable)
            Matches = Matches ||
                      CompareStringOrdinal(winui::Wide(Face), -1, winui::Wide(Used), -1, TRUE) == CSTR_EQUAL;
        EXPECT_TRUE(Matches) << "face used for a font named with " << Named.size() << " characters";
    }
    // A name with no installed match comes back unchanged.
    EXPECT_EQ(winui::Installed_Face(u"No Such Face Anywhere"), u"No Such Face Anywhere");
}

TEST(Canvas, MeasuresInItsOwnFont) {
    TCanvas Canvas;
    Canvas.Font().Set_Name(u"System");
    Canvas.Font().Set_Height(13);
    const int One = Canvas.Text_Width(u"M");
    EXPECT_GT(One, 0);
    EXPECT_EQ(Canvas.Text_Width(u""), 0);
    // Comparing with three widths instead of exactly four leaves room for rounding and spacing
    // between letters.
    EXPECT_GT(Canvas.Text_Width(u"MMMM"), 3 * One);
    // Unlike a label's sizing, the canvas counts & as a visible character.
    EXPECT_GT(Canvas.Text_Width(u"&Ok"), Canvas.Text_Width(u"Ok"));
    // The canvas has already measured with the old font, so this also shows that a later font
    // change takes effect.
    Canvas.Font().Set_Height(26);
    EXPECT_GT(Canvas.Text_Width(u"M"), One);
}

} // namespace
