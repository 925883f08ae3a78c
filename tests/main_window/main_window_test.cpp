// The main window on a real display: every control as designed, the first activation, the
// language switch, the exit button and the centring of labels. The window is given small
// stand-ins for the reading, the plan and the installation that record their calls.
#include "gui_test_support.h"
#include "setup/main_form.h"
#include "tools/texts/language_text.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
int Read_Package_Calls = 0;
bool Read_Package_Result = true;
int Button2_Clicks = 0;
} // namespace

// What the reader shows once a header is read: title, colour, English, welcome line and plan.
TRead_Outcome Read_Package() {
    ++Read_Package_Calls;
    if (!Read_Package_Result) return TRead_Outcome::Failed;
    Form1->Label1->Set_Caption(u"RQ-SETUP");
    Center_Label(*Form1->Label1);
    Form1->ComboBox1->Set_ItemIndex(0);
    Form1->Set_Color(Package_Color);
    Current_Language = u'E';
    Form1->Show_Package_Texts(u"Welcome for the update of the program for the rq system~"
                              u"Willkommen zum Update des Programms zum Präzisionsmeßsystem");
    return TRead_Outcome::Read;
}

std::u16string Plan() {
    return Language_Text(u" 1. Creating safety copies\r\n 2. Exchanging program files\r\n"
                         u" 3. Erasing of no longer used files~"
                         u" 1. Erstellen von Sicherheitskopien\r\n 2. Austauschen der Programmdateien\r\n"
                         u" 3. Nicht mehr benötigte Dateien löschen");
}

namespace {

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Read_Package_Calls = 0;
        Read_Package_Result = true;
        Button2_Clicks = 0;
        First_Activation = true;
        Current_Language = u'D';
        Window = std::make_unique<TForm1>();
        Window->Package_Reader = Read_Package;
        Window->Plan_Source = Plan;
        Window->Start_Installation = [] { ++Button2_Clicks; };
    }
    void TearDown() override {
        Window.reset();
        // A closed main window asks the message loop to end; no loop runs here.
        MSG Message{};
        while (PeekMessageW(&Message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
    void Show_And_Activate() {
        Window->Show();
        SetActiveWindow(Window->Handle());
        ASSERT_TRUE(gui_test::Pump_Until([] { return Read_Package_Calls > 0; }));
        gui_test::Pump_Until([] { return false; }, 100);
    }
    std::unique_ptr<TForm1> Window;
};

TEST_F(MainWindowTest, WindowAndControlsAreAsDesigned) {
    const auto Shot = gui_test::Snapshot(Window->Handle());
    EXPECT_EQ(Form1, Window.get());
    EXPECT_EQ(Shot.Class_Name, u"TForm1");
    EXPECT_EQ(Shot.Caption, u"Parvel Setup Version 2.1");
    EXPECT_EQ(Shot.Place.left, 42);
    EXPECT_EQ(Shot.Place.top, 30);
    EXPECT_EQ(Shot.Client.right, 766);
    EXPECT_EQ(Shot.Client.bottom, 555);
    EXPECT_EQ(Window->Color(), clBtnFace);
    EXPECT_EQ(Window->Font().Name(), u"MS Sans Serif");
    EXPECT_EQ(Window->Font().Height(), 11);

    const struct Control {
        int Id;
        std::u16string Class_Name;
        std::u16string Text;
        int Left, Top;
        int Width, Height; // 0: sized to the text or by the font
    } Controls[] = {
        {101, u"Static", u"-", 88, 24, 0, 0},
        {102, u"Static", u"Language / Sprache", 136, 96, 0, 0},
        {103, u"Static", u"-", 184, 136, 0, 0},
        {104, u"ComboBox", u"", 296, 96, 145, 0},
        {105, u"Button", u"Start Installation", 264, 464, 225, 41},
        {106, u"Button", u"Exit / Abbruch", 304, 512, 145, 33},
        {107, u"Edit", u"-", 8, 160, 745, 289},
    };
    for (const auto& Expected : Controls) {
        SCOPED_TRACE(Expected.Id);
        const auto* Child = Shot.With_Id(Expected.Id);
        ASSERT_TRUE(Child);
        EXPECT_EQ(CompareStringOrdinal(reinterpret_cast<const wchar_t*>(Child->Class_Name.c_str()), -1,
                                       reinterpret_cast<const wchar_t*>(Expected.Class_Name.c_str()), -1,
                                       TRUE),
                  CSTR_EQUAL);
        EXPECT_EQ(Child->Text, Expected.Text);
        EXPECT_EQ(Child->Place.left, Expected.Left);
        EXPECT_EQ(Child->Place.top, Expected.Top);
        if (Expected.Width) {
            EXPECT_EQ(Child->Place.right - Child->Place.left, Expected.Width);
        }
        if (Expected.Height) {
            EXPECT_EQ(Child->Place.bottom - Child->Place.top, Expected.Height);
        }
    }

    struct Font_Look {
        TControl* Control;
        std::u16string Face;
        int Height;
        bool Bold;
        TColor Color;
    };
    const Font_Look Fonts[] = {
        {Window->Label1, u"Times New Roman", 48, true, clNavy},
        {Window->Label2, u"MS Sans Serif", 13, true, clBlack},
        {Window->Label3, u"Arial", 16, true, clMaroon},
        {Window->ComboBox1, u"System", 11, true, clBlack},
        {Window->Button2, u"Arial", 16, true, clBlack},
        {Window->Button3, u"Arial", 13, true, clBlack},
        {Window->Memo1, u"MS Sans Serif", 11, true, clBlack},
    };
    for (const auto& Look : Fonts) {
        SCOPED_TRACE(Look.Control->Id());
        EXPECT_EQ(Look.Control->Font().Name(), Look.Face);
        EXPECT_EQ(Look.Control->Font().Height(), Look.Height);
        EXPECT_EQ(Look.Control->Font().Bold(), Look.Bold);
        EXPECT_EQ(Look.Control->Font().Color(), Look.Color);
    }

    // Labels size themselves: Label1's "-" in 48-pixel type is far taller than Label2's text.
    EXPECT_GT(Window->Label1->Height(), 48);
    EXPECT_EQ(Window->Label2->Width(), [&] {
        TCanvas Canvas;
        Canvas.Font().Assign(Window->Label2->Font());
        return Canvas.Text_Width(u"Language / Sprache");
    }());

    EXPECT_EQ(Window->ComboBox1->Items_Count(), 2);
    EXPECT_EQ(Window->ComboBox1->ItemIndex(), -1);
    EXPECT_TRUE(GetWindowLongPtrW(Window->ComboBox1->Handle(), GWL_STYLE) & CBS_DROPDOWNLIST);
    EXPECT_TRUE(GetWindowLongPtrW(Window->Memo1->Handle(), GWL_STYLE) & ES_READONLY);
    EXPECT_TRUE(GetWindowLongPtrW(Window->Memo1->Handle(), GWL_STYLE) & ES_MULTILINE);
    EXPECT_FALSE(IsWindowEnabled(Window->Memo1->Handle()));

    // Tab order: the language box, "Start Installation", "Exit / Abbruch" (the memo is disabled).
    HWND Tab = GetNextDlgTabItem(Window->Handle(), nullptr, FALSE);
    EXPECT_EQ(Tab, Window->ComboBox1->Handle());
    Tab = GetNextDlgTabItem(Window->Handle(), Tab, FALSE);
    EXPECT_EQ(Tab, Window->Button2->Handle());
    Tab = GetNextDlgTabItem(Window->Handle(), Tab, FALSE);
    EXPECT_EQ(Tab, Window->Button3->Handle());
}

TEST_F(MainWindowTest, FirstActivationReadsThePackageOnceOnly) {
    Show_And_Activate();
    EXPECT_EQ(Read_Package_Calls, 1);
    EXPECT_TRUE(Window->Visible());
    EXPECT_EQ(Window->Color(), Package_Color);
    EXPECT_EQ(Package_Color, RGB(160, 224, 255));
    EXPECT_EQ(Window->ComboBox1->Text(), u"English");

    // Away to another window and back: no second reading.
    TForm Other(u"TOther_Form");
    Other.Show();
    SetActiveWindow(Other.Handle());
    SetActiveWindow(Window->Handle());
    gui_test::Pump_Until([] { return false; }, 200);
    EXPECT_EQ(Read_Package_Calls, 1);
}

TEST_F(MainWindowTest, FailedReadingClosesTheWindowAndEndsTheProgram) {
    Read_Package_Result = false;
    Show_And_Activate();
    EXPECT_FALSE(Window->Visible());
    EXPECT_EQ(Window->Exit_Code, Exit_Not_Read);
    MSG Message{};
    EXPECT_TRUE(PeekMessageW(&Message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(MainWindowTest, LanguageSwitchRebuildsThePlanButNotTheWelcomeLine) {
    Show_And_Activate();
    const std::u16string Welcome = Window->Label3->Caption();
    EXPECT_EQ(Welcome, u"Welcome for the update of the program for the rq system");
    EXPECT_EQ(Window->Memo1->Text().substr(0, 27), u" 1. Creating safety copies\r");

    // As the operator chooses: the selection, then the notification the list sends.
    const auto Choose = [&](int Index) {
        SendMessageW(Window->ComboBox1->Handle(), CB_SETCURSEL, static_cast<WPARAM>(Index), 0);
        SendMessageW(Window->Handle(), WM_COMMAND, MAKEWPARAM(104, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(Window->ComboBox1->Handle()));
    };
    Choose(1);
    EXPECT_EQ(Current_Language, u'D');
    EXPECT_EQ(Window->Memo1->Text().substr(0, 36), u" 1. Erstellen von Sicherheitskopien\r");
    EXPECT_EQ(Window->Label3->Caption(), Welcome);
    Choose(0);
    EXPECT_EQ(Current_Language, u'E');
    EXPECT_EQ(Window->Memo1->Text().substr(0, 27), u" 1. Creating safety copies\r");
}

TEST_F(MainWindowTest, ButtonsRunTheirHandlers) {
    Show_And_Activate();
    SendMessageW(Window->Button2->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(Button2_Clicks, 1);
    SendMessageW(Window->Button3->Handle(), BM_CLICK, 0, 0);
    EXPECT_FALSE(Window->Visible());
    EXPECT_EQ(Window->Exit_Code, Exit_Cancelled);
    MSG Message{};
    EXPECT_TRUE(PeekMessageW(&Message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(MainWindowTest, CenterLabelUsesTheClientWidthAndMayGoNegative) {
    const struct { std::u16string Caption; } Cases[] = {{u"RQ-SETUP"}, {u"X"}, {std::u16string(40, u'W')}};
    for (const auto& Test_Case : Cases) {
        Window->Label1->Set_Caption(Test_Case.Caption);
        Center_Label(*Window->Label1);
        const int Width = Window->Label1->Width();
        EXPECT_EQ(Window->Label1->Left(), (766 - Width) / 2);
    }
    EXPECT_LT(Window->Label1->Left(), 0) << "a title wider than the window";
    EXPECT_EQ(Window->Label1->Left(), (766 - Window->Label1->Width()) / 2) << "truncated toward zero";
}

TEST_F(MainWindowTest, Screenshot) {
    Show_And_Activate();
    CreateDirectoryW(L"screenshots", nullptr);
    ASSERT_TRUE(gui_test::Pump_Until([&] {
        if (GetUpdateRect(Window->Handle(), nullptr, FALSE)) return false;
        for (HWND Child = GetWindow(Window->Handle(), GW_CHILD); Child; Child = GetWindow(Child, GW_HWNDNEXT))
            if (GetUpdateRect(Child, nullptr, FALSE)) return false;
        return true;
    }));
    EXPECT_TRUE(gui_test::Save_Screenshot(Window->Handle(), "screenshots/main_window.png"));
}

} // namespace
