// DLLs loaded at run time come from the system folder only: a DLL of the same name planted
// beside the exe (in Downloads, on a share) must never run with the installer's rights.
#pragma once

#include "winui/unique_handle.h"

namespace winui {

// Makes the system folder the only default search place for every later load where the system
// knows how (Windows 8 on, Windows 7 with KB2533623). Looked up at run time, never imported, so
// that the exe starts without it. Call it first of all.
void Restrict_Dll_Search() noexcept;

// Loads Name (a file name such as L"bcrypt.dll") from the system folder only; empty when it is
// not there. Where LOAD_LIBRARY_SEARCH_SYSTEM32 is unknown it loads the full path instead.
Library_Handle Load_System_Library(const wchar_t* Name) noexcept;

// A function of a library loaded at run time, through void (*)() because the exported address
// has no type of its own; empty when the library lacks it.
template <typename T> void Load_Function(HMODULE Library, const char* Name, T& Function) noexcept {
    Function = reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(Library, Name)));
}

} // namespace winui
