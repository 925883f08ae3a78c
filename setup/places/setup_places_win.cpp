#include "setup/places/setup_places.h"

#include "tools/texts/utf8_text.h"
#include "winui/unique_handle.h"

#include <windows.h>

#include <sddl.h>
#include <shlobj.h>

namespace {

// The folder of a CSIDL as the system keeps it (the profile's registry, not the environment).
std::u16string Known_Folder(int Csidl) {
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, Csidl, nullptr, SHGFP_TYPE_CURRENT, folder))) return {};
    std::u16string path(reinterpret_cast<const char16_t*>(folder));
    if (path.empty()) return {};
    if (path.back() != u'\\') path += u'\\';
    return path;
}

std::u16string Setup_Folder_In(const std::u16string& Base) {
    return Base.empty() ? Base : Base + u"Parvel\\Setup\\";
}

// The installer's own folder: one level of its own directly under the 32-bit program-files folder,
// where only administrators can make anything (the 32-bit and the 64-bit build use one place, as
// they share one registry view).
constexpr const char16_t* Own_Folder_Name = u"Parvel Setup";

} // namespace

bool Running_Elevated() {
    HANDLE opened = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) return false;
    winui::Kernel_Handle token(opened);
    TOKEN_ELEVATION elevation{};
    DWORD length = 0;
    if (GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof elevation, &length))
        return elevation.TokenIsElevated != 0;
    return false;
}

std::string Running_User_Sid() {
    HANDLE opened = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) return {};
    winui::Kernel_Handle token(opened);
    DWORD length = 0;
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &length);
    if (length == 0) return {};
    std::string buffer(length, '\0');
    if (!GetTokenInformation(token.Get(), TokenUser, buffer.data(), length, &length)) return {};
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(user->User.Sid, &text)) return {};
    std::u16string sid(reinterpret_cast<const char16_t*>(text));
    LocalFree(text);
    return Utf16_To_Utf8(sid);
}

std::u16string Machine_Setup_Base() {
    return Known_Folder(CSIDL_PROGRAM_FILESX86);
}

std::u16string Machine_Setup_Folder() {
    const std::u16string base = Machine_Setup_Base();
    return base.empty() ? base : base + Own_Folder_Name + u"\\";
}

std::u16string Earlier_Machine_Setup_Folder() {
    return Setup_Folder_In(Known_Folder(CSIDL_COMMON_APPDATA));
}

std::u16string User_Data_Base() {
    return Known_Folder(CSIDL_LOCAL_APPDATA);
}

std::u16string User_Setup_Folder() {
    return Setup_Folder_In(User_Data_Base());
}
