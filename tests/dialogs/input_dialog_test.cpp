// The input dialog on real windows: field widths and limits of the length codes, capitals,
// trimming, the ways of closing it, and keeping it on the screen.
#include "gui_test_support.h"
#include "tools/dialogs/input_dialog.h"
#include "tools/texts/language_text.h"
#include "winui/application.h"

#include <gtest/gtest.h>

namespace {

// Holds what was read while the dialog was open, so that tests can check it after the window has
// gone.
struct Dialog_Run {
    gui_test::Window_Snapshot Shot;
    std::u16string Field_Text;
    LRESULT Limit = 0;
    bool Upper_Case = false;
    bool Result = false;
};

// Shows the dialog, lets Act type and close it, and reads what it showed meanwhile.
Dialog_Run Run_Dialog(int Left, int Top, int Field_Length, std::u16string& Text,
                      const std::function<void(HWND Dialog, HWND Field)>& Act,
                      const std::string& Screenshot = {}) {
    Dialog_Run Run;
    // The driver must exist before Input_Dialog is called, because that call returns only when the
    // dialog has been closed, and the closing is done from this callback. The callback fills Run
    // by reference, so Run is declared first.
    gui_test::Modal_Driver Driver(u"TForm", [&](HWND Dialog) {
        gui_test::Wait_Painted(Dialog);
        Run.Shot = gui_test::Snapshot(Dialog);
        const HWND Field = GetDlgItem(Dialog, Input_Field_Id);
        Run.Field_Text = gui_test::Text_Of(Field);
        Run.Limit = SendMessageW(Field, EM_GETLIMITTEXT, 0, 0);
        Run.Upper_Case = GetWindowLongPtrW(Field, GWL_STYLE) & ES_UPPERCASE;
        if (!Screenshot.empty()) gui_test::Save_Screenshot(Dialog, Screenshot);
        // Last, because Act closes the dialog and the field could then no longer be read.
        Act(Dialog, Field);
    });
    Run.Result = Input_Dialog(Left, Top, Field_Length, u"&Directory", u"Path:", Text);
    EXPECT_TRUE(Driver.Finish());
    return Run;
}

void Press_Enter(HWND Dialog, HWND) {
    gui_test::Post_Key(Dialog, VK_RETURN);
}

// What a single-line edit control reports once its limit has been set to 0, meaning no limit of
// its own.
constexpr LRESULT No_Maximum = 0x7FFFFFFE;

class InputDialogTest : public ::testing::Test {
  protected:
    // The language is a global that other tests may have changed. The result of CreateDirectoryW
    // is ignored because it also fails when the folder already exists.
    void SetUp() override {
        Current_Language = u'E';
        CreateDirectoryW(L"screenshots", nullptr);
    }
    // Gives the real screen size back, also after a test that stopped at a failed ASSERT.
    void TearDown() override { winui::Override_Screen_Size(0, 0); }
};

// The field is 7 pixels per character plus 20 wide: 30 gives 230 and 1000 gives 7020. Above 1000
// the code means the rest without a maximum, so 1060 is as wide as 60 (440) but unlimited, while
// 1000 itself is an ordinary length. A negative code uses its amount and turns on capitals: -8
// gives 76 pixels, 8 characters. Code 0 leaves the bare 20 pixels and no maximum.
TEST_F(InputDialogTest, LengthCodesGiveFieldWidthAndMaximum) {
    const struct Case {
        int Field_Length;
        int Width;
        LRESULT Limit;
        bool Upper_Case;
    } Cases[] = {
        {60, 440, 60, false},           {30, 230, 30, false},      {40, 300, 40, false},
        {1060, 440, No_Maximum, false}, {1000, 7020, 1000, false}, {-8, 76, 8, true},
        {0, 20, No_Maximum, false},
    };
    for (const auto& Test_Case : Cases) {
        SCOPED_TRACE(Test_Case.Field_Length);
        std::u16string Text = u"x";
        const auto Run = Run_Dialog(100, 100, Test_Case.Field_Length, Text, Press_Enter);
        const auto& Shot = Run.Shot;
        const auto* Field = Shot.With_Id(Input_Field_Id);
        const auto* Prompt = Shot.Of_Class(u"Static").at(0);
        ASSERT_TRUE(Field);
        EXPECT_EQ(Shot.Caption, u"Directory");
        EXPECT_EQ(Prompt->Text, u"Path:");
        EXPECT_EQ(Prompt->Place.left, 10);
        EXPECT_EQ(Prompt->Place.top, 10);
        EXPECT_EQ(Field->Place.right - Field->Place.left, Test_Case.Width);
        // The label starts at 10, so 18 plus its width leaves a gap of 8 between label and field.
        EXPECT_EQ(Field->Place.left, Prompt->Place.right - Prompt->Place.left + 18);
        EXPECT_EQ(Field->Place.top, 10);
        EXPECT_EQ(Run.Limit, Test_Case.Limit);
        EXPECT_EQ(Run.Upper_Case, Test_Case.Upper_Case);

        // The client area ends 20 pixels right of the field (or keeps the starting width) and
        // 48 below it; the buttons stand 18 below the field.
        const int Frame_Width = Shot.Width() - Shot.Client.right;
        // Windows keeps a top-level window within its largest tracking size: the 7020-pixel
        // field of code 1000 gets a window as wide as the system allows.
        if (Field->Place.right + 20 + Frame_Width > GetSystemMetrics(SM_CXMAXTRACK))
            EXPECT_EQ(Shot.Width(), GetSystemMetrics(SM_CXMAXTRACK));
        else if (Field->Place.right + 20 + Frame_Width >= 200)
            EXPECT_EQ(Shot.Client.right, Field->Place.right + 20);
        else
            EXPECT_EQ(Shot.Width(), 200 + 2 * std::max(0, Frame_Width - 8));
        EXPECT_EQ(Shot.Client.bottom, Field->Place.bottom + 48);
        const auto* Ok = Shot.With_Id(1);
        const auto* Cancel = Shot.With_Id(2);
        ASSERT_TRUE(Ok && Cancel);
        EXPECT_EQ(Ok->Place.top, Field->Place.bottom + 18);
        EXPECT_EQ(Cancel->Place.right, Shot.Client.right - 4);
        EXPECT_TRUE(Run.Result);
    }
}

TEST_F(InputDialogTest, TypingStopsAtTheMaximumAndCapitalsAppear) {
    std::u16string Text;
    auto Run = Run_Dialog(100, 100, 3, Text, [](HWND Dialog, HWND Field) {
        SendMessageW(Field, EM_SETSEL, 0, -1);
        gui_test::Post_Chars(Field, u"abcdef");
        gui_test::Post_Key(Dialog, VK_RETURN);
    });
    EXPECT_TRUE(Run.Result);
    EXPECT_EQ(Text, u"abc");

    Text = u"";
    // Six characters fit into the 8 allowed. The capitals must be in the returned text, not only
    // on the screen.
    Run = Run_Dialog(100, 100, -8, Text, [](HWND Dialog, HWND Field) {
        gui_test::Post_Chars(Field, u"c:\\rq5");
        gui_test::Post_Key(Dialog, VK_RETURN);
    });
    EXPECT_EQ(Text, u"C:\\RQ5");

    // A start text longer than the maximum is shown whole.
    Text = u"123456789";
    // The limit of an edit control holds back typing, not text set by the program. A caller can
    // therefore get back more characters than the maximum when the user leaves a long start text
    // as it is.
    Run = Run_Dialog(100, 100, 4, Text, Press_Enter);
    EXPECT_EQ(Run.Field_Text, u"123456789");
    EXPECT_EQ(Text, u"123456789");
}

// The two trimmings differ: the start text loses blanks and line ends only at its end, so the
// leading blanks still show in the field, while the answer is trimmed on both sides.
TEST_F(InputDialogTest, StartTextLosesTrailingBlanksAndTheAnswerIsTrimmed) {
    std::u16string Text = u"  c:\\rq5\\  \r\n";
    const auto Run = Run_Dialog(100, 100, 30, Text, Press_Enter);
    EXPECT_EQ(Run.Field_Text, u"  c:\\rq5\\");
    EXPECT_TRUE(Run.Result);
    EXPECT_EQ(Text, u"c:\\rq5\\");

    Text = u"old";
    Run_Dialog(100, 100, 30, Text, [](HWND Dialog, HWND Field) {
        // Selects everything, so that the typed characters replace "old" instead of being added to
        // it.
        SendMessageW(Field, EM_SETSEL, 0, -1);
        // The tab and the control character 1 must be missing from the answer, just like the
        // blanks.
        gui_test::Post_Chars(Field, u" \tnew \x01");
        gui_test::Post_Key(Dialog, VK_RETURN);
    });
    EXPECT_EQ(Text, u"new");
}

TEST_F(InputDialogTest, CancelEscAndTheCloseBoxLeaveTheTextAlone) {
    const struct Case {
        const char* Name;
        std::function<void(HWND)> Close;
    } Cases[] = {
        {"Cancel button", [](HWND Dialog) { PostMessageW(GetDlgItem(Dialog, 2), BM_CLICK, 0, 0); }},
        {"Esc", [](HWND Dialog) { gui_test::Post_Key(Dialog, VK_ESCAPE); }},
        {"close box", [](HWND Dialog) { PostMessageW(Dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const auto& Test_Case : Cases) {
        SCOPED_TRACE(Test_Case.Name);
        // Blanks at both ends show that a cancelled dialog does not even trim the caller's text;
        // typing first makes sure that the field differs from it.
        std::u16string Text = u"  keep me  ";
        const auto Run = Run_Dialog(100, 100, 30, Text, [&](HWND Dialog, HWND Field) {
            gui_test::Post_Chars(Field, u"typed");
            Test_Case.Close(Dialog);
        });
        EXPECT_FALSE(Run.Result);
        EXPECT_EQ(Text, u"  keep me  ");
    }
}

TEST_F(InputDialogTest, OkButtonAcceptsAnyTextEvenAnEmptyOne) {
    std::u16string Text = u"something";
    const auto Run = Run_Dialog(100, 100, 30, Text, [](HWND Dialog, HWND Field) {
        // Sent, so the field is already empty when the posted click is handled by the dialog's
        // message loop.
        SendMessageW(Field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
        PostMessageW(GetDlgItem(Dialog, 1), BM_CLICK, 0, 0);
    });
    EXPECT_TRUE(Run.Result);
    EXPECT_EQ(Text, u"");
}

// The 440-pixel field makes the dialog wider than the 400-pixel screen, so keeping 10 pixels free
// at the right pushes its left edge below 0, and nothing moves it back. In the second run negative
// coordinates are kept as they were passed. At the bottom 20 pixels stay free.
TEST_F(InputDialogTest, DialogIsMovedBackOntoTheScreenOnlyAtTheRightAndBottom) {
    winui::Override_Screen_Size(400, 300);
    std::u16string Text;
    auto Run = Run_Dialog(100, 250, 60, Text, Press_Enter);
    EXPECT_EQ(Run.Shot.Place.left, 400 - Run.Shot.Width() - 10);
    EXPECT_EQ(Run.Shot.Place.top, 300 - Run.Shot.Height() - 20);

    winui::Override_Screen_Size(0, 0);
    Run = Run_Dialog(-30, -20, 10, Text, Press_Enter);
    EXPECT_EQ(Run.Shot.Place.left, -30);
    EXPECT_EQ(Run.Shot.Place.top, -20);
}

TEST_F(InputDialogTest, Screenshot) {
    std::u16string Text = u"C:\\RQ5\\";
    Run_Dialog(100, 100, 60, Text, Press_Enter, "screenshots/input_dialog.png");
    // The folder is the one made in SetUp, relative to the working directory; Windows takes both
    // kinds of slash for the same path.
    EXPECT_NE(GetFileAttributesW(L"screenshots\\input_dialog.png"), INVALID_FILE_ATTRIBUTES);
}

} // namespace
