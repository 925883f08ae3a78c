#include "winui/system_library.h"

#include <string>

namespace winui {

void Restrict_Dll_Search() noexcept {
    // kernel32 is loaded in every process; no search happens to find it.
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (!kernel) return;
    BOOL(WINAPI * set_directories)(DWORD) = nullptr;
    Load_Function(kernel, "SetDefaultDllDirectories", set_directories);
    if (set_directories) set_directories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

Library_Handle Load_System_Library(const wchar_t* Name) noexcept {
    Library_Handle library(LoadLibraryExW(Name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    // Systems without the flag refuse it with ERROR_INVALID_PARAMETER; they get the full path,
    // which is searched nowhere else.
    if (library.Valid() || GetLastError() != ERROR_INVALID_PARAMETER) return library;
    wchar_t folder[MAX_PATH];
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return library;
    try {
        std::wstring path(folder, length);
        path += L'\\';
        path += Name;
        return Library_Handle(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    } catch (...) {
        return library;
    }
}

} // namespace winui
