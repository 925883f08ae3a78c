#include "setup/places/protected_folder.h"

#include "setup/places/exact_file.h"

#include "setup/places/setup_places.h"
#include "tools/texts/utf8_text.h"
#include "winui/unique_handle.h"
#include "winui/wide_text.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

namespace {

using winui::File_Handle;
using winui::Wide;

// Owner Administrators; SYSTEM and Administrators everything, Users read; not inherited from above.
constexpr const wchar_t* Protected_Rights =
    L"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

struct TSecurity_Descriptor {
    PSECURITY_DESCRIPTOR Descriptor = nullptr;
    TSecurity_Descriptor() {
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(Protected_Rights, SDDL_REVISION_1,
                                                                  &Descriptor, nullptr))
            Descriptor = nullptr;
    }
    ~TSecurity_Descriptor() {
        if (Descriptor) LocalFree(Descriptor);
    }
    TSecurity_Descriptor(const TSecurity_Descriptor&) = delete;
    TSecurity_Descriptor& operator=(const TSecurity_Descriptor&) = delete;
};

std::string Sid_Text(PSID Sid) {
    wchar_t* text = nullptr;
    if (!Sid || !ConvertSidToStringSidW(Sid, &text)) return {};
    std::u16string sid(reinterpret_cast<const char16_t*>(text));
    LocalFree(text);
    return Utf16_To_Utf8(sid);
}

std::u16string Upper(std::u16string Text) {
    if (!Text.empty())
        CharUpperBuffW(reinterpret_cast<wchar_t*>(Text.data()), static_cast<DWORD>(Text.size()));
    return Text;
}

// The path the system reaches through Handle, without "\\?\" and without a last "\".
// A folder's final path as the checks compare it: without a "\\" at the end but a drive's own.
std::u16string Final_Path_Of(HANDLE Handle) {
    std::u16string path = Final_Path(Handle);
    while (path.size() > 3 && path.back() == u'\\')
        path.pop_back();
    return path;
}

File_Handle Open_Folder(const std::u16string& Path, DWORD Access) {
    return File_Handle(CreateFileW(Wide(Path), Access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

bool Read_Rights(HANDLE Folder, TFolder_Rights& Rights) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(Folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                        &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    Rights.Owner = Sid_Text(owner);
    Rights.Has_Entries = dacl != nullptr;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) continue;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        TAccess_Entry entry;
        entry.Inherited = (header->AceFlags & INHERITED_ACE) != 0;
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE || header->AceType == ACCESS_DENIED_ACE_TYPE) {
            const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
            entry.Allow = header->AceType == ACCESS_ALLOWED_ACE_TYPE;
            entry.Mask = allowed->Mask;
            entry.Sid = Sid_Text(const_cast<DWORD*>(&allowed->SidStart));
        } else {
            // Entries of other kinds (objects, callbacks) are not ours to read: they count as given.
            entry.Sid = "unknown";
            entry.Mask = 0xFFFFFFFFu;
        }
        Rights.Entries.push_back(std::move(entry));
    }
    LocalFree(descriptor);
    return true;
}

// Owner and rights reset to the protected ones; needs the right to take ownership, which an
// administrator has but must switch on.
uint32_t Take_Over(const std::u16string& Path) {
    HANDLE opened = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &opened)) {
        winui::Kernel_Handle token(opened);
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (LookupPrivilegeValueW(nullptr, L"SeTakeOwnershipPrivilege", &privileges.Privileges[0].Luid))
            AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr);
    }
    TSecurity_Descriptor wanted;
    if (!wanted.Descriptor) return GetLastError();
    PSID owner = nullptr;
    PACL dacl = nullptr;
    BOOL defaulted = FALSE, present = FALSE;
    GetSecurityDescriptorOwner(wanted.Descriptor, &owner, &defaulted);
    GetSecurityDescriptorDacl(wanted.Descriptor, &present, &dacl, &defaulted);
    File_Handle folder = Open_Folder(Path, READ_CONTROL | WRITE_OWNER);
    if (!folder.Valid()) return GetLastError();
    DWORD code = SetSecurityInfo(folder.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner, nullptr,
                                 nullptr, nullptr);
    if (code != ERROR_SUCCESS) return code;
    folder = Open_Folder(Path, READ_CONTROL | WRITE_DAC);
    if (!folder.Valid()) return GetLastError();
    return SetSecurityInfo(folder.Get(), SE_FILE_OBJECT,
                           DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                           dacl, nullptr);
}

} // namespace

TFolder_Outcome Make_Protected_Folder(const std::u16string& Base, const std::u16string& Folder) {
    TFolder_Outcome outcome;
    File_Handle base = Open_Folder(Base, FILE_READ_ATTRIBUTES);
    if (!base.Valid()) {
        outcome.System_Code = GetLastError();
        return outcome;
    }
    std::u16string expected = Final_Path_Of(base.Get());
    if (expected.empty() || Folder.compare(0, Base.size(), Base) != 0) {
        outcome.System_Code = ERROR_BAD_PATHNAME;
        return outcome;
    }
    TSecurity_Descriptor rights;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, rights.Descriptor, FALSE};
    const std::string running_user = Running_Elevated() ? Running_User_Sid() : std::string();
    outcome.State = TFolder_State::Ready;
    // Each level below the system's folder, from the top: a level that is not itself (a junction
    // or link planted in its place) would carry every level below it elsewhere.
    size_t start = Base.size();
    while (start < Folder.size()) {
        size_t end = Folder.find(u'\\', start);
        if (end == std::u16string::npos) end = Folder.size();
        const std::u16string name = Folder.substr(start, end - start);
        const std::u16string level = Folder.substr(0, end);
        start = end + 1;
        if (name.empty()) continue;
        expected += u"\\" + name;
        if (!CreateDirectoryW(Wide(level), rights.Descriptor ? &attributes : nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            outcome.State = TFolder_State::Failed;
            outcome.System_Code = GetLastError();
            return outcome;
        }
        File_Handle handle = Open_Folder(level, READ_CONTROL);
        if (!handle.Valid()) {
            outcome.State = TFolder_State::Failed;
            outcome.System_Code = GetLastError();
            return outcome;
        }
        BY_HANDLE_FILE_INFORMATION information{};
        outcome.Final_Path = Final_Path_Of(handle.Get());
        if (!GetFileInformationByHandle(handle.Get(), &information) ||
            !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
            Upper(outcome.Final_Path) != Upper(expected)) {
            outcome.State = TFolder_State::Not_Itself;
            return outcome;
        }
        TFolder_Rights found;
        if (!Read_Rights(handle.Get(), found)) {
            outcome.State = TFolder_State::Failed;
            outcome.System_Code = GetLastError();
            return outcome;
        }
        if (Rights_Are_Trusted(found, running_user)) continue;
        handle.Reset();
        if (uint32_t code = Take_Over(level)) {
            outcome.State = TFolder_State::Failed;
            outcome.System_Code = code;
            return outcome;
        }
        outcome.State = TFolder_State::Taken_Over;
    }
    return outcome;
}

bool Is_Opened_As_Named(void* Handle, const std::u16string& Path) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(Handle, &information) ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return false;
    uint32_t error = 0;
    const std::u16string expected = Expected_Final_Path(Path, error);
    return !expected.empty() && Exact_File_Refusal(Handle, expected, error).empty() && error == 0;
}
