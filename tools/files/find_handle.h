// Windows: one directory search, its handle closed on every path.
#pragma once

#include "winui/unique_handle.h"
#include "winui/wide_text.h"

#include <windows.h>

#include <string>

class TFind_Handle {
  public:
    // Starts a search for Mask; Found() tells whether it found a first entry, Entry() holds it.
    explicit TFind_Handle(const std::u16string& Mask)
        : m_Handle(FindFirstFileW(winui::Wide(Mask), &m_Entry)) {}

    bool Found() const { return m_Handle.Valid(); }
    const WIN32_FIND_DATAW& Entry() const { return m_Entry; }

    // Moves to the next entry; false at the end of the search.
    bool Next() { return Found() && FindNextFileW(m_Handle.Get(), &m_Entry) != FALSE; }

  private:
    // Declared first: the search writes the first entry into it while m_Handle is initialised.
    WIN32_FIND_DATAW m_Entry{};
    winui::Find_Handle m_Handle;
};
