// Message and confirmation boxes on real windows: the layout of known texts, the placement near
// the pointer, the keys, and what the screenshots show.
#include "gui_test_support.h"
#include "tools/dialogs/message_dialogs.h"
#include "tools/dialogs/tools_form.h"
#include "tools/texts/language_text.h"
#include "tools/texts/standard_texts.h"
#include "winui/handles.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using gui_test::Window_Snapshot;

// A control's text and place in the box's client area.
struct Placed {
    std::u16string Text;
    int Left, Top, Right, Bottom;
    // Compares text and all four edges, so whole lists of controls can be checked with one
    // EXPECT_EQ.
    bool operator==(const Placed&) const = default;
};

// GoogleTest uses this to print a Placed when a comparison fails. The output has the form of the
// entries in the case table, for example {u"&Ok", 61, 32, 141, 55}. Characters beyond ASCII become
// "?" because they do not fit into one char of the narrow stream.
std::ostream& operator<<(std::ostream& Out, const Placed& P) {
    std::string Text;
    for (char16_t Ch : P.Text)
        Text += Ch < 0x80 ? static_cast<char>(Ch) : '?';
    return Out << "{u\"" << Text << "\", " << P.Left << ", " << P.Top << ", " << P.Right << ", " << P.Bottom
               << "}";
}

// Keeps the order in which Of_Class lists the controls, so a comparison also fails when the right
// controls come in another order.
std::vector<Placed> Places_Of(const Window_Snapshot& Shot, const std::u16string& Class_Name) {
    std::vector<Placed> Places;
    for (const auto* Child : Shot.Of_Class(Class_Name))
        Places.push_back(
            {Child->Text, Child->Place.left, Child->Place.top, Child->Place.right, Child->Place.bottom});
    return Places;
}

struct Box_Run {
    Window_Snapshot Shot;
    // No result that the tests expect is -1, so a run that never got its answer stands out.
    int Result = -1;
    COLORREF Client_Corner = CLR_INVALID; // with a screenshot: what the box shows at client (2, 2)
};

// Shows a box through Call and closes it with Close once it is painted.
template <class Call_Type>
Box_Run Run_Box(Call_Type Call, const std::function<void(HWND)>& Close, const std::string& Screenshot = {}) {
    // Call blocks while its box is open, so the driver has to be waiting before Call starts. Its
    // callback first waits for the painting, then records and photographs the box, and closes it
    // last; after Close the window can no longer be read.
    Box_Run Run;
    gui_test::Modal_Driver Driver(u"TForm", [&](HWND Box) {
        gui_test::Wait_Painted(Box);
        Run.Shot = gui_test::Snapshot(Box);
        if (!Screenshot.empty()) {
            EXPECT_TRUE(gui_test::Save_Screenshot(Box, Screenshot));
            // Taken from a capture of the painted box, before Close, because the colour cannot be
            // read once the window has been destroyed.
            Run.Client_Corner = gui_test::Client_Pixel(Box, gui_test::Capture(Box), {2, 2});
        }
        Close(Box);
    });
    // Returns only after Close has ended the box. Finish is asked afterwards, when the driver has
    // had its chance to act.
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
        // The expected captions, such as "&Yes", are the English ones, and the test for the
        // languages leaves another value behind.
        Current_Language = u'E';
        CreateDirectoryW(L"screenshots", nullptr);
    }
    void TearDown() override { winui::Override_Screen_Size(0, 0); }
};

// Known boxes, measured once with the project's fonts under Wine (Liberation Sans for
// "Arial", Wine's "System" and "MS Sans Serif") on a screen of 1024 by 768 or 800 by 600.
TEST_F(MessageBoxTest, KnownTextsGiveKnownGeometry) {
    const struct Case {
        const char* Name;
        // In these cases a CR ends a line and a line feed is dropped: "Line\rone\ntwo" shows
        // "Line" and "onetwo". A "¤" splits a line into columns. The part before it gets " :" and
        // is aligned to a right edge shared by all such lines, and the last part starts 5 pixels
        // after that edge (113 and 118 in the case "columns"). With two marks in a line, both left
        // parts are put in the same place, as "A :" and "b :" are.
        std::u16string Text;
        TButton_Set Buttons;
        int Screen_Width;
        // Width is that of the whole window, Client_Height that of the area inside its frame. The
        // client height grows by 20 for each line (65, 85 and 125 for one, two and four lines),
        // but the buttons follow the labels, 8 pixels below the last one, and so move by 16 (32,
        // 48 and 80). A line break at the end changes this: two lines then give 79, not 85.
        int Width, Client_Height;
        // Positions are client coordinates and may leave the box. "Longer label part :" starts at
        // -5, because it is aligned to the right, and on the 800-pixel screen the long label ends
        // at 865 in a window 788 wide.
        std::vector<Placed> Labels, Buttons_Placed;
    } Cases[] = {
        {"one line",
         u"The installation is complete.",
         _Button_Ok,
         1024,
         211,
         65,
         {{u"The installation is complete.", 10, 8, 193, 24}},
         {{u"&Ok", 61, 32, 141, 55}}},
        {"two lines",
         u"First line of the message\r\nSecond",
         _Button_Ok,
         1024,
         189,
         85,
         {{u"First line of the message", 10, 8, 171, 24}, {u"Second", 66, 24, 114, 40}},
         {{u"&Ok", 50, 48, 130, 71}}},
        {"ends with a line break",
         u"Line one\r\nLine two\r\n",
         _Button_Ok,
         1024,
         120,
         79,
         {{u"Line one", 28, 8, 84, 24}, {u"Line two", 29, 24, 83, 40}},
         {{u"&Ok", 16, 48, 96, 71}}},
        {"lone CR and a line feed inside a line",
         u"Line\rone\ntwo",
         _Button_Ok,
         1024,
         120,
         85,
         {{u"Line", 42, 8, 70, 24}, {u"onetwo", 33, 24, 79, 40}},
         {{u"&Ok", 16, 48, 96, 71}}},
        {"empty text", u"", _Button_Ok, 1024, 120, 47, {}, {{u"&Ok", 16, 16, 96, 39}}},
        {"short text, two buttons",
         u"Go on?",
         _Button_Yes | _Button_No,
         1024,
         198,
         65,
         {{u"Go on?", 72, 8, 118, 24}},
         {{u"&Yes", 10, 32, 90, 55}, {u"&No", 100, 32, 180, 55}}},
        {"columns",
         u"Title\r\nFile¤C:\\RQ5\\RQ_0007.Exe\r\nLonger label part¤12\r\nEnd",
         _Button_Ok,
         1024,
         238,
         125,
         {{u"Title", 101, 8, 129, 24},
          {u"File :", 81, 24, 113, 40},
          {u"C:\\RQ5\\RQ_0007.Exe", 118, 24, 256, 40},
          {u"Longer label part :", -5, 40, 113, 56},
          {u"12", 118, 40, 134, 56},
          {u"End", 102, 56, 127, 72}},
         {{u"&Ok", 75, 80, 155, 103}}},
        {"second mark in a line",
         u"A¤b¤c",
         _Button_Ok,
         1024,
         152,
         65,
         {{u"A :", 39, 8, 55, 24}, {u"b :", 39, 8, 55, 24}, {u"c", 60, 8, 67, 24}},
         {{u"&Ok", 32, 32, 112, 55}}},
        {"access keys in the text",
         u"Save & go && stay",
         _Button_Yes | _Button_No,
         1024,
         198,
         65,
         {{u"Save & go && stay", 35, 8, 137, 24}},
         {{u"&Yes", 10, 32, 90, 55}, {u"&No", 100, 32, 180, 55}}},
        {"long text on a wide screen",
         std::u16string(95, u'w') + u"\r\nshort",
         _Button_Ok,
         1024,
         978,
         85,
         {{std::u16string(95, u'w'), 10, 8, 770, 21}, {u"short", 468, 24, 491, 37}},
         {{u"&Ok", 445, 45, 525, 68}}},
        {"long text on a small screen",
         std::u16string(95, u'w'),
         _Button_Ok,
         800,
         788,
         65,
         {{std::u16string(95, u'w'), 10, 8, 865, 24}},
         {{u"&Ok", 350, 32, 430, 55}}},
    };
    for (const auto& Test_Case : Cases) {
        SCOPED_TRACE(Test_Case.Name);
        // Must come before the box is shown. The height follows from the width as 3/4 of it: 800
        // gives 600.
        winui::Override_Screen_Size(Test_Case.Screen_Width, Test_Case.Screen_Width * 3 / 4);
        // The place is passed in, so the pointer has no influence on these boxes.
        const auto Run = Run_Box(
            [&] { return Message_Box(30, 40, Test_Case.Text, u"Caption", Test_Case.Buttons); }, Press_Enter);
        const auto& Shot = Run.Shot;
        EXPECT_EQ(Shot.Class_Name, u"TForm");
        EXPECT_EQ(Shot.Caption, u"Caption");
        EXPECT_EQ(Shot.Place.left, 30);
        EXPECT_EQ(Shot.Place.top, 40);
        EXPECT_EQ(Shot.Width(), Test_Case.Width);
        EXPECT_EQ(Shot.Client.bottom, Test_Case.Client_Height);
        // Compared as whole lists: one label too many fails just as a shifted one does.
        EXPECT_EQ(Places_Of(Shot, u"Static"), Test_Case.Labels);
        EXPECT_EQ(Places_Of(Shot, u"Button"), Test_Case.Buttons_Placed);
    }
}

// Unlike the empty case of the table above, this one runs on the real screen size.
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
    // Stops here if the text was split or dropped, since the first label is read below.
    ASSERT_EQ(Labels.size(), 1u);
    TFont Form_Font;
    const winui::Window_Dc Owned_Dc(nullptr);
    const HDC Dc = Owned_Dc.Get();
    // The expected width is measured in the same font that the label should show. Locals are
    // destroyed in reverse order, so the selection ends before the device context and the font go.
    const winui::Selected_Object Selected(Dc, Form_Font.Handle());
    SIZE Extent{};
    // 100 is the length of Text; the two must be changed together.
    GetTextExtentPoint32W(Dc, winui::Wide(Text), 100, &Extent);
    EXPECT_EQ(Labels[0]->Place.right - Labels[0]->Place.left, Extent.cx);
}

TEST_F(MessageBoxTest, BoxesAppearNearThePointer) {
    const int Width = GetSystemMetrics(SM_CXSCREEN);
    const int Height = GetSystemMetrics(SM_CYSCREEN);
    // A message stands 100 left of the pointer and 70 above it, a confirmation 80 left and 70
    // above: (500, 400) gives (400, 330) and (420, 330). The left edge is held between 10 and two
    // thirds of the screen width, and the top is at most the height less 200. On the 640 by 480
    // screen the pointer (600, 450) would give (500, 380), which becomes (426, 280). Near the top
    // edge, where 5 - 70 is negative, the box is centred vertically instead.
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
        // The new position may not be reported at once, and a box opened too early would be placed
        // by the old one.
        ASSERT_TRUE(gui_test::Wait_Until([&] {
            const POINT Now = Mouse_Position();
            return Now.x == Test_Case.Pointer.x && Now.y == Test_Case.Pointer.y;
        }));
        const auto Run = Run_Box(
            [&] {
                // Run_Box needs an int from either kind of box. Show_Message gives no answer to
                // check, so 0 stands in for it.
                if (Test_Case.Confirmation) return Ask_Confirmation(u"Sure?") ? 1 : 0;
                Show_Message(u"Placed");
                return 0;
            },
            Press_Enter);
        EXPECT_EQ(Run.Shot.Place.left, Test_Case.Left);
        // The centred top is worked out with a fixed height of 90, not the real height of the box:
        // a screen 768 high gives 339.
        if (Test_Case.Top >= 0)
            EXPECT_EQ(Run.Shot.Place.top, Test_Case.Top);
        else
            EXPECT_EQ(Run.Shot.Place.top, (Screen_Height() - 90) / 2);
    }
}

// Esc presses the box's own last button, giving mrOk with a single OK and mrNo with Yes and No.
// The close box gives mrCancel in both, so even a box that offers only OK can return something
// other than mrOk.
TEST_F(MessageBoxTest, EnterEscAndTheCloseBoxGiveTheirResults) {
    // Named variables, because the case table keeps pointers to them and they must live as long as
    // it does.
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

    // Only mrYes counts as consent: mrNo from Esc and mrCancel from the close box both come out as
    // false.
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

// "Information" and "&Ok" are the same in both languages, so only the confirmation shows that the
// language was followed.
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
        // Set before the box is built, as its texts are chosen then. The last value stays behind
        // until SetUp of the next test replaces it.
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
        // Stops before the loop, which uses one index for both lists.
        ASSERT_EQ(Buttons.size(), Test_Case.Buttons.size());
        for (size_t I = 0; I < Buttons.size(); ++I)
            EXPECT_EQ(Buttons[I]->Text, Test_Case.Buttons[I]);
    }
}

TEST_F(MessageBoxTest, ScreenshotsShowTheWholeBoxInItsColour) {
    // Puts the boxes at a known place away from the edges: with the pointer here a message opens
    // at (300, 230) and a confirmation at (320, 230) on a screen of 1024 by 768.
    SetCursorPos(400, 300);
    // Declared outside the table because the last case refers to it when its box is shown.
    const std::u16string Long_Line =
        u"The file C:\\RQ5\\RQ_0007.Exe could not be written because another program "
        u"still holds it open (error 32).";
    const struct Case {
        const char* File;
        std::function<int()> Call;
    } Cases[] = {
        {"screenshots/message_box.png",
         [] {
             Show_Message(u"The installation has been completed successfully.\r\n"
                          u"Files exchanged¤3\r\nSafety copies¤2");
             return 0;
         }},
        {"screenshots/confirmation.png",
         [] { return Ask_Confirmation(u"A safety copy failed.\r\nContinue the installation?") ? 1 : 0; }},
        {"screenshots/long_message.png",
         [&] {
             Show_Message(Long_Line + u"\r\nPlease close the program and start the installation again.");
             return 0;
         }},
    };
    for (const auto& Test_Case : Cases) {
        SCOPED_TRACE(Test_Case.File);
        // Passing the file name makes Run_Box save the picture and read the corner colour; without
        // it Client_Corner would stay CLR_INVALID.
        const Box_Run Run = Run_Box(Test_Case.Call, Press_Enter, Test_Case.File);
        int Width = 0, Height = 0;
        ASSERT_TRUE(gui_test::Png_Size(Test_Case.File, Width, Height));
        // Shot.Width and Shot.Height include the frame, so the picture must show the whole window
        // and not just its client area.
        EXPECT_EQ(Width, Run.Shot.Width());
        EXPECT_EQ(Height, Run.Shot.Height());
        // Labels start 8 pixels from the top, so client point (2, 2) shows the bare background,
        // which must have the system's dialog colour.
        EXPECT_EQ(Run.Client_Corner, GetSysColor(COLOR_BTNFACE));
    }
}

} // namespace
