// A file kept open without sharing: nobody else can read, write, rename or erase it until
// Release() or the end of the scope. With Running_Program_Sharing it is held as the system holds
// a running program's exe: it can be read and renamed, not written.
#pragma once

#include "winui/unique_handle.h"
#include "winui/wide_text.h"

#include <windows.h>

#include <string>

inline constexpr DWORD Running_Program_Sharing = FILE_SHARE_READ | FILE_SHARE_DELETE;

class THeld_File {
  public:
    explicit THeld_File(const std::u16string& Path, DWORD Sharing = 0)
        : m_Handle(
              CreateFileW(winui::Wide(Path), GENERIC_READ, Sharing, nullptr, OPEN_EXISTING, 0, nullptr)) {}

    // False when the file could not be opened (a test that needs it held must stop).
    bool Held() const { return m_Handle.Valid(); }
    void Release() { m_Handle.Reset(); }

  private:
    winui::File_Handle m_Handle;
};
