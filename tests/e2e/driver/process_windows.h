// Looking at the windows of another process: finding them, reading their texts, pressing
// their controls. Every cross-process message goes through SendMessageTimeoutW so that a hung
// program can never hang the driver.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct Window_Info {
    HWND Handle = nullptr;
    std::wstring Class_Name;
    std::wstring Caption;
};

// The visible top-level windows that belong to Process_Id, in z-order.
std::vector<Window_Info> Visible_Windows_Of(DWORD Process_Id);

// Text of any window by WM_GETTEXT; nothing when the window did not answer in time.
std::optional<std::wstring> Read_Text(HWND Window);
// Sets a window's text by WM_SETTEXT, waiting up to Timeout_Ms for the window to take it: a file
// dialog still filling its list under load answers late, and is busy, not hung.
bool Write_Text(HWND Window, const std::wstring& Text, UINT Timeout_Ms);

// The child with control ID Id at any depth; null when there is none.
HWND Child_With_Id(HWND Parent, int Id);

// The button with control ID Id (other controls may share the ID, as the file dialog's list does).
HWND Button_With_Id(HWND Parent, int Id);

// The direct and nested children of class STATIC, in creation order (the labels of a box).
std::vector<HWND> Static_Children(HWND Parent);

std::wstring Class_Of(HWND Window);

// Describes every visible window of the process with its children, for a failure report.
std::wstring Describe_Windows(DWORD Process_Id);

} // namespace e2e
