// Windows: the one owner of a directory search handle, closed on every path.
#pragma once

#include <windows.h>

#include <string>

class TFind_Handle {
  public:
    // Starts a search for Mask; Found() tells whether it found a first entry, Entry() holds it.
    explicit TFind_Handle(const std::u16string& Mask)
        : handle_(FindFirstFileW(reinterpret_cast<const wchar_t*>(Mask.c_str()), &entry_)) {}
    ~TFind_Handle() {
        if (Found()) FindClose(handle_);
    }
    TFind_Handle(const TFind_Handle&) = delete;
    TFind_Handle& operator=(const TFind_Handle&) = delete;

    bool Found() const { return handle_ != INVALID_HANDLE_VALUE; }
    const WIN32_FIND_DATAW& Entry() const { return entry_; }

    // Moves to the next entry; false at the end of the search.
    bool Next() { return Found() && FindNextFileW(handle_, &entry_) != FALSE; }

  private:
    // Declared first: the search writes the first entry into it while handle_ is initialised.
    WIN32_FIND_DATAW entry_{};
    HANDLE handle_;
};
