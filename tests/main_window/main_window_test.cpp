// The main window on a real display: every control as designed, the first activation, the
// language switch, the exit button and the centring of labels. The window reads a real package
// file through the installer's own reading and shows the installer's own plan; only the start of
// the installation is a stand-in that counts its calls.
#include "gui_test_support.h"
#include "package/package_writer.h"
#include "package/update_package.h"
#include "setup/installation/installation_plan.h"
#include "setup/trust/package_file.h"
#include "setup/window/main_form.h"
#include "setup/window/main_window_ids.h"
#include "tests/installation/recording_operator.h"
#include "setup/window/update_package_window.h"
#include "tools/texts/language_text.h"
#include "tools/texts/number_text.h"
#include "winui/wide_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// These counters are globals, so callbacks without captures can reach them; SetUp sets both to
// zero before each test.
int Read_Package_Calls = 0;
int Button2_Clicks = 0;

// A package as the people who build them make it: title, welcome line in both languages, one file.
std::u16string Write_Test_Package() {
    TPackage_Description Description;
    Description.Title = u"RQ-SETUP";
    // The "~" separates the English welcome line from the German one; the window is expected to
    // show only the part for its language.
    Description.Welcome_Text = u"Welcome for the update of the program for the rq system~"
                               u"Willkommen zum Update des Programms zum Präzisionsmeßsystem";
    Description.Files = {{u"C:\\RQ5\\DORNE.Exe", u"DORNE"}};
    const std::string Content = "the new program";
    // The span only points into Content, which therefore has to live until Build_Package has
    // returned.
    const std::vector<std::span<const uint8_t>> Contents = {
        {reinterpret_cast<const uint8_t*>(Content.data()), Content.size()}};
    std::string Package;
    std::u16string Refusal;
    // Every failure here gives an empty path, which SetUp turns into a failed test with a message.
    if (!Build_Package(Description, Contents, Package, Refusal)) return {};

    wchar_t Folder[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, Folder);
    std::u16string Path = reinterpret_cast<const char16_t*>(Folder);
    Path += u"parvel_main_window_" + Decimal_Text(GetCurrentProcessId()) + u".TXE";
    std::FILE* File = _wfopen(winui::Wide(Path), L"wb");
    if (!File) return {};
    const bool Written = std::fwrite(Package.data(), 1, Package.size(), File) == Package.size();
    // The file is closed first, whether or not the writing succeeded. A failing close counts as a
    // failure too, because buffered bytes may reach the disk only then.
    return std::fclose(File) == 0 && Written ? Path : std::u16string();
}

// Opens a new main window for each test, while the package file is written once for the whole
// suite. SetUp resets the globals and gives the window its three callbacks: reading the package,
// making the plan and starting the installation. The window is not shown by SetUp, so a test can
// look at it before the package is read or call Show_And_Activate to have it read.
class MainWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Package_Buffer.Allocate();
        Package_Path = Write_Test_Package();
    }
    static void TearDownTestSuite() { DeleteFileW(winui::Wide(Package_Path)); }

    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running without a package.
        ASSERT_FALSE(Package_Path.empty()) << "the test package could not be written";
        Read_Package_Calls = 0;
        Button2_Clicks = 0;
        Reading = Package_Path;
        // The window reads the package at its first activation only, and this flag is shared by
        // all windows. Without the reset, just the first test that activates its window would see
        // a reading.
        First_Activation = true;
        // Starts with the language that the activation is not expected to end with: the tests find
        // English chosen afterwards.
        Current_Language = u'D';
        Update_Package = TUpdate_Package{};
        Window = std::make_unique<TForm1>();
        // The path is looked up when the reader is called, not here, so a test may still change
        // Reading between SetUp and the activation. The call is counted before the reading, so a
        // failed reading counts as well.
        Window->Package_Reader = [this] {
            ++Read_Package_Calls;
            return Read_Package(
                *Window, Operator, Reading, 0,
                [this](const std::u16string& Path, TOperator& Operator, const TReading_Hooks& Hooks) {
                    return Read_Package_File(Path, Operator, Hooks, Trust);
                },
                [](const std::u16string&) {}, [] {});
        };
        Window->Plan_Source = [] { return Plan_Text(Platform_File_System()); };
        Window->Start_Installation = [] { ++Button2_Clicks; };
    }
    void TearDown() override {
        // The window goes first, since closing it may post the request to quit that the loop below
        // takes out. Left in the thread's queue, that request would reach the next test.
        Window.reset();
        // A closed main window asks the message loop to end; no loop runs here.
        MSG Message{};
        while (PeekMessageW(&Message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
    void Show_And_Activate() {
        Window->Show();
        SetActiveWindow(Window->Handle());
        // Waits for the reading to be called. The second wait has a condition that stays false, so
        // it only gives the messages that follow the reading time to be handled.
        ASSERT_TRUE(gui_test::Pump_Until([] { return Read_Package_Calls > 0; }));
        gui_test::Pump_Until([] { return false; }, 100);
    }
    static inline std::u16string Package_Path;
    std::u16string Reading;
    TRecording_Operator Operator;
    TPackage_Trust Trust;
    // Its callbacks refer to this fixture's members, so the window must not outlive them; TearDown
    // destroys it while they still exist.
    std::unique_ptr<TForm1> Window;
};

TEST_F(MainWindowTest, WindowAndControlsAreAsDesigned) {
    // Taken without showing the window, so the package is still unread: the captions are the "-"
    // of the design and the colour is the system's button face.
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
        {Label1_Id, u"Static", u"-", 88, 24, 0, 0},
        {Label2_Id, u"Static", u"Language / Sprache", 136, 96, 0, 0},
        {Label3_Id, u"Static", u"-", 184, 136, 0, 0},
        {ComboBox1_Id, u"ComboBox", u"", 296, 96, 145, 0},
        {Button2_Id, u"Button", u"Start Installation", 264, 464, 225, 41},
        {Button3_Id, u"Button", u"Exit / Abbruch", 304, 512, 145, 33},
        {Memo1_Id, u"Edit", u"-", 8, 160, 745, 289},
    };
    for (const auto& Expected : Controls) {
        // Adds the control's number to any failure message, as one loop checks all seven controls.
        SCOPED_TRACE(Expected.Id);
        const auto* Child = Shot.With_Id(Expected.Id);
        ASSERT_TRUE(Child);
        // Windows treats class names without regard to case and may report another spelling than
        // the one used to create the control, so the comparison ignores case.
        EXPECT_EQ(CompareStringOrdinal(winui::Wide(Child->Class_Name), -1, winui::Wide(Expected.Class_Name),
                                       -1, TRUE),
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
    // The expected width is measured with the label's own font rather than written as a number,
    // because it depends on the fonts of the machine.
    EXPECT_EQ(Window->Label2->Width(), [&] {
        TCanvas Canvas;
        Canvas.Font().Assign(Window->Label2->Font());
        return Canvas.Text_Width(u"Language / Sprache");
    }());

    EXPECT_EQ(Window->ComboBox1->Items_Count(), 2);
    // Nothing is selected until the package is read.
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
    EXPECT_TRUE(Operator.Messages.empty());
    EXPECT_TRUE(Window->Visible());
    EXPECT_EQ(Update_Package.File_Count, 1);
    EXPECT_EQ(Window->Label1->Caption(), u"RQ-SETUP");
    // 766 is the client width checked above. A title 200 pixels wide would start at (766 - 200) /
    // 2 = 283.
    EXPECT_EQ(Window->Label1->Left(), (766 - Window->Label1->Width()) / 2);
    EXPECT_EQ(Window->Color(), Package_Color);
    EXPECT_EQ(Package_Color, RGB(160, 224, 255));
    EXPECT_EQ(Window->ComboBox1->Text(), u"English");

    // Away to another window and back: no second reading.
    TForm Other(u"TOther_Form");
    Other.Show();
    // Activates the other form and then the main window again, which gives the main window a
    // second activation within the same test.
    SetActiveWindow(Other.Handle());
    SetActiveWindow(Window->Handle());
    gui_test::Pump_Until([] { return false; }, 200);
    EXPECT_EQ(Read_Package_Calls, 1);
}

TEST_F(MainWindowTest, FailedReadingClosesTheWindowAndEndsTheProgram) {
    // The appended ending makes a path at which no package was written, so the reading fails when
    // it opens the file.
    Reading = Package_Path + u".missing";
    Show_And_Activate();
    EXPECT_EQ(Operator.Messages.size(), 1u) << "the reader says why";
    EXPECT_FALSE(Window->Visible());
    EXPECT_EQ(Window->Exit_Code, Exit_Not_Read);
    MSG Message{};
    // The request to quit is waiting in this thread's queue, since no message loop runs here to
    // act on it. Finding it shows that the failed reading ends the program and does not merely
    // hide the window.
    EXPECT_TRUE(PeekMessageW(&Message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(MainWindowTest, LanguageSwitchRebuildsThePlanButNotTheWelcomeLine) {
    Show_And_Activate();
    const std::u16string Welcome = Window->Label3->Caption();
    EXPECT_EQ(Welcome, u"Welcome for the update of the program for the rq system");
    const std::u16string English_Plan = Window->Memo1->Text();
    // The first 21 characters are enough to tell the two languages apart without tying the test to
    // the whole sentence.
    EXPECT_EQ(English_Plan.substr(0, 21), u" This installation pr");
    EXPECT_NE(English_Plan.find(u"   - C:\\RQ5\\DORNE.Exe\r\n"), std::u16string::npos);

    // As the operator chooses: the selection, then the notification the list sends.
    const auto Choose = [&](int Index) {
        // CB_SETCURSEL changes the selection but sends no CBN_SELCHANGE, so the notification
        // follows by hand; without it the window would not learn of the choice.
        SendMessageW(Window->ComboBox1->Handle(), CB_SETCURSEL, static_cast<WPARAM>(Index), 0);
        SendMessageW(Window->Handle(), WM_COMMAND, MAKEWPARAM(ComboBox1_Id, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(Window->ComboBox1->Handle()));
    };
    // Entry 1 is German and entry 0 English.
    Choose(1);
    EXPECT_EQ(Current_Language, u'D');
    EXPECT_EQ(Window->Memo1->Text().substr(0, 21), u" Dieses Installations");
    EXPECT_NE(Window->Memo1->Text().find(u" 1. Erstellen von Sicherheitskopien\r\n"), std::u16string::npos);
    // The welcome line is set once when the package is read and keeps that language, while the
    // plan follows the selection.
    EXPECT_EQ(Window->Label3->Caption(), Welcome);
    Choose(0);
    EXPECT_EQ(Current_Language, u'E');
    // Switching back has to give exactly the first plan, so nothing of the German text may remain
    // or be appended.
    EXPECT_EQ(Window->Memo1->Text(), English_Plan);
}

TEST_F(MainWindowTest, ButtonsRunTheirHandlers) {
    Show_And_Activate();
    SendMessageW(Window->Button2->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(Button2_Clicks, 1);
    SendMessageW(Window->Button3->Handle(), BM_CLICK, 0, 0);
    EXPECT_FALSE(Window->Visible());
    // Leaving by the exit button has a code of its own, different in name and purpose from the one
    // for a package that could not be read.
    EXPECT_EQ(Window->Exit_Code, Exit_Cancelled);
    MSG Message{};
    EXPECT_TRUE(PeekMessageW(&Message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(MainWindowTest, CenterLabelUsesTheClientWidthAndMayGoNegative) {
    // The 40 wide letters come last on purpose: the two checks after the loop look at the label as
    // the last case left it.
    const struct { std::u16string Caption; } Cases[] = {{u"RQ-SETUP"}, {u"X"}, {std::u16string(40, u'W')}};
    for (const auto& Test_Case : Cases) {
        Window->Label1->Set_Caption(Test_Case.Caption);
        Center_Label(*Window->Label1);
        const int Width = Window->Label1->Width();
        EXPECT_EQ(Window->Label1->Left(), (766 - Width) / 2);
    }
    EXPECT_LT(Window->Label1->Left(), 0) << "a title wider than the window";
    // C++ division drops the fraction toward zero. A label 801 pixels wide gives -35 / 2 = -17,
    // not -18.
    EXPECT_EQ(Window->Label1->Left(), (766 - Window->Label1->Width()) / 2) << "truncated toward zero";
}

TEST_F(MainWindowTest, Screenshot) {
    Show_And_Activate();
    // Fails when the folder is already there, which does no harm; the result is therefore not
    // looked at.
    CreateDirectoryW(L"screenshots", nullptr);
    // Waits until neither the window nor any of its direct children has an area left to paint. A
    // picture taken earlier could show controls half drawn or missing.
    ASSERT_TRUE(gui_test::Pump_Until([&] {
        if (GetUpdateRect(Window->Handle(), nullptr, FALSE)) return false;
        for (HWND Child = GetWindow(Window->Handle(), GW_CHILD); Child; Child = GetWindow(Child, GW_HWNDNEXT))
            if (GetUpdateRect(Child, nullptr, FALSE)) return false;
        return true;
    }));
    ASSERT_TRUE(gui_test::Save_Screenshot(Window->Handle(), "screenshots/main_window.png"));

    // The file holds the whole window, and the window shows the package's colour where no
    // control stands: beside the two buttons, which the plan has moved.
    int Width = 0, Height = 0;
    ASSERT_TRUE(gui_test::Png_Size("screenshots/main_window.png", Width, Height));
    // The picture is compared with the window's outer rectangle, frame and title bar included, not
    // with its client area.
    RECT Place{};
    GetWindowRect(Window->Handle(), &Place);
    EXPECT_EQ(Width, Place.right - Place.left);
    EXPECT_EQ(Height, Place.bottom - Place.top);
    const gui_test::Screen_Image Image = gui_test::Capture(Window->Handle());
    const TControl& Start = *Window->Button2;
    const TControl& Exit = *Window->Button3;
    // Both points lie 20 pixels from an edge of the client area, at the middle height of a button.
    // The positions are asked from the buttons, because the plan's length decides where they
    // stand.
    EXPECT_EQ(gui_test::Client_Pixel(Window->Handle(), Image, {20, Start.Top() + Start.Height() / 2}),
              Package_Color);
    EXPECT_EQ(gui_test::Client_Pixel(Window->Handle(), Image,
                                     {Window->ClientWidth() - 20, Exit.Top() + Exit.Height() / 2}),
              Package_Color);
    // Two points at the same height, one beside the button and one 2 pixels inside its left edge,
    // must differ. This fails if the button was not drawn, which the two checks before would not
    // notice.
    EXPECT_NE(
        gui_test::Client_Pixel(Window->Handle(), Image, {20, Start.Top() + Start.Height() / 2}),
        gui_test::Client_Pixel(Window->Handle(), Image, {Start.Left() + 2, Start.Top() + Start.Height() / 2}))
        << "the button stands out";
}

} // namespace
