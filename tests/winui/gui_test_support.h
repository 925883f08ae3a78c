// Helpers for tests on real windows: waiting on conditions with deadlines, driving modal
// dialogs from a second thread through window messages, snapshots and screenshots.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace gui_test {

// Handles this thread's messages until Condition holds or the deadline passes.
bool Pump_Until(const std::function<bool()>& Condition, unsigned Deadline_Ms = 5000);
// Polls Condition (without handling messages) until it holds or the deadline passes.
bool Wait_Until(const std::function<bool()>& Condition, unsigned Deadline_Ms = 5000);

struct Child_Snapshot {
    HWND Window;
    std::u16string Class_Name;
    std::u16string Text;
    int Id;
    RECT Place; // in the client coordinates of the form
    bool Visible;
    LONG_PTR Style;
};

struct Window_Snapshot {
    HWND Window = nullptr;
    std::u16string Class_Name;
    std::u16string Caption;
    RECT Place{}; // on the screen
    RECT Client{};
    std::vector<Child_Snapshot> Children; // in creation order
    int Width() const { return Place.right - Place.left; }
    int Height() const { return Place.bottom - Place.top; }
    std::vector<const Child_Snapshot*> Of_Class(const std::u16string& Class_Name) const;
    const Child_Snapshot* With_Id(int Id) const;
};

// Reads a window and its children with messages that work across threads.
Window_Snapshot Snapshot(HWND Window);
std::u16string Text_Of(HWND Window);

// A visible top-level window of the class that belongs to the thread, or nullptr.
HWND Find_Window(DWORD Thread_Id, const std::u16string& Class_Name);
// Waits until the windows of Form have no pending paint (the form's thread answers meanwhile).
bool Wait_Painted(HWND Form, unsigned Deadline_Ms = 5000);

// Posts a key press (down and up) to the window that has the focus in Form's thread.
void Post_Key(HWND Form, WPARAM Virtual_Key);
// Types characters into a window through WM_CHAR, as the keyboard would.
void Post_Chars(HWND Window, const std::u16string& Text);

// Runs Action on its own thread as soon as a window of the class shows up in the calling
// (UI) thread, while that thread is inside a modal call. If no such window shows up by the
// deadline, or Action throws, it closes what it finds and reports the failure.
class Modal_Driver {
  public:
    Modal_Driver(std::u16string Class_Name, std::function<void(HWND)> Action, unsigned Deadline_Ms = 10000);
    ~Modal_Driver();
    Modal_Driver(const Modal_Driver&) = delete;
    Modal_Driver& operator=(const Modal_Driver&) = delete;
    // Joins the thread; true when the action ran to its end.
    bool Finish();

  private:
    std::thread m_Thread;
    std::atomic<bool> m_Done{false};
    std::atomic<bool> m_Succeeded{false};
};

// The screen area of a window (frame included), pixel by pixel.
struct Screen_Image {
    int Width = 0;
    int Height = 0;
    std::vector<COLORREF> Pixels; // row by row from the top
    COLORREF At(int X, int Y) const { return Pixels[static_cast<size_t>(Y) * Width + X]; }
};
Screen_Image Capture(HWND Window);

// The colour that Window shows at a point of its client area.
COLORREF Client_Pixel(HWND Window, const Screen_Image& Image, POINT Client_Point);

// Saves the screen area of Window (frame included) as a PNG file.
bool Save_Screenshot(HWND Window, const std::string& Path);
// Width and height from a PNG file's header; false when the file is no PNG.
bool Png_Size(const std::string& Path, int& Width, int& Height);

} // namespace gui_test
