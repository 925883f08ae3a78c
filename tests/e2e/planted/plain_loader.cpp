// The classic unsafe load, for contrast: LoadLibraryW with a bare name searches the program's own
// folder first. Shows whether this system would load a DLL planted beside a program at all.
#include <windows.h>

int wmain(int Count, wchar_t** Arguments) {
    if (Count < 2) return 2;
    HMODULE library = LoadLibraryW(Arguments[1]);
    if (!library) return 1;
    FreeLibrary(library);
    return 0;
}
