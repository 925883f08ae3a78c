// A DLL that announces every process that loads it: it leaves NAME.loaded beside itself. Copied
// beside the installer as rstrtmgr.dll and bcrypt.dll, it must never be loaded from there.
#include <windows.h>

#include <string>

extern "C" BOOL WINAPI DllMain(HINSTANCE Instance, DWORD Reason, LPVOID) {
    if (Reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(Instance, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return TRUE;
    std::wstring marker(path, length);
    marker += L".loaded";
    HANDLE file =
        CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return TRUE;
}

// For rundll32, which the test uses to show that the DLL announces itself when loaded.
extern "C" __declspec(dllexport) void CALLBACK Announce(HWND, HINSTANCE, LPSTR, int) {}
