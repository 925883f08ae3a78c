// One owner for each Win32 handle (kernel objects, files, directory searches, GDI objects),
// released on every path. Movable, never copied.
#pragma once

#include <windows.h>

namespace winui {

// Traits name the handle type, the value that means "no handle" and how one is released.
template <typename Traits> class Unique_Handle {
  public:
    using Handle = typename Traits::Handle;

    Unique_Handle() noexcept = default;
    explicit Unique_Handle(Handle Value) noexcept : m_Handle(Value) {}
    ~Unique_Handle() { Reset(); }
    Unique_Handle(Unique_Handle&& Other) noexcept : m_Handle(Other.Detach()) {}
    Unique_Handle& operator=(Unique_Handle&& Other) noexcept {
        if (this != &Other) Reset(Other.Detach());
        return *this;
    }
    Unique_Handle(const Unique_Handle&) = delete;
    Unique_Handle& operator=(const Unique_Handle&) = delete;

    bool Valid() const noexcept { return m_Handle != Traits::None(); }
    Handle Get() const noexcept { return m_Handle; }

    // Gives the handle up without releasing it.
    Handle Detach() noexcept {
        const Handle Value = m_Handle;
        m_Handle = Traits::None();
        return Value;
    }

    // Releases now, for a caller that must know: false when the system refused (closing a
    // written file can fail as the last data reaches the disk), GetLastError tells why.
    bool Close() noexcept {
        if (!Valid()) return true;
        return Traits::Release(Detach());
    }

    // Releases the held handle and takes Value. The caller's last error survives: a handle let go
    // on the way out must not overwrite the code of the call that just failed.
    void Reset(Handle Value = Traits::None()) noexcept {
        if (Valid()) {
            const DWORD Code = GetLastError();
            Traits::Release(m_Handle);
            SetLastError(Code);
        }
        m_Handle = Value;
    }

  private:
    Handle m_Handle = Traits::None();
};

// Mutexes, processes, threads, events: "no handle" is null.
struct Kernel_Object_Traits {
    using Handle = HANDLE;
    static Handle None() noexcept { return nullptr; }
    static bool Release(Handle Value) noexcept { return CloseHandle(Value) != 0; }
};

// CreateFileW reports failure as INVALID_HANDLE_VALUE, not as null.
struct File_Traits {
    using Handle = HANDLE;
    static Handle None() noexcept { return INVALID_HANDLE_VALUE; }
    static bool Release(Handle Value) noexcept { return CloseHandle(Value) != 0; }
};

struct Registry_Traits {
    using Handle = HKEY;
    static Handle None() noexcept { return nullptr; }
    static bool Release(Handle Value) noexcept { return RegCloseKey(Value) == ERROR_SUCCESS; }
};

struct Find_Traits {
    using Handle = HANDLE;
    static Handle None() noexcept { return INVALID_HANDLE_VALUE; }
    static bool Release(Handle Value) noexcept { return FindClose(Value) != 0; }
};

struct Library_Traits {
    using Handle = HMODULE;
    static Handle None() noexcept { return nullptr; }
    static bool Release(Handle Value) noexcept { return FreeLibrary(Value) != 0; }
};

template <typename Gdi_Handle> struct Gdi_Object_Traits {
    using Handle = Gdi_Handle;
    static Handle None() noexcept { return nullptr; }
    static bool Release(Handle Value) noexcept { return DeleteObject(Value) != 0; }
};

struct Memory_Dc_Traits {
    using Handle = HDC;
    static Handle None() noexcept { return nullptr; }
    static bool Release(Handle Value) noexcept { return DeleteDC(Value) != 0; }
};

using Kernel_Handle = Unique_Handle<Kernel_Object_Traits>;
using File_Handle = Unique_Handle<File_Traits>;
using Find_Handle = Unique_Handle<Find_Traits>;
using Library_Handle = Unique_Handle<Library_Traits>;
using Registry_Key = Unique_Handle<Registry_Traits>;
using Font_Handle = Unique_Handle<Gdi_Object_Traits<HFONT>>;
using Brush_Handle = Unique_Handle<Gdi_Object_Traits<HBRUSH>>;
using Bitmap_Handle = Unique_Handle<Gdi_Object_Traits<HBITMAP>>;
using Memory_Dc = Unique_Handle<Memory_Dc_Traits>;

} // namespace winui
