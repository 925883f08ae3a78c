/*
 * Keeps a number per key id and directory in the machine-wide registry: the key id names a subkey,
 * the upper-cased directory a REG_QWORD value in it. Reading and storing build both names with the
 * same two helpers, so a stored number is found again however the path's case is written. Storing
 * reads the old number first and writes only a higher one.
 */
#include "setup/installation/installed_sequences.h"

#include "winui/unique_handle.h"
#include "winui/wide_text.h"

#include <windows.h>

namespace {

constexpr const wchar_t* Store_Key = L"SOFTWARE\\Parvel\\Setup\\Installed sequences";

std::u16string Key_Path(std::string_view Key_Id) {
    std::u16string path(reinterpret_cast<const char16_t*>(Store_Key));
    path += u'\\';
    // Through unsigned char first: the byte E9 becomes U+00E9, where a sign-extended char would
    // give U+FFE9.
    for (char c : Key_Id)
        path += static_cast<char16_t>(static_cast<unsigned char>(c));
    return path;
}

// Windows compares paths without regard to case: C:\RQ5\ and c:\rq5\ are one directory.
std::u16string Value_Name(const std::u16string& Directory) {
    std::u16string name = Directory;
    if (!name.empty())
        CharUpperBuffW(reinterpret_cast<wchar_t*>(name.data()), static_cast<DWORD>(name.size()));
    return name;
}

} // namespace

uint64_t Installed_Sequence(std::string_view Key_Id, const std::u16string& Directory) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, winui::Wide(Key_Path(Key_Id)), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY,
                      &opened) != ERROR_SUCCESS)
        return 0;
    winui::Registry_Key key(opened);
    uint64_t sequence = 0;
    DWORD type = 0, size = sizeof sequence;
    // Longer data than the 8 bytes offered makes the call fail, and the checks after it refuse
    // shorter data or another type; each case gives 0, like a missing value.
    if (RegQueryValueExW(key.Get(), winui::Wide(Value_Name(Directory)), nullptr, &type,
                         reinterpret_cast<BYTE*>(&sequence), &size) != ERROR_SUCCESS ||
        type != REG_QWORD || size != sizeof sequence)
        return 0;
    return sequence;
}

uint32_t Store_Installed_Sequence(std::string_view Key_Id, const std::u16string& Directory,
                                  uint64_t Sequence) {
    HKEY created = nullptr;
    LONG code = RegCreateKeyExW(HKEY_LOCAL_MACHINE, winui::Wide(Key_Path(Key_Id)), 0, nullptr,
                                REG_OPTION_NON_VOLATILE, KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_32KEY,
                                nullptr, &created, nullptr);
    if (code != ERROR_SUCCESS) return static_cast<uint32_t>(code);
    winui::Registry_Key key(created);
    const std::u16string name = Value_Name(Directory);
    uint64_t stored = 0;
    DWORD type = 0, size = sizeof stored;
    // With 7 stored, a Sequence of 5 or 7 ends here as a success without a write, and 8 goes on. A
    // value that is missing or no 8-byte REG_QWORD is written over.
    if (RegQueryValueExW(key.Get(), winui::Wide(name), nullptr, &type, reinterpret_cast<BYTE*>(&stored),
                         &size) == ERROR_SUCCESS &&
        type == REG_QWORD && size == sizeof stored && stored >= Sequence)
        return 0;
    code = RegSetValueExW(key.Get(), winui::Wide(name), 0, REG_QWORD,
                          reinterpret_cast<const BYTE*>(&Sequence), sizeof Sequence);
    return static_cast<uint32_t>(code);
}
