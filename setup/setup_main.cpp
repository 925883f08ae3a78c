// The installer's entry: the unit Tools starts, then the main window runs until it closes.
#include "setup/command_line.h"
#include "setup/main_form.h"
#include "setup/update_package_window.h"
#include "tools/dialogs/date_format.h"
#include "tools/dialogs/tools_form.h"
#include "tools/texts/error_proc.h"
#include "tools/texts/message_dialogs.h"

#include <memory>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // The unit Tools: Current_Language starts as 'D'; errors are shown in a message box.
    Error_Proc = Show_Message;
    Init_Date_Format();

    // One argument names the package, which is then read without the file-open dialog.
    std::vector<std::u16string> words =
        Split_Command_Line(reinterpret_cast<const char16_t*>(GetCommandLineW()));
    if (words.size() == 2) Package_Argument = words[1];

    Application.Initialize();
    // An error that no handler catches is shown, and the window stays open.
    Application.OnException = Show_Message;
    auto Main_Window = std::make_unique<TForm1>();
    Form1 = Main_Window.get();
    auto Tools_Form = std::make_unique<TForm_Tools>();
    Form_Tools = Tools_Form.get();
    Application.Run(*Form1);
    return 0;
}
