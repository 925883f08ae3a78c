#include "setup/field/audit_trail.h"

#include "setup/places/protected_folder.h"
#include "setup/places/setup_places.h"
#include "tools/texts/number_text.h"
#include "tools/texts/utf8_text.h"
#include "winui/unique_handle.h"
#include "winui/wide_text.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

namespace {

using winui::File_Handle;
using winui::Wide;

// SYSTEM and Administrators everything; Users read and append (FILE_GENERIC_READ | FILE_APPEND_DATA),
// never write in place, change or delete.
constexpr const wchar_t* Trail_Rights = L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x12008d;;;BU)";

std::string Owner_Of(HANDLE File) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(File, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return {};
    wchar_t* text = nullptr;
    std::string sid;
    if (ConvertSidToStringSidW(owner, &text)) {
        sid = Utf16_To_Utf8(reinterpret_cast<const char16_t*>(text));
        LocalFree(text);
    }
    LocalFree(descriptor);
    return sid;
}

std::u16string Utc_Stamp() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    return Int_To_Fixed(now.wYear, 4) + Int_To_Fixed(now.wMonth, 2) + Int_To_Fixed(now.wDay, 2) +
           Int_To_Fixed(now.wHour, 2) + Int_To_Fixed(now.wMinute, 2) + Int_To_Fixed(now.wSecond, 2);
}

} // namespace

TAudit_Trail_Check Prepare_Audit_Trail(const std::u16string& Path) {
    TAudit_Trail_Check check;
    if (Path.empty() || !Running_Elevated()) return check;
    PSECURITY_DESCRIPTOR rights = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(Trail_Rights, SDDL_REVISION_1, &rights,
                                                              nullptr))
        return check;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, rights, FALSE};
    File_Handle made(CreateFileW(Wide(Path), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    LocalFree(rights);
    if (made.Valid() || GetLastError() != ERROR_FILE_EXISTS) return check;
    File_Handle found(CreateFileW(Wide(Path), READ_CONTROL,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!found.Valid()) return check;
    TFolder_Rights owner_only;
    owner_only.Owner = Owner_Of(found.Get());
    if (owner_only.Owner.empty() || Rights_Are_Trusted(owner_only, Running_User_Sid())) return check;
    found.Reset();
    check.Foreign = true;
    check.Owner = owner_only.Owner;
    check.Aside = Path + u".foreign-" + Utc_Stamp();
    if (!MoveFileExW(Wide(Path), Wide(check.Aside), MOVEFILE_WRITE_THROUGH)) {
        check.Code = GetLastError();
        check.Aside.clear();
    }
    return check;
}
