// The application object and the screen facts the forms ask for.
#pragma once

#include "winui/form.h"

#include <functional>
#include <string>

class TApplication {
  public:
    void Initialize();
    // Shows the main form and runs the message loop until it closes.
    void Run(TForm& Main_Form);
    TForm* Main_Form() const { return m_Main_Form; }
    // Keeps the first form made as the main form; closing it ends the program.
    void Form_Created(TForm& Form);
    void Form_Destroyed(TForm& Form);
    TForm* Form_Of(HWND Window) const;
    // Shows a text about an error that no handler caught (the window stays open).
    std::function<void(const std::u16string&)> OnException;
    void Show_Exception(const std::u16string& Text);

  private:
    TForm* m_Main_Form = nullptr;
    std::vector<TForm*> m_Forms;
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
// Runs Action and turns any exception into a text for Application.Show_Exception.
void Guard_Handler(const std::function<void()>& Action) noexcept;
} // namespace winui
