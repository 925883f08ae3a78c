#include "setup/field/audit_trail.h"

#include "setup/audit/audit_check.h"
#include "setup/audit/audit_store.h"
#include "setup/places/exact_file.h"
#include "setup/places/folder_chain.h"
#include "setup/places/own_folder.h"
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

constexpr const wchar_t* Trail_Rights = Audit_Trail_Rights;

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
    owner_only.Owner = Owner_Sid_Of(found.Get());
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

namespace {

std::u16string Folder_Of(const std::u16string& Path) {
    const size_t slash = Path.find_last_of(u'\\');
    return slash == std::u16string::npos ? std::u16string() : Path.substr(0, slash + 1);
}

std::string Utf8(const std::u16string& Text) { return Utf16_To_Utf8(Text); }

std::string System_Error(uint32_t Code) {
    return "system error " + Utf8(Decimal_Text(Code));
}

// The seal lock: a file of the installer's folder opened without sharing; waited for up to 10 s.
File_Handle Take_Seal_Lock(const std::u16string& Folder, uint32_t& Error) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        TExact_File lock = Open_Exact_File(Folder + std::u16string(Seal_Lock_Name), GENERIC_READ | GENERIC_WRITE, 0);
        if (lock.File.Valid()) return std::move(lock.File);
        Error = lock.Error != 0 ? lock.Error : static_cast<uint32_t>(ERROR_ACCESS_DENIED);
        if (lock.Error != ERROR_SHARING_VIOLATION) break;
        Sleep(50);
    }
    return File_Handle();
}

uint32_t Write_Whole(HANDLE File, std::string_view Bytes) {
    DWORD written = 0;
    if (!WriteFile(File, Bytes.data(), static_cast<DWORD>(Bytes.size()), &written, nullptr)) return GetLastError();
    if (written != Bytes.size()) return ERROR_WRITE_FAULT;
    return FlushFileBuffers(File) ? 0u : static_cast<uint32_t>(GetLastError());
}

// Appends Bytes to the file Path (made when missing): the trail keeps the rights it was made with
// (Prepare_Audit_Trail), the pending file is made for SYSTEM and Administrators only.
uint32_t Append_File(const std::u16string& Path, std::string_view Bytes, bool Admin_Only, std::u16string& Refusal) {
    if (Admin_Only) {
        PSECURITY_DESCRIPTOR rights = nullptr;
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)", SDDL_REVISION_1,
                                                                 &rights, nullptr)) {
            SECURITY_ATTRIBUTES attributes{sizeof attributes, rights, FALSE};
            File_Handle made(CreateFileW(Wide(Path), FILE_APPEND_DATA, 0, &attributes, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
            LocalFree(rights);
        }
    }
    TExact_File file = Open_Exact_File(Path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (!file.File.Valid()) {
        Refusal = file.Refusal;
        return file.Error != 0 ? file.Error : static_cast<uint32_t>(ERROR_ACCESS_DENIED);
    }
    return Write_Whole(file.File.Get(), Bytes);
}

std::string Refused_Line(const std::u16string& Path, const std::u16string& Refusal, uint32_t Code) {
    return "Audit trail: " + Utf8(Path) +
           (Refusal.empty() ? " cannot be written (" + System_Error(Code) + ")" : " is refused: " + Utf8(Refusal)) +
           "\r\n";
}

TAudit_Append Append_Unsealed(const std::u16string& Path, std::string_view Block, std::string Note) {
    std::string text = "\r\n";
    text += Block;
    std::u16string refusal;
    if (uint32_t code = Append_File(Path, text, false, refusal); code != 0 || !refusal.empty())
        Note += Refused_Line(Path, refusal, code);
    return {Note, 0};
}

} // namespace

uint32_t Read_Audit_File(const std::u16string& Path, std::string& Bytes) {
    Bytes.clear();
    TExact_File file = Open_Exact_File(Path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       TExact_Open::Open_Only);
    if (!file.File.Valid()) return file.Error != 0 ? file.Error : static_cast<uint32_t>(ERROR_ACCESS_DENIED);
    char buffer[65536];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.File.Get(), buffer, sizeof buffer, &read, nullptr)) return GetLastError();
        if (read == 0) return 0;
        Bytes.append(buffer, read);
    }
}

TAudit_Append Append_Audit_Block(const std::u16string& Path, std::string_view Block, bool Sealed) {
    if (Path.empty()) return {};
    const std::u16string folder = Folder_Of(Path);
    if (!Sealed) {
        // A standard user's run appends to the trail that is there; it never makes the
        // installer's folder. A link planted in place of one of the folder's levels would take the
        // block wherever it leads.
        const TFolder_Chain levels = Open_Folder_Chain(folder, false, nullptr);
        if (!levels.Refusal.empty()) return {Refused_Line(Path, levels.Refusal, 0), 0};
        return Append_Unsealed(Path, Block, {});
    }
    // An elevated run's folder: made by the installer itself, or checked and held (own_folder.h).
    const TOwn_Folder& own = Own_Folder();
    if (!own.Refusal.empty()) return {Refused_Line(Path, own.Refusal, 0), 0};

    uint32_t error = 0;
    File_Handle lock = Take_Seal_Lock(folder, error);
    if (!lock.Valid())
        return Append_Unsealed(Path, Block, "Audit seal: the seal lock " + Utf8(folder + std::u16string(Seal_Lock_Name)) +
                                                " cannot be taken (" + System_Error(error) + "); this block is unsealed\r\n");
    TAudit_Key key;
    if (error = Make_Audit_Key(key.Key); error != 0)
        return Append_Unsealed(Path, Block, "Audit seal: the audit key cannot be made or read (" + System_Error(error) +
                                                "); this block is unsealed\r\n");
    key.Id = Audit_Key_Id(key.Key, Hmac_Sha256);
    TAudit_Tail tail;
    if (error = Read_Audit_Tail(tail); error != 0 && error != ERROR_FILE_NOT_FOUND)
        return Append_Unsealed(Path, Block, "Audit seal: the trail's tail cannot be read (" + System_Error(error) +
                                                "); this block is unsealed\r\n");

    std::string note;
    std::string trail, pending;
    const uint32_t trail_read = Read_Audit_File(Path, trail);
    const std::u16string pending_path = folder + std::u16string(Pending_Name);
    Read_Audit_File(pending_path, pending);
    // A pending file already appended by a run that ended before it removed it.
    if (!pending.empty() && trail.find(pending) != std::string::npos) {
        DeleteFileW(Wide(pending_path));
        pending.clear();
    }
    std::string written = trail + pending;
    if (std::optional<TAudit_Tail> past = Verified_Block_Past(written, key, tail, Hmac_Sha256)) tail = *past;
    std::string append = pending;
    const bool readable = trail_read == 0 || trail_read == ERROR_FILE_NOT_FOUND;
    if (readable && !Trail_Holds_Tail(written, tail)) {
        // Missing, or cut back before the tail: set aside for the inspector, and begun anew with a
        // block that names it and the tail, so that the chain goes on.
        std::u16string aside;
        if (trail_read == 0) {
            aside = Path + u".cut-" + Utc_Stamp();
            if (!MoveFileExW(Wide(Path), Wide(aside), MOVEFILE_WRITE_THROUGH)) aside.clear();
        }
        const std::string old = aside.empty() ? std::string("(none)") : Utf8(aside);
        note += "Audit trail: " + Utf8(Path) +
                (trail_read == 0 ? " does not reach the registry's tail (block " : " is missing; the registry's tail is block ") +
                std::to_string(tail.Number) + (trail_read == 0 ? "); set aside as " + old : std::string()) +
                ", and begun anew\r\n";
        const std::string anew = "Audit trail: begun anew: " + Utf8(Path) +
                                 (trail_read == 0 ? " did not reach the tail\r\n" : " was missing\r\n") +
                                 "Previous trail: " + old + "\r\n" + std::string(Audit_Previous_Tail_Label) +
                                 std::to_string(tail.Number) + " " + Mac_Hex(tail.Mac) + "\r\n";
        uint32_t status = 0;
        append += Sealed_Append(key, Hmac_Sha256, tail, anew, status);
    }
    TAudit_Append outcome;
    uint32_t status = 0;
    const std::string sealed = Sealed_Append(key, Hmac_Sha256, tail, Block, status);
    if (status != 0)
        return Append_Unsealed(Path, Block, note + "Audit seal: the block cannot be sealed (" + System_Error(status) +
                                                "); this block is unsealed\r\n");
    append += sealed;
    std::u16string trail_refusal;
    error = Append_File(Path, append, false, trail_refusal);
    if (error == 0 && trail_refusal.empty()) {
        if (!pending.empty()) DeleteFileW(Wide(pending_path));
    } else if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
        // Another program holds the trail: the block waits where only administrators write, and
        // the next sealing run appends it first.
        std::u16string pending_refusal;
        const std::string waiting = append.substr(pending.size());
        const uint32_t pending_error = Append_File(pending_path, waiting, true, pending_refusal);
        if (pending_error != 0 || !pending_refusal.empty())
            return {note + Refused_Line(Path, trail_refusal, error) + Refused_Line(pending_path, pending_refusal, pending_error), 0};
        note += "Audit trail: " + Utf8(Path) + " is held by another program; this run's block waits in " +
                Utf8(pending_path) + " for the next run\r\n";
    } else {
        return {note + Refused_Line(Path, trail_refusal, error), 0};
    }
    // Only after the block is on the disk: a tail never names a block that is not there.
    if (const uint32_t tail_error = Write_Audit_Tail(tail); tail_error != 0)
        note += "Audit seal: the tail cannot be written (" + System_Error(tail_error) + ")\r\n";
    outcome.Note = note;
    outcome.Number = tail.Number;
    return outcome;
}
