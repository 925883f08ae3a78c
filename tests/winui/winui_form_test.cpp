// Forms on real windows: sizes read back, border styles, modal runs and their keys, exceptions
// kept inside window procedures, the painted pause.
#include "gui_test_support.h"
#include "winui/winui.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using gui_test::Modal_Driver;

// A client rectangle starts at 0,0, so right and bottom are directly its width and height.
RECT Client_Of(HWND Window) {
    RECT Area{};
    GetClientRect(Window, &Area);
    return Area;
}

TEST(Form, SizesAreThoseOfTheRealWindow) {
    TForm Form;
    Form.Set_Bounds(30, 40, 300, 200);
    RECT Place{};
    GetWindowRect(Form.Handle(), &Place);
    EXPECT_EQ(Form.Left(), 30);
    EXPECT_EQ(Form.Top(), 40);
    // The width is checked against the window's own rectangle and not against 300, so the form
    // must report what Windows gave it.
    EXPECT_EQ(Form.Width(), Place.right - Place.left);
    EXPECT_EQ(Form.Height(), 200);
    EXPECT_EQ(Form.ClientWidth(), Client_Of(Form.Handle()).right);
    // Caption and borders take their share of the outer height.
    EXPECT_LT(Form.ClientHeight(), Form.Height());

    // Both client sizes are checked only after both calls, so setting the height must not disturb
    // the width set before it.
    Form.Set_ClientWidth(250);
    Form.Set_ClientHeight(120);
    EXPECT_EQ(Client_Of(Form.Handle()).right, 250);
    EXPECT_EQ(Client_Of(Form.Handle()).bottom, 120);
}

TEST(Form, DialogBorderKeepsTheOuterSizeAndDropsMinimiseAndMaximise) {
    TForm Form;
    Form.Set_Bounds(10, 10, 220, 150);
    // The new border has a different thickness. With the outer size kept at 220 by 150, the client
    // area has to absorb the difference.
    Form.Set_BorderStyle(bsDialog);
    EXPECT_EQ(Form.Width(), 220);
    EXPECT_EQ(Form.Height(), 150);
    const LONG_PTR Style = GetWindowLongPtrW(Form.Handle(), GWL_STYLE);
    EXPECT_FALSE(Style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    EXPECT_TRUE(Style & WS_CAPTION);
    // One fixed frame on each side: if it is 3 pixels wide, an outer width of 220 leaves a client
    // width of 214.
    EXPECT_EQ(Form.Width() - Form.ClientWidth(), 2 * (GetSystemMetrics(SM_CXFIXEDFRAME)));
}

TEST(Form, ControlsGoWithTheirForm) {
    // The handle is kept outside the block because the label object belongs to the form; after the
    // block its pointer must not be used, while a handle can still be tested.
    HWND Label_Window = nullptr;
    {
        TForm Form;
        Label_Window = Form.Add<TLabel>()->Handle();
        ASSERT_TRUE(IsWindow(Label_Window));
    }
    EXPECT_FALSE(IsWindow(Label_Window));
}

// Each way of ending a modal run, with the result it must give.
TEST(Form, ModalRunEndsWithTheResultOfTheWayItWasClosed) {
    struct Case {
        const char* Name;
        std::function<void(HWND, HWND)> Close; // form, the button with modal result 6
        int Expected;
    };
    // The actions post their messages instead of sending them, so that they pass through the modal
    // loop, where Enter, Esc and access keys are handled. Bit 29 of the WM_SYSCHAR parameter says
    // that Alt is held. Esc gives the No button's 7, whereas closing the window presses no button
    // and gives mrCancel.
    const Case Cases[] = {
        {"button with a modal result", [](HWND, HWND Button) { PostMessageW(Button, BM_CLICK, 0, 0); }, 6},
        {"Enter presses the default button", [](HWND Form, HWND) { gui_test::Post_Key(Form, VK_RETURN); }, 6},
        {"Esc presses the cancel button", [](HWND Form, HWND) { gui_test::Post_Key(Form, VK_ESCAPE); }, 7},
        {"close box", [](HWND Form, HWND) { PostMessageW(Form, WM_SYSCOMMAND, SC_CLOSE, 0); }, mrCancel},
        {"Alt+F4 (WM_CLOSE)", [](HWND Form, HWND) { PostMessageW(Form, WM_CLOSE, 0, 0); }, mrCancel},
        {"access key", [](HWND Form, HWND) { PostMessageW(Form, WM_SYSCHAR, 'y', 1 << 29); }, 6},
    };
    for (const auto& Test_Case : Cases) {
        SCOPED_TRACE(Test_Case.Name);
        TForm Form;
        Form.Set_Bounds(100, 100, 260, 120);
        Form.Set_BorderStyle(bsDialog);
        auto* Yes = Form.Add<TButton>(6);
        Yes->Set_Bounds(10, 10, 80, 23);
        Yes->Set_Caption(u"&Yes");
        Yes->Set_ModalResult(mrYes);
        Yes->Set_Default(true);
        auto* No = Form.Add<TButton>(7);
        No->Set_Bounds(100, 10, 80, 23);
        No->Set_Caption(u"&No");
        No->Set_ModalResult(mrNo);
        No->Set_Cancel(true);
        const HWND Yes_Window = Yes->Handle();
        // ShowModal returns only when the run is over, so the driver must exist beforehand and its
        // callback has to bring about the end.
        Modal_Driver Driver(u"TForm", [&](HWND Window) { Test_Case.Close(Window, Yes_Window); });
        EXPECT_EQ(Form.ShowModal(), Test_Case.Expected);
        EXPECT_TRUE(Driver.Finish());
        // Ending the run hides the form; the object and its controls live on until the end of the
        // loop body.
        EXPECT_FALSE(Form.Visible());
    }
}

TEST(Form, ModalRunDisablesTheOtherWindowsOfTheProgramUntilItEnds) {
    TForm Other(u"TOther_Form");
    Other.Set_Bounds(0, 0, 200, 100);
    Other.Show();
    TForm Dialog;
    Dialog.Set_Bounds(50, 50, 200, 100);
    // Starts as true, so the check below also fails if the callback never runs.
    bool Other_Enabled_During = true;
    Modal_Driver Driver(u"TForm", [&](HWND Window) {
        // The state is sampled during the run, since the other window is enabled again by the time
        // ShowModal returns.
        Other_Enabled_During = IsWindowEnabled(Other.Handle());
        PostMessageW(Window, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(Dialog.ShowModal(), mrCancel);
    EXPECT_TRUE(Driver.Finish());
    EXPECT_FALSE(Other_Enabled_During);
    EXPECT_TRUE(IsWindowEnabled(Other.Handle()));
}

TEST(Form, QuitDuringModalRunEndsItAndReachesTheOuterLoop) {
    TForm Dialog;
    Modal_Driver Driver(u"TForm", [&](HWND Window) {
        // WM_QUIT goes to the thread that owns the dialog, found through its window, with 3 as an
        // exit code that can be recognised later.
        PostThreadMessageW(GetWindowThreadProcessId(Window, nullptr), WM_QUIT, 3, 0);
    });
    EXPECT_EQ(Dialog.ShowModal(), mrCancel);
    EXPECT_TRUE(Driver.Finish());
    MSG Message{};
    // The modal loop had to take WM_QUIT to end, so finding it here with code 3 shows it was
    // passed on for the outer loop. Removing it keeps it from ending the loops of later tests.
    ASSERT_TRUE(PeekMessageW(&Message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(Message.wParam, 3u);
}

TEST(Form, ExceptionInAHandlerIsShownAndTheWindowStaysUsable) {
    std::u16string Shown;
    // Application outlives the test while the handler refers to the local Shown, so it is taken
    // out again at the end.
    Application.OnException = [&](const std::u16string& Text) { Shown = Text; };
    TForm Dialog;
    auto* Thrower = Dialog.Add<TButton>(10);
    Thrower->OnClick = [] { throw std::runtime_error("broken handler"); };
    auto* Ok = Dialog.Add<TButton>(1);
    Ok->Set_ModalResult(mrOk);
    const HWND Thrower_Window = Thrower->Handle();
    const HWND Ok_Window = Ok->Handle();
    // Both clicks are queued at once. The second can end the run with mrOk only if the exception
    // of the first was caught and the loop went on.
    Modal_Driver Driver(u"TForm", [&](HWND) {
        PostMessageW(Thrower_Window, BM_CLICK, 0, 0);
        PostMessageW(Ok_Window, BM_CLICK, 0, 0);
    });
    EXPECT_EQ(Dialog.ShowModal(), mrOk);
    EXPECT_TRUE(Driver.Finish());
    EXPECT_EQ(Shown, u"broken handler");

    // The same handler pressed through Enter, from the modal loop itself.
    Shown.clear();
    // As the default button, the thrower is now what Enter presses. The same form is run modally a
    // second time, which must work after the first run.
    Thrower->Set_Default(true);
    Modal_Driver Keys(u"TForm", [&](HWND Window) {
        gui_test::Post_Key(Window, VK_RETURN);
        PostMessageW(Ok_Window, BM_CLICK, 0, 0);
    });
    EXPECT_EQ(Dialog.ShowModal(), mrOk);
    EXPECT_TRUE(Keys.Finish());
    EXPECT_EQ(Shown, u"broken handler");
    Application.OnException = nullptr;
}

TEST(Form, ActivationRunsAfterTheFormIsActive) {
    TForm Form;
    int Activations = 0;
    Form.OnActivate = [&] { ++Activations; };
    Form.Show();
    // Windows delivers activation messages during this call, so a handler called directly from
    // them would already have been counted below.
    SetActiveWindow(Form.Handle());
    // Not inside the activation itself: handed on through the queue.
    EXPECT_EQ(Activations, 0);
    EXPECT_TRUE(gui_test::Pump_Until([&] { return Activations > 0; }));
}

TEST(Form, CloseOfTheMainFormEndsTheMessageLoop) {
    // Whichever form was made first while no main form existed is the main form.
    TForm Form;
    // Stops the test if another form still holds the role, since the quit message checked below is
    // tied to closing the main form.
    ASSERT_EQ(Application.Main_Form(), &Form);
    Form.Show();
    Form.Close();
    EXPECT_FALSE(Form.Visible());
    MSG Message{};
    // PM_REMOVE also clears the quit message away, so that it cannot end a loop in a later test.
    EXPECT_TRUE(PeekMessageW(&Message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST(PausePainted, AnswersOtherThreadsAndPaintsButKeepsTheOperatorsInputForLater) {
    TForm Form;
    Form.Set_Caption(u"Pause");
    auto* Button = Form.Add<TButton>(5);
    int Clicks = 0;
    Button->OnClick = [&] { ++Clicks; };
    Form.Show();
    // The condition never comes true, so this pumps for the full 50 ms and lets the first paint
    // and activation messages pass before the pause is tried.
    gui_test::Pump_Until([] { return false; }, 50);

    Form.Set_Caption(u"Pause 2");
    // Leaves a repaint pending; the empty update region checked later shows that the pause carried
    // it out.
    InvalidateRect(Form.Handle(), nullptr, TRUE);
    std::u16string Read_Meanwhile;
    // Atomic because the reader thread writes it. The text itself needs no such care: it is
    // compared only after join.
    std::atomic<bool> Read_Done{false};
    std::thread Reader([&] {
        // The click is queued before the caption is read, so it is already waiting while the pause
        // still runs.
        PostMessageW(Button->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        PostMessageW(Button->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        Read_Meanwhile = gui_test::Text_Of(Form.Handle());
        Read_Done = true;
    });
    const ULONGLONG Start = GetTickCount64();
    Pause_Painted(400);
    const ULONGLONG Elapsed = GetTickCount64() - Start;
    Reader.join();
    EXPECT_GE(Elapsed, 400u);
    EXPECT_TRUE(Read_Done);
    EXPECT_EQ(Read_Meanwhile, u"Pause 2");
    EXPECT_FALSE(GetUpdateRect(Form.Handle(), nullptr, FALSE));
    // The pause must leave the click in the queue, neither handling nor dropping it; ordinary
    // pumping then delivers it exactly once.
    EXPECT_EQ(Clicks, 0);
    EXPECT_TRUE(gui_test::Pump_Until([&] { return Clicks == 1; }));
}

TEST(Screen, MousePositionAndInjectableScreenSize) {
    SetCursorPos(123, 234);
    EXPECT_EQ(Mouse_Position().x, 123);
    EXPECT_EQ(Mouse_Position().y, 234);
    EXPECT_EQ(Screen_Width(), GetSystemMetrics(SM_CXSCREEN));
    winui::Override_Screen_Size(640, 480);
    EXPECT_EQ(Screen_Width(), 640);
    EXPECT_EQ(Screen_Height(), 480);
    // Zeros bring back the real screen size. The override is not bound to this test, so leaving it
    // would affect later ones.
    winui::Override_Screen_Size(0, 0);
    EXPECT_EQ(Screen_Height(), GetSystemMetrics(SM_CYSCREEN));
}

} // namespace
