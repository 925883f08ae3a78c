/*
 * Lists a process's visible top-level windows and reads, writes and looks up their texts and
 * controls by handle. The enumeration callbacks fill containers that their callers own and pass
 * through LPARAM; the child lookups then filter the finished list from All_Children. Nothing is
 * kept between calls, so a returned handle goes stale once the other program closes that window.
 */
#include "tests/e2e/driver/process_windows.h"
#include "tests/e2e/driver/script.h"

namespace e2e {

namespace {

// Limits each message, not each call: Read_Text sends two, so it can take nearly 4000 ms.
constexpr UINT Answer_Timeout_Ms = 2000;

struct Window_Search {
    DWORD Process_Id;
    std::vector<Window_Info>* Found;
};

BOOL CALLBACK Collect_Top_Level(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Window_Search*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == search->Process_Id && IsWindowVisible(window)) {
        Window_Info info;
        info.Handle = window;
        info.Class_Name = Class_Of(window);
        info.Caption = Read_Text(window).value_or(L"");
        search->Found->push_back(info);
    }
    return TRUE;
}

BOOL CALLBACK Collect_Children(HWND window, LPARAM data) {
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}

// EnumChildWindows descends into nested children itself, so the callback needs no recursion. The
// parent must not be null, or top-level windows would be listed instead.
std::vector<HWND> All_Children(HWND parent) {
    std::vector<HWND> children;
    EnumChildWindows(parent, Collect_Children, reinterpret_cast<LPARAM>(&children));
    return children;
}

} // namespace

std::wstring Class_Of(HWND Window) {
    wchar_t name[256] = {};
    GetClassNameW(Window, name, 256);
    return name;
}

std::vector<Window_Info> Visible_Windows_Of(DWORD Process_Id) {
    std::vector<Window_Info> found;
    Window_Search search{Process_Id, &found};
    EnumWindows(Collect_Top_Level, reinterpret_cast<LPARAM>(&search));
    return found;
}

std::optional<std::wstring> Read_Text(HWND Window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(Window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, Answer_Timeout_Ms, &length))
        return std::nullopt;
    // One extra place for the terminator, which WM_GETTEXT counts in the buffer size but not in
    // its result.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(Window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, Answer_Timeout_Ms, &copied))
        return std::nullopt;
    // The text may change between the two messages: if length was 5 and the text has since become
    // 3 long, copied is 3 and the result shrinks to match.
    text.resize(copied <= length ? copied : length);
    return text;
}

bool Write_Text(HWND Window, const std::wstring& Text, UINT Timeout_Ms) {
    DWORD_PTR result = 0;
    // Without SMTO_ABORTIFHUNG the wait is not cut short when the system takes the window for
    // hung. True means that the window answered; the answer itself in result is not examined.
    return SendMessageTimeoutW(Window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text.c_str()), SMTO_NORMAL,
                               Timeout_Ms, &result) != 0;
}

HWND Child_With_Id(HWND Parent, int Id) {
    for (HWND child : All_Children(Parent))
        if (GetDlgCtrlID(child) == Id) return child;
    return nullptr;
}

HWND Button_With_Id(HWND Parent, int Id) {
    for (HWND child : All_Children(Parent))
        if (GetDlgCtrlID(child) == Id && lstrcmpiW(Class_Of(child).c_str(), L"Button") == 0) return child;
    return nullptr;
}

std::vector<HWND> Static_Children(HWND Parent) {
    std::vector<HWND> labels;
    for (HWND child : All_Children(Parent))
        if (lstrcmpiW(Class_Of(child).c_str(), L"Static") == 0) labels.push_back(child);
    return labels;
}

std::wstring Describe_Windows(DWORD Process_Id) {
    std::wstring out;
    for (const Window_Info& top : Visible_Windows_Of(Process_Id)) {
        out += L"  window class=" + top.Class_Name + L" caption=\"" + Visible(top.Caption) + L"\"\n";
        for (HWND child : All_Children(top.Handle)) {
            // Hidden children are listed too, and a timeout shows as <no answer> to tell it from
            // an empty text.
            out += L"    child id=" + std::to_wstring(GetDlgCtrlID(child)) + L" class=" + Class_Of(child) +
                   (IsWindowVisible(child) ? L"" : L" (hidden)") + L" text=\"" +
                   Visible(Read_Text(child).value_or(L"<no answer>")) + L"\"\n";
        }
    }
    if (out.empty()) out = L"  (no visible window)\n";
    return out;
}

} // namespace e2e
