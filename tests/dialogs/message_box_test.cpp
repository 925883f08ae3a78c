// Message and confirmation boxes on real windows: the layout against the arithmetic worked out
// here from the widths the real font measures, the placement near the pointer, and the keys.
#include "gui_test_support.h"
#include "tools/dialogs/tools_form.h"
#include "tools/texts/language_text.h"
#include "tools/texts/message_dialogs.h"
#include "tools/texts/number_text.h"
#include "tools/texts/set_tools_font.h"
#include "tools/texts/standard_texts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using gui_test::Window_Snapshot;

struct Expected_Label {
    int X, Y;
    std::u16string Text;
};

struct Expected_Box {
    int Width = 0;
    int Client_Height = -1; // -1: the form keeps the height it was made with
    int Height0 = 0;
    std::vector<Expected_Label> Labels;
    int Button_Top = 0;
    int First_Button_Left = 0;
};

// The layout worked out line by line, with the widths of the fonts the box measures with.
Expected_Box Work_Out(const std::u16string& Text, int Button_Count, int Client_Minus_Outer_Width,
                      bool Wide_Screen) {
    std::vector<std::u16string> Lines(1);
    for (char16_t Ch : Text) {
        if (Ch == u'\r')
            Lines.emplace_back();
        else if (Ch != u'\n')
            Lines.back() += Ch;
    }
    int Max_L = 0, Max_R = 0, Max_LP = 0;
    for (const auto& Line : Lines) {
        const auto Mark = Line.find(u'\u00A4');
        int L = static_cast<int>(Mark == std::u16string::npos ? Line.size() : Mark);
        int R = 0;
        if (Mark != std::u16string::npos)
            for (size_t I = Mark + 1; I < Line.size(); ++I)
                R += Line[I] != u'\u00A4';
        Max_L = std::max(Max_L, L);
        Max_R = std::max(Max_R, R);
        if (R > 0) Max_LP = std::max(Max_LP, L);
    }
    TCanvas Canvas;
    if (Max_L + Max_R > 90) {
        if (Wide_Screen) Canvas.Font().Set_Name(u"System");
    } else {
        Set_Tools_Font(0, Canvas.Font());
    }
    Expected_Box Box;
    const int Row_Width = Button_Count * 80 + (Button_Count - 1) * 10;
    int W = 120;
    for (const auto& Line : Lines)
        W = std::max(W, Canvas.Text_Width(Line) + 28);
    if (Max_R > 0) W = static_cast<int>(std::nearbyint(W * 1.1 + 20));
    W = std::max(W, Row_Width + 28);
    Box.Width = W;
    Box.Height0 = static_cast<int>(Lines.size()) * 20 + 70;
    const int Client_Width = W + Client_Minus_Outer_Width;
    const int Col = Max_R > 0 ? static_cast<int>(std::nearbyint(
                                    static_cast<double>((Client_Width - 40) * Max_LP) / (Max_LP + Max_R))) +
                                    20
                              : 0;
    int Y = 8;
    for (size_t I = 0; I < Lines.size(); ++I) {
        const bool Last = I + 1 == Lines.size();
        std::u16string Rest = Lines[I];
        bool Value = false;
        for (auto Mark = Rest.find(u'\u00A4'); Mark != std::u16string::npos; Mark = Rest.find(u'\u00A4')) {
            const std::u16string Part = Trim_Text(Rest.substr(0, Mark)) + u" :";
            Box.Labels.push_back({Col - Canvas.Text_Width(Part), Y, Part});
            Rest = Rest.substr(Mark + 1);
            Value = true;
        }
        const std::u16string Piece = Trim_Text(Rest);
        if (!Last || !Piece.empty()) {
            const int X = Value ? Col + 5 : (W - 8 - Canvas.Text_Width(Piece)) / 2;
            Box.Labels.push_back({X, Y, Piece});
        }
        if (!Last) Y += 16;
        if (Last && Piece.empty()) Box.Client_Height = Y + 39;
    }
    Box.Button_Top = Y + 39 - 31; // the last label's height is added by the caller
    Box.First_Button_Left = (W - 8 - Row_Width) / 2;
    return Box;
}

struct Box_Run {
    Window_Snapshot Shot;
    int Result = -1;
};

// Shows a box through Call and closes it with Close once it is painted.
template <class Call_Type>
Box_Run Run_Box(Call_Type Call, const std::function<void(HWND)>& Close, const std::string& Screenshot = {}) {
    Box_Run Run;
    gui_test::Modal_Driver Driver(u"TForm", [&](HWND Box) {
        gui_test::Wait_Painted(Box);
        Run.Shot = gui_test::Snapshot(Box);
        if (!Screenshot.empty()) gui_test::Save_Screenshot(Box, Screenshot);
        Close(Box);
    });
    Run.Result = Call();
    EXPECT_TRUE(Driver.Finish());
    return Run;
}

void Press_Enter(HWND Box) {
    gui_test::Post_Key(Box, VK_RETURN);
}

class MessageBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Current_Language = u'E';
        CreateDirectoryW(L"screenshots", nullptr);
    }
    void TearDown() override { winui::Override_Screen_Size(0, 0); }
};

TEST_F(MessageBoxTest, LayoutFollowsTheArithmeticOfTheMeasuredText) {
    const struct Case {
        const char* Name;
        std::u16string Text;
        TButton_Set Buttons;
        int Screen_Width; // 0: the real screen
    } Cases[] = {
        {"one line", u"The installation is complete.", _Button_Ok, 0},
        {"two lines", u"First line of the message\r\nSecond", _Button_Ok, 0},
        {"ends with a line break", u"Line one\r\nLine two\r\n", _Button_Ok, 0},
        {"empty text", u"", _Button_Ok, 0},
        {"short text, two buttons", u"Go on?", _Button_Yes | _Button_No, 0},
        {"columns", u"Title\r\nFile¤C:\\RQ5\\RQ_0007.Exe\r\nLonger label part¤12\r\nEnd", _Button_Ok, 0},
        {"second mark in a line", u"A¤b¤c", _Button_Ok, 0},
        {"access keys in the text", u"Save & go && stay", _Button_Yes | _Button_No, 0},
        {"long text on a wide screen", std::u16string(95, u'w') + u"\r\nshort", _Button_Ok, 0},
        {"long text on a small screen", std::u16string(95, u'w'), _Button_Ok, 800},
    };
    for (const auto& Test_Case : Cases) {
        SCOPED_TRACE(Test_Case.Name);
        winui::Override_Screen_Size(Test_Case.Screen_Width, Test_Case.Screen_Width ? 600 : 0);
        const auto Run = Run_Box(
            [&] { return Message_Box(30, 40, Test_Case.Text, u"Caption", Test_Case.Buttons); }, Press_Enter);
        const auto& Shot = Run.Shot;
        const int Count = Test_Case.Buttons == _Button_Ok ? 1 : 2;
        const Expected_Box Box =
            Work_Out(Test_Case.Text, Count, Shot.Client.right - Shot.Width(), Screen_Width() > 1000);
        EXPECT_EQ(Shot.Class_Name, u"TForm");
        EXPECT_EQ(Shot.Caption, u"Caption");
        EXPECT_EQ(Shot.Width(), Box.Width);
        EXPECT_EQ(Shot.Place.left, 30);
        EXPECT_EQ(Shot.Place.top, 40);

        const auto Labels = Shot.Of_Class(u"Static");
        ASSERT_EQ(Labels.size(), Box.Labels.size());
        for (size_t I = 0; I < Labels.size(); ++I) {
            SCOPED_TRACE(I);
            EXPECT_EQ(Labels[I]->Text, Box.Labels[I].Text);
            EXPECT_EQ(Labels[I]->Place.left, Box.Labels[I].X);
            EXPECT_EQ(Labels[I]->Place.top, Box.Labels[I].Y);
        }
        const int Frame_Height = Shot.Height() - Shot.Client.bottom;
        int Button_Top = Box.Button_Top;
        if (Box.Client_Height >= 0) {
            EXPECT_EQ(Shot.Client.bottom, Box.Client_Height);
        } else {
            ASSERT_FALSE(Labels.empty());
            Button_Top += Labels.back()->Place.bottom - Labels.back()->Place.top;
            EXPECT_EQ(Shot.Height(),
                      Box.Height0 + std::max(0, Frame_Height - 28) + std::max(0, Frame_Height - 27));
        }
        const auto Buttons = Shot.Of_Class(u"Button");
        ASSERT_EQ(Buttons.size(), static_cast<size_t>(Count));
        for (int I = 0; I < Count; ++I) {
            EXPECT_EQ(Buttons[I]->Place.left, Box.First_Button_Left + 90 * I);
            EXPECT_EQ(Buttons[I]->Place.top, Button_Top);
            EXPECT_EQ(Buttons[I]->Place.right - Buttons[I]->Place.left, 80);
            EXPECT_EQ(Buttons[I]->Place.bottom - Buttons[I]->Place.top, 23);
        }
    }
}

TEST_F(MessageBoxTest, EmptyTextGivesOnlyTheButtonsAndClientHeight47) {
    const auto Run = Run_Box([] { return Message_Box(10, 10, u"", u"Empty", _Button_Ok); }, Press_Enter);
    EXPECT_TRUE(Run.Shot.Of_Class(u"Static").empty());
    EXPECT_EQ(Run.Shot.Client.bottom, 47);
}

TEST_F(MessageBoxTest, LongTextLabelsTakeTheFormsFont) {
    // Measured in "System" at the canvas's own height, shown in the form's default font.
    const std::u16string Text(100, u'n');
    const auto Run = Run_Box([&] { return Message_Box(10, 10, Text, u"Long", _Button_Ok); }, Press_Enter);
    const auto Labels = Run.Shot.Of_Class(u"Static");
    ASSERT_EQ(Labels.size(), 1u);
    TFont Form_Font;
    HDC Dc = GetDC(nullptr);
    HGDIOBJ Previous = SelectObject(Dc, Form_Font.Handle());
    SIZE Extent{};
    GetTextExtentPoint32W(Dc, reinterpret_cast<const wchar_t*>(Text.c_str()), 100, &Extent);
    SelectObject(Dc, Previous);
    ReleaseDC(nullptr, Dc);
    EXPECT_EQ(Labels[0]->Place.right - Labels[0]->Place.left, Extent.cx);
}

TEST_F(MessageBoxTest, BoxesAppearNearThePointer) {
    const int Width = GetSystemMetrics(SM_CXSCREEN);
    const int Height = GetSystemMetrics(SM_CYSCREEN);
    const struct Case {
        const char* Name;
        POINT Pointer;
        int Screen_Width, Screen_Height; // 0: the real screen
        bool Confirmation;
        int Left, Top; // Top -1: centred vertically
    } Cases[] = {
        {"message in the middle", {500, 400}, 0, 0, false, 400, 330},
        {"confirmation in the middle", {500, 400}, 0, 0, true, 420, 330},
        {"near the top left corner", {5, 5}, 0, 0, false, 10, -1},
        {"near the bottom right corner", {Width - 4, Height - 4}, 0, 0, false, 2 * Width / 3, Height - 200},
        {"confirmation near the right edge", {Width - 4, 300}, 0, 0, true, 2 * Width / 3, 230},
        {"small screen", {600, 450}, 640, 480, false, 426, 280},
    };
    for (const auto& Test_Case : Cases) {
        SCOPED_TRACE(Test_Case.Name);
        winui::Override_Screen_Size(Test_Case.Screen_Width, Test_Case.Screen_Height);
        ASSERT_TRUE(SetCursorPos(Test_Case.Pointer.x, Test_Case.Pointer.y));
        ASSERT_TRUE(gui_test::Wait_Until([&] {
            const POINT Now = Mouse_Position();
            return Now.x == Test_Case.Pointer.x && Now.y == Test_Case.Pointer.y;
        }));
        const auto Run = Run_Box(
            [&] {
                if (Test_Case.Confirmation) return Ask_Confirmation(u"Sure?") ? 1 : 0;
                Show_Message(u"Placed");
                return 0;
            },
            Press_Enter);
        EXPECT_EQ(Run.Shot.Place.left, Test_Case.Left);
        if (Test_Case.Top >= 0)
            EXPECT_EQ(Run.Shot.Place.top, Test_Case.Top);
        else
            EXPECT_EQ(Run.Shot.Place.top, (Screen_Height() - 90) / 2);
    }
}

TEST_F(MessageBoxTest, EnterEscAndTheCloseBoxGiveTheirResults) {
    const std::function<void(HWND)> Enter = Press_Enter;
    const std::function<void(HWND)> Esc = [](HWND Box) { gui_test::Post_Key(Box, VK_ESCAPE); };
    const std::function<void(HWND)> Close_Box = [](HWND Box) {
        PostMessageW(Box, WM_SYSCOMMAND, SC_CLOSE, 0);
    };
    const struct Case {
        const char* Name;
        TButton_Set Buttons;
        const std::function<void(HWND)>* Close;
        int Result;
    } Cases[] = {
        {"OK box, Enter", _Button_Ok, &Enter, mrOk},
        {"OK box, Esc", _Button_Ok, &Esc, mrOk},
        {"OK box, close box", _Button_Ok, &Close_Box, mrCancel},
        {"Yes/No box, Enter", _Button_Yes | _Button_No, &Enter, mrYes},
        {"Yes/No box, Esc", _Button_Yes | _Button_No, &Esc, mrNo},
        {"Yes/No box, close box", _Button_Yes | _Button_No, &Close_Box, mrCancel},
    };
    for (const auto& Test_Case : Cases) {
        SCOPED_TRACE(Test_Case.Name);
        const auto Run = Run_Box([&] { return Message_Box(100, 100, u"Keys", u"Keys", Test_Case.Buttons); },
                                 *Test_Case.Close);
        EXPECT_EQ(Run.Result, Test_Case.Result);
        EXPECT_FALSE(IsWindow(Run.Shot.Window)) << "the box is destroyed when the call returns";
    }

    EXPECT_EQ(Run_Box([] { return Ask_Confirmation(u"Sure?") ? 1 : 0; }, Enter).Result, 1);
    EXPECT_EQ(Run_Box([] { return Ask_Confirmation(u"Sure?") ? 1 : 0; }, Esc).Result, 0);
    EXPECT_EQ(Run_Box([] { return Ask_Confirmation(u"Sure?") ? 1 : 0; }, Close_Box).Result, 0);
    // Show_Message returns whichever way its box was closed.
    for (const auto* Close : {&Enter, &Esc, &Close_Box})
        Run_Box(
            [] {
                Show_Message(u"Closed");
                return 0;
            },
            *Close);
}

TEST_F(MessageBoxTest, CaptionsAndButtonsFollowTheLanguage) {
    const struct Case {
        char16_t Language;
        bool Confirmation;
        std::u16string Caption;
        std::vector<std::u16string> Buttons;
    } Cases[] = {
        {u'E', false, u"Information", {u"&Ok"}},
        {u'D', false, u"Information", {u"&Ok"}},
        {u'E', true, u"Confirmation", {u"&Yes", u"&No"}},
        {u'D', true, u"Bestätigung", {u"&Ja", u"&Nein"}},
    };
    for (const auto& Test_Case : Cases) {
        Current_Language = Test_Case.Language;
        const auto Run = Run_Box(
            [&] {
                if (Test_Case.Confirmation) return Ask_Confirmation(u"?") ? 1 : 0;
                Show_Message(u"!");
                return 0;
            },
            Press_Enter);
        EXPECT_EQ(Run.Shot.Caption, Test_Case.Caption);
        const auto Buttons = Run.Shot.Of_Class(u"Button");
        ASSERT_EQ(Buttons.size(), Test_Case.Buttons.size());
        for (size_t I = 0; I < Buttons.size(); ++I)
            EXPECT_EQ(Buttons[I]->Text, Test_Case.Buttons[I]);
    }
}

TEST_F(MessageBoxTest, ScreenshotsOfAMessageAndAConfirmation) {
    SetCursorPos(400, 300);
    Run_Box(
        [] {
            Show_Message(u"The installation has been completed successfully.\r\n"
                         u"Files exchanged¤3\r\nSafety copies¤2");
            return 0;
        },
        Press_Enter, "screenshots/message_box.png");
    Run_Box([] { return Ask_Confirmation(u"A safety copy failed.\r\nContinue the installation?") ? 1 : 0; },
            Press_Enter, "screenshots/confirmation.png");
    const std::u16string Long_Line =
        u"The file C:\\RQ5\\RQ_0007.Exe could not be written because another program "
        u"still holds it open (error 32).";
    Run_Box(
        [&] {
            Show_Message(Long_Line + u"\r\nPlease close the program and start the installation again.");
            return 0;
        },
        Press_Enter, "screenshots/long_message.png");
    EXPECT_EQ(GetFileAttributesW(L"screenshots\\message_box.png") != INVALID_FILE_ATTRIBUTES, true);
    EXPECT_EQ(GetFileAttributesW(L"screenshots\\confirmation.png") != INVALID_FILE_ATTRIBUTES, true);
}

} // namespace
