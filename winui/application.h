// The application object and the screen facts the forms ask for.
#pragma once

#include "winui/exception_guard.h"
#include "winui/form_list.h"

#include <windows.h>

#include <functional>
#include <string>

class TForm;

class TApplication {
  public:
    void Initialize();
    // Shows the main form and runs the message loop until it closes; closing the main form ends
    // the program.
    void Run(TForm& Main_Form);
    TForm* Main_Form() const { return winui::Main_Form(); }
    // Shows a text about an error that no handler caught (the window stays open).
    std::function<void(const std::u16string&)>& OnException = winui::Exception_Handler();
    void Show_Exception(const std::u16string& Text) { winui::Show_Exception(Text); }
};

extern TApplication Application;

// Screen position of the mouse pointer.
POINT Mouse_Position();
// Size of the primary screen in pixels.
int Screen_Width();
int Screen_Height();

namespace winui {
// Lets a test pretend another screen size; 0 and 0 go back to the real one.
void Override_Screen_Size(int Width, int Height);
} // namespace winui
