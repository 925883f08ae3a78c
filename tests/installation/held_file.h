// A file kept open without sharing, as a measuring program that runs keeps its exe: nobody else
// can read, write, rename or erase it until Release() or the end of the scope.
#pragma once

#include "winui/unique_handle.h"
#include "winui/wide_text.h"

#include <windows.h>

#include <string>

class THeld_File {
  public:
    explicit THeld_File(const std::u16string& Path)
        : m_Handle(CreateFileW(winui::Wide(Path), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}

    // False when the file could not be opened (a test that needs it held must stop).
    bool Held() const { return m_Handle.Valid(); }
    void Release() { m_Handle.Reset(); }

  private:
    winui::File_Handle m_Handle;
};
