/*
 * Waits for, reads, drives and pictures real windows on behalf of GUI tests. Waiting means
 * checking a condition again and again against a deadline, either while handling the calling
 * thread's messages or while merely sleeping, which suits a thread that does not own the window.
 * The modal driver builds on the sleeping wait: its second thread looks for a window of the thread
 * that created it, runs the action there and leaves the result for Finish to read after the join.
 * Screenshots are copied from the screen into memory, then packed with zlib into a PNG whose
 * header can be read back.
 */
#include "gui_test_support.h"

#include "winui/handles.h"

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstring>

namespace gui_test {

namespace {
using Clock = std::chrono::steady_clock;

// The steady clock keeps a change of the system time from stretching or cutting a wait.
Clock::time_point Deadline(unsigned Milliseconds) {
    return Clock::now() + std::chrono::milliseconds(Milliseconds);
}
} // namespace

// Condition is checked before the deadline, so one that already holds succeeds even with a
// deadline of 0.
bool Pump_Until(const std::function<bool()>& Condition, unsigned Deadline_Ms) {
    const auto End = Deadline(Deadline_Ms);
    while (!Condition()) {
        if (Clock::now() >= End) return false;
        MSG Message{};
        while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
            if (Message.message == WM_QUIT) {
                // The quit message has been taken off the queue here, so it is posted again with
                // its exit code for the caller's own message loop.
                PostQuitMessage(static_cast<int>(Message.wParam));
                return Condition();
            }
            TranslateMessage(&Message);
            DispatchMessageW(&Message);
        }
        if (Condition()) return true;
        // Sleeps until a message arrives, but at most 20 ms, since Condition may come true through
        // another thread without any message here.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

// Handles no messages, so a condition that depends on the calling thread's own windows reacting
// would not come true here.
bool Wait_Until(const std::function<bool()>& Condition, unsigned Deadline_Ms) {
    const auto End = Deadline(Deadline_Ms);
    while (!Condition()) {
        if (Clock::now() >= End) return false;
        Sleep(10);
    }
    return true;
}

// Each message has a limit of 2 seconds, so a hung window cannot block the test; if the length
// cannot be read, the result is empty.
std::u16string Text_Of(HWND Window) {
    DWORD_PTR Length = 0;
    if (!SendMessageTimeoutW(Window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &Length)) return {};
    // WM_GETTEXT counts the closing null in the buffer size but not in its result: "abc" needs 4
    // units and reports 3, to which the text is then cut.
    std::u16string Text(Length + 1, u'\0');
    DWORD_PTR Copied = 0;
    SendMessageTimeoutW(Window, WM_GETTEXT, Length + 1, reinterpret_cast<LPARAM>(Text.data()),
                        SMTO_ABORTIFHUNG, 2000, &Copied);
    Text.resize(Copied);
    return Text;
}

namespace {
std::u16string Class_Of(HWND Window) {
    wchar_t Name[64] = {};
    GetClassNameW(Window, Name, 64);
    return reinterpret_cast<const char16_t*>(Name);
}
} // namespace

// Ignores case, as Windows does with class names. The pointers lead into Children, so they hold
// only while this snapshot lives and its list is unchanged.
std::vector<const Child_Snapshot*> Window_Snapshot::Of_Class(const std::u16string& Name) const {
    std::vector<const Child_Snapshot*> Found;
    for (const auto& Child : Children)
        if (CompareStringOrdinal(winui::Wide(Child.Class_Name), -1, winui::Wide(Name), -1, TRUE) ==
            CSTR_EQUAL)
            Found.push_back(&Child);
    return Found;
}

// If several children share an id, the first in the list is returned.
const Child_Snapshot* Window_Snapshot::With_Id(int Id) const {
    for (const auto& Child : Children)
        if (Child.Id == Id) return &Child;
    return nullptr;
}

Window_Snapshot Snapshot(HWND Window) {
    Window_Snapshot Shot;
    Shot.Window = Window;
    Shot.Class_Name = Class_Of(Window);
    Shot.Caption = Text_Of(Window);
    GetWindowRect(Window, &Shot.Place);
    GetClientRect(Window, &Shot.Client);
    for (HWND Child = GetWindow(Window, GW_CHILD); Child; Child = GetWindow(Child, GW_HWNDNEXT)) {
        Child_Snapshot Item{};
        Item.Window = Child;
        Item.Class_Name = Class_Of(Child);
        Item.Text = Text_Of(Child);
        Item.Id = GetDlgCtrlID(Child);
        GetWindowRect(Child, &Item.Place);
        // Treats the rectangle as two points and moves both from screen to client coordinates.
        // With the client origin at (108, 131), a corner at (118, 151) becomes (10, 20).
        MapWindowPoints(HWND_DESKTOP, Window, reinterpret_cast<POINT*>(&Item.Place), 2);
        // Also false for every child while the form itself is hidden; the child's own WS_VISIBLE
        // bit is in Style.
        Item.Visible = IsWindowVisible(Child);
        Item.Style = GetWindowLongPtrW(Child, GWL_STYLE);
        Shot.Children.push_back(Item);
    }
    return Shot;
}

namespace {
struct Search {
    DWORD Thread_Id;
    std::u16string Class_Name;
    HWND Found;
};

// Returning FALSE ends the enumeration at the first match. Unlike Of_Class, the comparison is
// case-sensitive, so the name must be spelled as the class was registered.
BOOL CALLBACK Match_Window(HWND Window, LPARAM State) {
    auto& Wanted = *reinterpret_cast<Search*>(State);
    if (IsWindowVisible(Window) && Class_Of(Window) == Wanted.Class_Name) {
        Wanted.Found = Window;
        return FALSE;
    }
    return TRUE;
}
} // namespace

HWND Find_Window(DWORD Thread_Id, const std::u16string& Class_Name) {
    Search Wanted{Thread_Id, Class_Name, nullptr};
    EnumThreadWindows(Thread_Id, Match_Window, reinterpret_cast<LPARAM>(&Wanted));
    return Wanted.Found;
}

// Call it from a thread other than Form's: the wait handles no messages, so on Form's own thread a
// pending paint would stay pending until the deadline.
bool Wait_Painted(HWND Form, unsigned Deadline_Ms) {
    return Wait_Until(
        [Form] {
            DWORD_PTR Ignored = 0;
            // A sent message is answered only when the thread looks at its queue again, so after
            // the answer the paints queued before it are due next.
            SendMessageTimeoutW(Form, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &Ignored);
            if (GetUpdateRect(Form, nullptr, FALSE)) return false;
            for (HWND Child = GetWindow(Form, GW_CHILD); Child; Child = GetWindow(Child, GW_HWNDNEXT))
                if (IsWindowVisible(Child) && GetUpdateRect(Child, nullptr, FALSE)) return false;
            return true;
        },
        Deadline_Ms);
}

void Post_Key(HWND Form, WPARAM Virtual_Key) {
    GUITHREADINFO Info{};
    Info.cbSize = sizeof(Info);
    HWND Target = Form;
    // Asks for the focus of Form's thread, because GetFocus sees only the calling thread's.
    // Without a focused window the key goes to Form.
    if (GetGUIThreadInfo(GetWindowThreadProcessId(Form, nullptr), &Info) && Info.hwndFocus)
        Target = Info.hwndFocus;
    PostMessageW(Target, WM_KEYDOWN, Virtual_Key, 1);
    // The low bit is a repeat count of 1; the two top bits say that the key was down and is now
    // released.
    PostMessageW(Target, WM_KEYUP, Virtual_Key, static_cast<LPARAM>(0xC0000001u));
}

void Post_Chars(HWND Window, const std::u16string& Text) {
    for (char16_t Ch : Text)
        PostMessageW(Window, WM_CHAR, Ch, 1);
}

// Must run on the UI thread before the modal call, since it is this thread's windows that are
// searched.
Modal_Driver::Modal_Driver(std::u16string Class_Name, std::function<void(HWND)> Action,
                           unsigned Deadline_Ms) {
    const DWORD Ui_Thread = GetCurrentThreadId();
    // Started in the body, when both flags are already initialised. The lambda owns its copies of
    // the name and action because it outlives the constructor's parameters.
    m_Thread = std::thread([this, Ui_Thread, Class_Name = std::move(Class_Name), Action = std::move(Action),
                            Deadline_Ms] {
        HWND Window = nullptr;
        const bool Found =
            Wait_Until([&] { return (Window = Find_Window(Ui_Thread, Class_Name)) != nullptr; }, Deadline_Ms);
        bool Succeeded = false;
        if (Found) {
            // An exception that left the thread function would end the whole process, so it only
            // counts as a failure.
            try {
                Action(Window);
                Succeeded = true;
            } catch (...) {
            }
        }
        // Searches again, as the window may have closed meanwhile or come up after the deadline.
        // WM_CLOSE is posted so that this thread does not wait for the UI thread.
        if (!Succeeded) {
            // Never leave the UI thread stuck in a modal run.
            if (HWND Left_Open = Find_Window(Ui_Thread, Class_Name)) PostMessageW(Left_Open, WM_CLOSE, 0, 0);
        }
        m_Succeeded = Succeeded;
        m_Done = true;
    });
}

// Destroying a std::thread that is still joinable ends the process, and the thread uses this
// object until it finishes.
Modal_Driver::~Modal_Driver() {
    if (m_Thread.joinable()) m_Thread.join();
}

// Call it after the modal call has returned: the join handles no messages, so the UI thread could
// not serve the dialog meanwhile. A second call skips the join and gives the same result.
bool Modal_Driver::Finish() {
    if (m_Thread.joinable()) m_Thread.join();
    return m_Succeeded;
}

namespace {
void Put_Big_Endian(std::vector<unsigned char>& Out, uint32_t Value) {
    for (int Shift = 24; Shift >= 0; Shift -= 8)
        Out.push_back(static_cast<unsigned char>(Value >> Shift));
}

// Type must have four characters. The length counts only Data, while the checksum covers type and
// data, hence Start after the length; an empty IEND has length 0 but still a checksum.
void Put_Chunk(std::vector<unsigned char>& Out, const char* Type, const std::vector<unsigned char>& Data) {
    Put_Big_Endian(Out, static_cast<uint32_t>(Data.size()));
    const size_t Start = Out.size();
    Out.insert(Out.end(), Type, Type + 4);
    Out.insert(Out.end(), Data.begin(), Data.end());
    Put_Big_Endian(
        Out, static_cast<uint32_t>(crc32(0, Out.data() + Start, static_cast<uInt>(Out.size() - Start))));
}
} // namespace

Screen_Image Capture(HWND Window) {
    Screen_Image Image;
    RECT Place{};
    GetWindowRect(Window, &Place);
    const int Width = Place.right - Place.left;
    const int Height = Place.bottom - Place.top;
    if (Width <= 0 || Height <= 0) return Image;

    // The screen shows what is on top: other tests' windows on the same display must not cover
    // this one while it is read. Painted at once, from whichever thread owns it.
    constexpr UINT Keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    SetWindowPos(Window, HWND_TOPMOST, 0, 0, 0, 0, Keep);
    RedrawWindow(Window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);

    winui::Window_Dc Screen(nullptr);
    winui::Memory_Dc Memory(CreateCompatibleDC(Screen.Get()));
    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof(Info.bmiHeader);
    Info.bmiHeader.biWidth = Width;
    // A negative height puts the top row first in memory. At 32 bits a pixel rows have no padding,
    // so pixel K starts at byte K * 4, in the order blue, green, red.
    Info.bmiHeader.biHeight = -Height;
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    Info.bmiHeader.biCompression = BI_RGB;
    void* Bits = nullptr;
    winui::Bitmap_Handle Bitmap(CreateDIBSection(Screen.Get(), &Info, DIB_RGB_COLORS, &Bits, nullptr, 0));
    if (!Bitmap.Valid()) return Image;
    {
        winui::Selected_Object Selected(Memory.Get(), Bitmap.Get());
        BitBlt(Memory.Get(), 0, 0, Width, Height, Screen.Get(), Place.left, Place.top, SRCCOPY);
        // GDI may hold drawing calls back, so they must be finished before Bits is read directly.
        GdiFlush();
    }
    SetWindowPos(Window, HWND_NOTOPMOST, 0, 0, 0, 0, Keep);
    Image.Width = Width;
    Image.Height = Height;
    Image.Pixels.reserve(static_cast<size_t>(Width) * Height);
    const auto* Pixels = static_cast<const unsigned char*>(Bits);
    for (size_t K = 0; K < static_cast<size_t>(Width) * Height; ++K)
        Image.Pixels.push_back(RGB(Pixels[K * 4 + 2], Pixels[K * 4 + 1], Pixels[K * 4]));
    return Image;
}

// The image starts at the window frame, not the client area. For a window at (100, 100) with its
// client origin at (108, 131), client point (5, 5) is image point (13, 36). The window must not
// have moved since the capture, and the point must lie inside the image.
COLORREF Client_Pixel(HWND Window, const Screen_Image& Image, POINT Client_Point) {
    RECT Place{};
    GetWindowRect(Window, &Place);
    ClientToScreen(Window, &Client_Point);
    return Image.At(Client_Point.x - Place.left, Client_Point.y - Place.top);
}

bool Save_Screenshot(HWND Window, const std::string& Path) {
    const Screen_Image Image = Capture(Window);
    const int Width = Image.Width;
    const int Height = Image.Height;
    if (Width <= 0 || Height <= 0) return false;

    std::vector<unsigned char> Raw;
    Raw.reserve(static_cast<size_t>(Height) * (Width * 3 + 1));
    for (int Y = 0; Y < Height; ++Y) {
        // Each PNG row starts with a filter byte, 0 for none, so a row 2 pixels wide takes 2 * 3 +
        // 1 = 7 bytes.
        Raw.push_back(0);
        for (int X = 0; X < Width; ++X) {
            const COLORREF Pixel = Image.At(X, Y);
            Raw.push_back(GetRValue(Pixel));
            Raw.push_back(GetGValue(Pixel));
            Raw.push_back(GetBValue(Pixel));
        }
    }

    // Packed_Size goes in as the room available, the worst case, and comes back as the size used,
    // to which Packed is then cut.
    uLongf Packed_Size = compressBound(static_cast<uLong>(Raw.size()));
    std::vector<unsigned char> Packed(Packed_Size);
    if (compress(Packed.data(), &Packed_Size, Raw.data(), static_cast<uLong>(Raw.size())) != Z_OK)
        return false;
    Packed.resize(Packed_Size);

    std::vector<unsigned char> Png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> Header;
    Put_Big_Endian(Header, static_cast<uint32_t>(Width));
    Put_Big_Endian(Header, static_cast<uint32_t>(Height));
    Header.insert(Header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, no interlace
    Put_Chunk(Png, "IHDR", Header);
    Put_Chunk(Png, "IDAT", Packed);
    Put_Chunk(Png, "IEND", {});

    std::FILE* File = std::fopen(Path.c_str(), "wb");
    if (!File) return false;
    const bool Written = std::fwrite(Png.data(), 1, Png.size(), File) == Png.size();
    // fclose comes first in the condition so that the file is closed even after a short write; its
    // own failure counts too, as buffered data may be written only then.
    return std::fclose(File) == 0 && Written;
}

// The first 24 bytes suffice: 8 of signature, 4 of length, 4 of type, then width at 16 and height
// at 20. On failure Width and Height stay unchanged.
bool Png_Size(const std::string& Path, int& Width, int& Height) {
    std::FILE* File = std::fopen(Path.c_str(), "rb");
    if (!File) return false;
    unsigned char Start[24] = {};
    const bool Read = std::fread(Start, 1, sizeof Start, File) == sizeof Start;
    std::fclose(File);
    static const unsigned char Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!Read || std::memcmp(Start, Signature, 8) != 0 || std::memcmp(Start + 12, "IHDR", 4) != 0)
        return false;
    const auto Big_Endian = [&](int At) {
        return static_cast<int>(static_cast<uint32_t>(Start[At]) << 24 |
                                static_cast<uint32_t>(Start[At + 1]) << 16 |
                                static_cast<uint32_t>(Start[At + 2]) << 8 | Start[At + 3]);
    };
    Width = Big_Endian(16);
    Height = Big_Endian(20);
    return true;
}

} // namespace gui_test
