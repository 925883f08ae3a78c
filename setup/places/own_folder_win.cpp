#include "setup/places/own_folder.h"

#include "setup/places/protected_folder.h"
#include "setup/places/setup_places.h"
#include "tools/files/file_helpers.h"
#include "tools/texts/number_text.h"
#include "tools/texts/utf8_text.h"
#include "winui/wide_text.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <cstring>

namespace {

using winui::File_Handle;
using winui::Wide;

// Owner Administrators; SYSTEM and Administrators everything; nobody else; nothing inherited.
constexpr const wchar_t* Own_Rights = L"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// What a level is held with for the whole run: data access (listing, traversing) without sharing
// delete stops a rename or removal (a handle with attribute access only would not), and two runs
// holding it so do not stop each other.
constexpr DWORD Held_Access = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD Held_Sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
// What it is looked at and reset with: no data access, so that it meets no run's held handle.
constexpr DWORD Looking_Access = READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD All_Sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The same for the installer's registry keys (the audit key's too), handed down to the keys made
// below.
constexpr const wchar_t* Own_Key_Rights = L"O:BAD:PAI(A;CI;KA;;;SY)(A;CI;KA;;;BA)";

struct TDescriptor {
    PSECURITY_DESCRIPTOR Descriptor = nullptr;
    explicit TDescriptor(const wchar_t* Rights = Own_Rights) {
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(Rights, SDDL_REVISION_1, &Descriptor,
                                                                  nullptr))
            Descriptor = nullptr;
    }
    ~TDescriptor() {
        if (Descriptor) LocalFree(Descriptor);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
};

std::string Sid_Text(PSID Sid) {
    wchar_t* text = nullptr;
    if (!Sid || !ConvertSidToStringSidW(Sid, &text)) return {};
    std::u16string sid(reinterpret_cast<const char16_t*>(text));
    LocalFree(text);
    return Utf16_To_Utf8(sid);
}

std::u16string Code_Text(uint32_t Code) {
    return u"system error " + Decimal_Text(static_cast<int64_t>(Code));
}

// A folder's final path as the checks compare it: without a last "\" but a drive's own.
std::u16string Final_Path_Of(HANDLE Handle) {
    std::u16string path = Final_Path(Handle);
    while (path.size() > 3 && path.back() == u'\\')
        path.pop_back();
    return path;
}

bool Read_Rights(HANDLE Folder, TFolder_Rights& Rights, SE_OBJECT_TYPE Kind = SE_FILE_OBJECT) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(Folder, Kind, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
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
        entry.Inherit_Only = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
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

// An administrator's rights over what others made, switched on while the folder is prepared and
// back off afterwards: taking ownership, and opening past a folder's rights (with
// FILE_FLAG_BACKUP_SEMANTICS) to read, reset or set aside what a user made so that administrators
// may not even look.
class TAdministrators_Rights {
  public:
    TAdministrators_Rights() {
        HANDLE opened = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &opened)) return;
        m_Token.Reset(opened);
        struct {
            DWORD Count;
            LUID_AND_ATTRIBUTES Privileges[3];
        } wanted{};
        for (const wchar_t* name : {L"SeTakeOwnershipPrivilege", L"SeBackupPrivilege", L"SeRestorePrivilege"})
            if (LookupPrivilegeValueW(nullptr, name, &wanted.Privileges[wanted.Count].Luid))
                wanted.Privileges[wanted.Count++].Attributes = SE_PRIVILEGE_ENABLED;
        DWORD length = sizeof m_Previous;
        m_Adjusted = AdjustTokenPrivileges(m_Token.Get(), FALSE, reinterpret_cast<TOKEN_PRIVILEGES*>(&wanted),
                                           sizeof m_Previous, reinterpret_cast<TOKEN_PRIVILEGES*>(&m_Previous),
                                           &length) != FALSE;
    }
    ~TAdministrators_Rights() {
        if (m_Adjusted)
            AdjustTokenPrivileges(m_Token.Get(), FALSE, reinterpret_cast<TOKEN_PRIVILEGES*>(&m_Previous), 0,
                                  nullptr, nullptr);
    }
    TAdministrators_Rights(const TAdministrators_Rights&) = delete;
    TAdministrators_Rights& operator=(const TAdministrators_Rights&) = delete;

  private:
    winui::Kernel_Handle m_Token;
    struct {
        DWORD Count;
        LUID_AND_ATTRIBUTES Privileges[3];
    } m_Previous{};
    bool m_Adjusted = false;
};

// The level itself, not what a link in its place leads to (FILE_FLAG_OPEN_REPARSE_POINT; Wine
// ignores it and follows the link). Error 0 and no handle: the level does not exist.
File_Handle Open_Level(const std::u16string& Path, DWORD Access, DWORD Sharing, uint32_t& Error) {
    File_Handle level(CreateFileW(Wide(Path), Access, Sharing, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    Error = level.Valid() ? 0 : GetLastError();
    if (Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND) Error = 0;
    return level;
}

// Path opened again as Access, kept only when it is the very object that Checked is (same volume,
// same file id): what was checked is what is held or moved, whatever happened to the name.
File_Handle Same_Level(const std::u16string& Path, HANDLE Checked, DWORD Access, DWORD Sharing, uint32_t& Error) {
    File_Handle again = Open_Level(Path, Access, Sharing, Error);
    BY_HANDLE_FILE_INFORMATION one{}, other{};
    if (!again.Valid()) {
        if (Error == 0) Error = ERROR_FILE_NOT_FOUND;
        return again;
    }
    if (!GetFileInformationByHandle(Checked, &one) || !GetFileInformationByHandle(again.Get(), &other) ||
        one.dwVolumeSerialNumber != other.dwVolumeSerialNumber || one.nFileIndexHigh != other.nFileIndexHigh ||
        one.nFileIndexLow != other.nFileIndexLow) {
        Error = ERROR_INVALID_NAME;
        again.Reset();
    }
    return again;
}

// Owner and rights reset through the handle that was checked.
// Owner and rights reset through the handle that was checked. Both are tried: a key opened only
// to take it over (WRITE_OWNER) gets its owner, and its rights through the next handle.
uint32_t Reset_Rights(HANDLE Level, const TDescriptor& Wanted, SE_OBJECT_TYPE Kind = SE_FILE_OBJECT) {
    if (!Wanted.Descriptor) return ERROR_INVALID_SECURITY_DESCR;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    BOOL defaulted = FALSE, present = FALSE;
    GetSecurityDescriptorOwner(Wanted.Descriptor, &owner, &defaulted);
    GetSecurityDescriptorDacl(Wanted.Descriptor, &present, &dacl, &defaulted);
    const DWORD owned = SetSecurityInfo(Level, Kind, OWNER_SECURITY_INFORMATION, owner, nullptr, nullptr, nullptr);
    if (owned != ERROR_SUCCESS && Kind == SE_FILE_OBJECT) return owned;
    const DWORD given = SetSecurityInfo(Level, Kind, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                        nullptr, nullptr, dacl, nullptr);
    return owned != ERROR_SUCCESS ? owned : given;
}

// Why a level found so is set aside, for the record.
std::u16string Foreign_Cause(const TLevel_Found& Found) {
    if (Found.Reparse_Point) return u"a link or a junction";
    std::u16string owner(Found.Rights.Owner.begin(), Found.Rights.Owner.end());
    if (Found.Folder && Found.Identity != TLevel_Identity::Recorded)
        return u"a folder that this installer did not make (owned by " + owner + u")";
    return (Found.Folder ? u"a folder owned by " : u"a file owned by ") + owner;
}

// The identity of the installer's own folder, recorded in HKLM's Setup key when it makes the
// folder (further below).
TLevel_Identity Recorded_Identity(HANDLE Folder);
uint32_t Record_Identity(HANDLE Folder);

// A journal registered in the installer's own folder (its key's name below Journals, its path).
struct TRegistered_Journal {
    std::wstring Key;
    std::u16string Path;
};
// Those whose journal lies in Folder itself, in a Journals list that only administrators could
// write and not marked doubtful (further below).
std::vector<TRegistered_Journal> Journals_Registered_In(const std::u16string& Folder);
// Each one's registration told where its journal went with Folder, set aside as Aside.
void Mark_Journals_Set_Aside(const std::vector<TRegistered_Journal>& Journals, const std::u16string& Folder,
                             const std::u16string& Aside, TOwn_Folder& Outcome);

// Held for the whole run: the process's end lets them go.
std::vector<File_Handle>& Held_Levels() {
    static std::vector<File_Handle> levels;
    return levels;
}

TOwn_Folder Prepare() {
    TOwn_Folder folder;
    const std::u16string base = Machine_Setup_Base();
    folder.Path = Machine_Setup_Folder();
    if (base.empty()) {
        folder.Refusal = u"the system's folder for 32-bit programs is not known";
        return folder;
    }
    // The one level below the system's folder, as Machine_Setup_Folder names it.
    const std::u16string own_level = folder.Path.substr(base.size(), folder.Path.size() - base.size() - 1);
    uint32_t error = 0;
    folder.Expected = Folder_Final_Path(base, error);
    while (folder.Expected.size() > 3 && folder.Expected.back() == u'\\')
        folder.Expected.pop_back();
    if (folder.Expected.empty()) {
        folder.Refusal = base + u" cannot be opened (" + Code_Text(error) + u")";
        return folder;
    }
    if (!Running_Elevated()) {
        folder.Expected += u"\\" + own_level;
        return folder;
    }
    const TAdministrators_Rights switched_on;
    const std::string running_user = Running_User_Sid();
    TDescriptor rights;
    SECURITY_ATTRIBUTES made_with{sizeof made_with, rights.Descriptor, FALSE};
    std::u16string level = base;
    for (const std::u16string& name : {own_level}) {
        if (level.back() != u'\\') level += u'\\';
        level += name;
        folder.Expected += u"\\" + name;
        File_Handle handle = Open_Level(level, Looking_Access, All_Sharing, error);
        if (error != 0) {
            folder.Refusal = level + u" cannot be opened (" + Code_Text(error) + u")";
            return folder;
        }
        TLevel_Found found;
        found.Exists = handle.Valid();
        std::u16string final_path;
        std::vector<TRegistered_Journal> journals;
        if (found.Exists) {
            BY_HANDLE_FILE_INFORMATION information{};
            if (!GetFileInformationByHandle(handle.Get(), &information)) {
                folder.Refusal = level + u" cannot be read (" + Code_Text(GetLastError()) + u")";
                return folder;
            }
            found.Reparse_Point = (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            found.Folder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            found.Rights_Read = Read_Rights(handle.Get(), found.Rights);
            final_path = Final_Path_Of(handle.Get());
            found.Identity = Recorded_Identity(handle.Get());
            found.Prepared_Before = Earlier_Folder_Carried_Over();
            // Whatever sets the folder aside, a journal waiting in it goes with it, named.
            journals = Journals_Registered_In(level + u"\\");
            found.Journal_Registered = !journals.empty();
        }
        TLevel_Decision decision = Decide_Level(found, running_user);
        // Whatever it is, a level that leads elsewhere is not the installer's.
        const bool itself = !found.Exists || Same_Path(final_path, folder.Expected);
        if (!itself && decision != TLevel_Decision::Refuse) decision = TLevel_Decision::Set_Aside;
        switch (decision) {
        case TLevel_Decision::Refuse:
            folder.Refusal = found.Rights_Read ? level + u" is a file, not a folder; a person must look"
                                               : level + u": its owner and rights cannot be read; a person must look";
            return folder;
        case TLevel_Decision::Set_Aside: {
            // Only the link itself may be moved: a handle that reached what it leads to would move that.
            if (!itself) {
                folder.Refusal = level + u" leads to " + final_path +
                                 u"; it cannot be set aside (it cannot be opened as itself here): a person must look";
                return folder;
            }
            std::u16string aside;
            File_Handle moving = Same_Level(level, handle.Get(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                            All_Sharing, error);
            uint32_t code = moving.Valid() ? 0 : error;
            const std::u16string stem = level + u".foreign-" + Utc_Stamp();
            for (unsigned attempt = 1; moving.Valid() && attempt <= 9; ++attempt) {
                aside = attempt == 1 ? stem : stem + u"-" + Decimal_Text(attempt);
                code = Rename_By_Handle(moving.Get(), aside);
                if (code != ERROR_ALREADY_EXISTS && code != ERROR_FILE_EXISTS) break;
            }
            if (code != 0) {
                folder.Refusal = level + u" is " + Foreign_Cause(found) + u"; it cannot be set aside (" +
                                 Code_Text(code) + u")";
                return folder;
            }
            folder.Notes.push_back(level + u" was " + Foreign_Cause(found) + u"; set aside as " + aside);
            Mark_Journals_Set_Aside(journals, level + u"\\", aside + u"\\", folder);
            handle.Reset();
            [[fallthrough]];
        }
        case TLevel_Decision::Make: {
            // Made here with its rights, or not at all: one that appears meanwhile is not adopted.
            if (!CreateDirectoryW(Wide(level), rights.Descriptor ? &made_with : nullptr)) {
                folder.Refusal = level + u" cannot be made (" + Code_Text(GetLastError()) + u")";
                return folder;
            }
            handle = Open_Level(level, Looking_Access, All_Sharing, error);
            BY_HANDLE_FILE_INFORMATION information{};
            if (!handle.Valid() || !GetFileInformationByHandle(handle.Get(), &information) ||
                (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
                !Same_Path(Final_Path_Of(handle.Get()), folder.Expected)) {
                folder.Refusal = level + u" was made but cannot be opened as itself";
                return folder;
            }
            break;
        }
        case TLevel_Decision::Reset: {
            if (const uint32_t code = Reset_Rights(handle.Get(), rights)) {
                folder.Refusal = level + u": others may open it, and its rights cannot be reset (" +
                                 Code_Text(code) + u")";
                return folder;
            }
            folder.Notes.push_back(level + u": others could open it; its owner and rights were reset");
            break;
        }
        case TLevel_Decision::Keep:
            break;
        }
        File_Handle held = Same_Level(level, handle.Get(), Held_Access, Held_Sharing, error);
        if (!held.Valid()) {
            folder.Refusal = level + u" cannot be held (" + Code_Text(error) + u")";
            return folder;
        }
        handle = std::move(held);
        // Made now, or an earlier build's taken as its own: from now on only this one is.
        if (decision == TLevel_Decision::Make || decision == TLevel_Decision::Set_Aside ||
            found.Identity != TLevel_Identity::Recorded) {
            if (const uint32_t code = Record_Identity(handle.Get()))
                folder.Notes.push_back(level + u": its identity cannot be recorded (" + Code_Text(code) + u")");
            else if (decision != TLevel_Decision::Make && decision != TLevel_Decision::Set_Aside)
                folder.Notes.push_back(
                    level + (found.Identity == TLevel_Identity::Unrecorded && found.Prepared_Before
                                 ? u": prepared by an earlier build, which kept no record"
                                 : u": not the folder whose identity was recorded, but an interrupted "
                                   u"installation's journal is registered in it") +
                    u"; its identity is recorded now");
        }
        Held_Levels().push_back(std::move(handle));
    }
    return folder;
}

constexpr const wchar_t* Own_Keys = L"SOFTWARE\\Parvel\\Setup";
constexpr const wchar_t* Doubtful_Value = L"Doubtful";
constexpr const wchar_t* Set_Aside_Value = L"Set aside as";
// The audit trail's key keeps rights of its own.
constexpr const wchar_t* Audit_Key_Name = L"Audit";
constexpr REGSAM Key_Rights_Access = READ_CONTROL | WRITE_DAC | WRITE_OWNER | KEY_ENUMERATE_SUB_KEYS | KEY_WOW64_32KEY;

// Owner and rights of Key and of every key below it (the audit trail's aside) reset. The system's
// first code, 0 when all were reset.
uint32_t Reset_Key_Tree(HKEY Key, const TDescriptor& Wanted, bool Top) {
    uint32_t code = Reset_Rights(Key, Wanted, SE_REGISTRY_KEY);
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(Key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        if (Top && _wcsicmp(name, Audit_Key_Name) == 0) continue;
        HKEY opened = nullptr;
        LONG opening = RegOpenKeyExW(Key, name, REG_OPTION_BACKUP_RESTORE, Key_Rights_Access, &opened);
        if (opening != ERROR_SUCCESS) opening = RegOpenKeyExW(Key, name, 0, Key_Rights_Access, &opened);
        if (opening != ERROR_SUCCESS) {
            if (code == 0) code = static_cast<uint32_t>(opening);
            continue;
        }
        winui::Registry_Key below(opened);
        const uint32_t reset = Reset_Key_Tree(below.Get(), Wanted, false);
        if (code == 0) code = reset;
    }
    return code;
}

// One key of the installer's own, made or checked (see own_folder.h).
TOwn_Key Prepare_Key(const std::u16string& Sub) {
    TOwn_Key outcome;
    const std::u16string path =
        std::u16string(reinterpret_cast<const char16_t*>(Own_Keys)) + (Sub.empty() ? u"" : u"\\" + Sub);
    const std::u16string shown = u"HKLM\\" + path;
    const TAdministrators_Rights switched_on;
    TDescriptor rights(Own_Key_Rights);
    SECURITY_ATTRIBUTES made_with{sizeof made_with, rights.Descriptor, FALSE};
    HKEY created = nullptr;
    DWORD disposition = 0;
    LONG code = RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(path), 0, nullptr, REG_OPTION_NON_VOLATILE, Key_Rights_Access,
                                rights.Descriptor ? &made_with : nullptr, &created, &disposition);
    if (code != ERROR_SUCCESS) {
        outcome.Code = static_cast<uint32_t>(code);
        return outcome;
    }
    winui::Registry_Key key(created);
    // Made now, so nobody else's: its rights are set through the handle as well (Wine makes a key
    // with rights of its own, whatever it is given).
    if (disposition == REG_CREATED_NEW_KEY) {
        outcome.Code = Reset_Rights(key.Get(), rights, SE_REGISTRY_KEY);
        return outcome;
    }
    TFolder_Rights found;
    const bool read = Read_Rights(key.Get(), found, SE_REGISTRY_KEY);
    if (Decide_Key(found, read, Running_User_Sid()) == TKey_Decision::Keep) return outcome;
    outcome.Distrusted = true;
    outcome.Code = Reset_Key_Tree(key.Get(), rights, Sub.empty());
    outcome.Notes.push_back(shown + u": others could write in it; its owner and rights were reset" +
                            (outcome.Code ? u" in part (" + Code_Text(outcome.Code) + u")" : std::u16string()) +
                            u", and what it held is not trusted");
    return outcome;
}

// Each key below Sub (of the installer's keys) opened with Access, given to Each(name, key); one
// that cannot be opened is passed by. Each may change values, never keys.
template <typename F> void For_Each_Key_Below(const std::u16string& Sub, REGSAM Access, F Each) {
    const std::u16string path = std::u16string(reinterpret_cast<const char16_t*>(Own_Keys)) + u"\\" + Sub;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(path), 0, KEY_ENUMERATE_SUB_KEYS | KEY_WOW64_32KEY, &opened) !=
        ERROR_SUCCESS)
        return;
    winui::Registry_Key top(opened);
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(top.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY below_key = nullptr;
        if (RegOpenKeyExW(top.Get(), name, 0, Access | KEY_WOW64_32KEY, &below_key) != ERROR_SUCCESS) continue;
        winui::Registry_Key below(below_key);
        Each(name, below.Get());
    }
}

// What others could have written below a distrusted key: a journal's registration is marked
// doubtful (its journal is never acted on), a sequence of the rollback guard is dropped; each named.
void Distrust_Contents(const std::u16string& Sub, TOwn_Key& Outcome) {
    const std::u16string path = std::u16string(reinterpret_cast<const char16_t*>(Own_Keys)) + u"\\" + Sub;
    For_Each_Key_Below(Sub, KEY_QUERY_VALUE | KEY_SET_VALUE, [&](const wchar_t* Name, HKEY Below) {
        const std::u16string shown = u"HKLM\\" + path + u"\\" + reinterpret_cast<const char16_t*>(Name);
        if (Sub == u"Journals") {
            // Where a journal went with a folder set aside is the installer's word, or nobody's.
            RegDeleteValueW(Below, Set_Aside_Value);
            const DWORD doubtful = 1;
            RegSetValueExW(Below, Doubtful_Value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&doubtful),
                           sizeof doubtful);
            Outcome.Notes.push_back(shown + u": a journal's registration that others could have written; its "
                                            u"journal is not acted on");
            return;
        }
        // Each value's name is read again after the one before is gone: deleting shifts the index.
        for (;;) {
            std::vector<wchar_t> value(32768);
            DWORD value_length = static_cast<DWORD>(value.size());
            if (RegEnumValueW(Below, 0, value.data(), &value_length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            if (RegDeleteValueW(Below, value.data()) != ERROR_SUCCESS) break;
            Outcome.Notes.push_back(shown + u" " + reinterpret_cast<const char16_t*>(value.data()) +
                                    u": a sequence that others could have written; dropped");
        }
    });
}

} // namespace

const TOwn_Key& Own_Key(TOwn_Key_Name Name) {
    static const TOwn_Key setup = Prepare_Key(u"");
    static TOwn_Key journals, sequences;
    static bool journals_ready = false, sequences_ready = false;
    TOwn_Key& key = Name == TOwn_Key_Name::Journals ? journals : sequences;
    bool& ready = Name == TOwn_Key_Name::Journals ? journals_ready : sequences_ready;
    if (Name == TOwn_Key_Name::Setup) return setup;
    if (!ready) {
        const std::u16string sub = Name == TOwn_Key_Name::Journals ? u"Journals" : u"Installed sequences";
        key = Prepare_Key(sub);
        // What was below a key that others could write is theirs as much as its own contents.
        if (setup.Distrusted) key.Distrusted = true;
        if (key.Distrusted) Distrust_Contents(sub, key);
        ready = true;
    }
    return key;
}

std::u16string Earlier_Folder_Refusal() {
    const std::u16string folder = Earlier_Machine_Setup_Folder();
    if (folder.empty()) return u"the system's folder for program data is not known";
    const std::u16string setup = folder.substr(0, folder.size() - 1);
    const std::u16string parvel = setup.substr(0, setup.find_last_of(u'\\'));
    uint32_t error = 0;
    std::u16string expected = Folder_Final_Path(parvel.substr(0, parvel.find_last_of(u'\\') + 1), error);
    while (expected.size() > 3 && expected.back() == u'\\')
        expected.pop_back();
    if (expected.empty()) return u"its base cannot be opened (" + Code_Text(error) + u")";
    const std::string running_user = Running_User_Sid();
    for (const std::u16string& level : {parvel, setup}) {
        expected += level.substr(level.find_last_of(u'\\'));
        // Looked at only: nothing that could meet a run's handle, nothing changed.
        File_Handle handle = Open_Level(level, READ_CONTROL | FILE_READ_ATTRIBUTES | SYNCHRONIZE, All_Sharing, error);
        if (!handle.Valid()) return level + (error ? u" cannot be opened (" + Code_Text(error) + u")" : u" is missing");
        TLevel_Found found;
        found.Exists = true;
        BY_HANDLE_FILE_INFORMATION information{};
        if (!GetFileInformationByHandle(handle.Get(), &information))
            return level + u" cannot be read (" + Code_Text(GetLastError()) + u")";
        found.Reparse_Point = (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        found.Folder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        found.Rights_Read = Read_Rights(handle.Get(), found.Rights);
        if (!Earlier_Level_Usable(found, running_user) || !Same_Path(Final_Path_Of(handle.Get()), expected))
            return level + u" is " + (found.Rights_Read ? Foreign_Cause(found) : u"of an owner that cannot be read") +
                   u", or leads elsewhere";
    }
    return {};
}

namespace {

constexpr const wchar_t* Carried_Over_Value = L"Earlier folder carried over";

} // namespace

bool Earlier_Folder_Carried_Over() {
    // As the run first found it: the run that marks the carry-over still carries the trail with
    // its first sealed block, which comes after the journal's carry-over.
    static const bool carried = [] {
        // A mark that others could have written counts for nothing.
        if (Own_Key(TOwn_Key_Name::Setup).Distrusted) return false;
        HKEY opened = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Own_Keys, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &opened) != ERROR_SUCCESS)
            return false;
        winui::Registry_Key key(opened);
        return RegQueryValueExW(key.Get(), Carried_Over_Value, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    }();
    return carried;
}

uint32_t Mark_Earlier_Folder_Carried_Over() {
    Own_Key(TOwn_Key_Name::Setup);
    HKEY opened = nullptr;
    LONG code = RegOpenKeyExW(HKEY_LOCAL_MACHINE, Own_Keys, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, &opened);
    if (code != ERROR_SUCCESS) return static_cast<uint32_t>(code);
    winui::Registry_Key key(opened);
    const std::u16string stamp = Utc_Stamp();
    return static_cast<uint32_t>(RegSetValueExW(key.Get(), Carried_Over_Value, 0, REG_SZ,
                                                reinterpret_cast<const BYTE*>(stamp.c_str()),
                                                static_cast<DWORD>((stamp.size() + 1) * sizeof(char16_t))));
}

namespace {

constexpr const wchar_t* Identity_Value = L"Own folder";

TLevel_Identity Recorded_Identity(HANDLE Folder) {
    // A record that others could have written counts for nothing.
    if (Own_Key(TOwn_Key_Name::Setup).Distrusted) return TLevel_Identity::Unrecorded;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Own_Keys, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &opened) != ERROR_SUCCESS)
        return TLevel_Identity::Unrecorded;
    winui::Registry_Key key(opened);
    wchar_t value[128] = {};
    DWORD type = 0, length = sizeof value - sizeof(wchar_t);
    if (RegQueryValueExW(key.Get(), Identity_Value, nullptr, &type, reinterpret_cast<BYTE*>(value), &length) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return TLevel_Identity::Unrecorded;
    const std::string identity = File_Identity(Folder);
    return !identity.empty() && Utf16_To_Utf8(reinterpret_cast<const char16_t*>(value)) == identity
               ? TLevel_Identity::Recorded
               : TLevel_Identity::Other;
}

uint32_t Record_Identity(HANDLE Folder) {
    const std::string identity = File_Identity(Folder);
    if (identity.empty()) return GetLastError();
    Own_Key(TOwn_Key_Name::Setup);
    HKEY opened = nullptr;
    LONG code = RegOpenKeyExW(HKEY_LOCAL_MACHINE, Own_Keys, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, &opened);
    if (code != ERROR_SUCCESS) return static_cast<uint32_t>(code);
    winui::Registry_Key key(opened);
    const std::u16string text(identity.begin(), identity.end());
    code = RegSetValueExW(key.Get(), Identity_Value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
    // On disk before anything goes into the folder: a record lost to a power cut would set aside
    // the folder with the journal of the run it cut.
    if (code == ERROR_SUCCESS) code = RegFlushKey(key.Get());
    return static_cast<uint32_t>(code);
}

} // namespace

namespace {

std::vector<TRegistered_Journal> Journals_Registered_In(const std::u16string& Folder) {
    std::vector<TRegistered_Journal> journals;
    if (Own_Key(TOwn_Key_Name::Journals).Distrusted) return journals;
    For_Each_Key_Below(u"Journals", KEY_QUERY_VALUE, [&](const wchar_t* Name, HKEY Entry) {
        wchar_t value[1024] = {};
        DWORD type = 0, size = sizeof value - sizeof(wchar_t);
        if (Key_Marked_Doubtful(Entry) ||
            RegQueryValueExW(Entry, L"Path", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
            type != REG_SZ)
            return;
        const std::u16string journal(reinterpret_cast<const char16_t*>(value));
        if (journal.size() > Folder.size() && journal.find(u'\\', Folder.size()) == std::u16string::npos &&
            Same_Path(journal.substr(0, Folder.size()), Folder))
            journals.push_back({Name, journal});
    });
    return journals;
}

void Mark_Journals_Set_Aside(const std::vector<TRegistered_Journal>& Journals, const std::u16string& Folder,
                             const std::u16string& Aside, TOwn_Folder& Outcome) {
    const std::wstring path = std::wstring(Own_Keys) + L"\\Journals\\";
    for (const TRegistered_Journal& journal : Journals) {
        const std::u16string moved = Aside + journal.Path.substr(Folder.size());
        HKEY opened = nullptr;
        LONG code = RegOpenKeyExW(HKEY_LOCAL_MACHINE, (path + journal.Key).c_str(), 0, KEY_SET_VALUE | KEY_WOW64_32KEY,
                                  &opened);
        winui::Registry_Key entry(code == ERROR_SUCCESS ? opened : nullptr);
        if (code == ERROR_SUCCESS)
            code = RegSetValueExW(entry.Get(), Set_Aside_Value, 0, REG_SZ, reinterpret_cast<const BYTE*>(moved.c_str()),
                                  static_cast<DWORD>((moved.size() + 1) * sizeof(char16_t)));
        if (code == ERROR_SUCCESS) code = RegFlushKey(entry.Get());
        // Others could write there, so the journal may be theirs: it is never acted on, and its
        // registration waits for a person as a doubtful one's does.
        Outcome.Notes.push_back(u"the journal of an interrupted installation, " + journal.Path +
                                u", went with it and waits as " + moved + u" for a person" +
                                (code == ERROR_SUCCESS ? std::u16string()
                                                       : u" (its registration cannot say so: " +
                                                             Code_Text(static_cast<uint32_t>(code)) + u")"));
    }
}

} // namespace

std::u16string Registration_Set_Aside_As(void* Registration_Key) {
    wchar_t value[1024] = {};
    DWORD type = 0, size = sizeof value - sizeof(wchar_t);
    if (RegQueryValueExW(static_cast<HKEY>(Registration_Key), Set_Aside_Value, nullptr, &type,
                         reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    return reinterpret_cast<const char16_t*>(value);
}

bool Key_Marked_Doubtful(void* Registration_Key) {
    return RegQueryValueExW(static_cast<HKEY>(Registration_Key), Doubtful_Value, nullptr, nullptr, nullptr,
                            nullptr) == ERROR_SUCCESS;
}

std::u16string Utc_Stamp() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    return Int_To_Fixed(now.wYear, 4) + Int_To_Fixed(now.wMonth, 2) + Int_To_Fixed(now.wDay, 2) +
           Int_To_Fixed(now.wHour, 2) + Int_To_Fixed(now.wMinute, 2) + Int_To_Fixed(now.wSecond, 2);
}

const TOwn_Folder& Own_Folder() {
    static const TOwn_Folder folder = Prepare();
    return folder;
}

std::u16string Own_File_Path(const std::u16string& Name) {
    const std::u16string folder = Machine_Setup_Folder();
    return folder.empty() ? folder : folder + Name;
}

TExact_File Open_Own_File(const std::u16string& Name, uint32_t Access, uint32_t Share, TExact_Open How,
                          void* Security) {
    const TOwn_Folder& folder = Own_Folder();
    if (!folder.Refusal.empty()) {
        TExact_File refused;
        refused.Refusal = u"its folder " + folder.Refusal;
        return refused;
    }
    const std::u16string path = folder.Path + Name;
    const bool elevated = Running_Elevated();
    return Open_Checked_File(path, folder.Expected + u"\\" + Name, Access, Share,
                             elevated ? How : TExact_Open::Open_Only, FILE_ATTRIBUTE_NORMAL,
                             elevated ? Security : nullptr);
}

bool Read_Handle_Rights(void* Handle, TFolder_Rights& Rights) { return Read_Rights(Handle, Rights); }

uint32_t Reset_Handle_Rights(void* Handle) {
    const TDescriptor rights;
    return Reset_Rights(Handle, rights);
}

bool Read_Key_Rights(void* Key, TFolder_Rights& Rights) { return Read_Rights(Key, Rights, SE_REGISTRY_KEY); }

uint32_t Reset_Key_Rights(void* Key) {
    const TDescriptor rights(Own_Key_Rights);
    return Reset_Rights(Key, rights, SE_REGISTRY_KEY);
}

void With_Administrators_Rights(const std::function<void()>& Work) {
    const TAdministrators_Rights rights;
    Work();
}

uint32_t Rename_By_Handle(void* Handle, const std::u16string& New_Path) {
    // The system's own form of the path: a plain one would be taken relative to the handle's folder.
    const std::u16string name = u"\\??\\" + New_Path;
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + (name.size() + 1) * sizeof(wchar_t), 0);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, name.data(), name.size() * sizeof(wchar_t));
    return SetFileInformationByHandle(Handle, FileRenameInfo, rename, static_cast<DWORD>(buffer.size()))
               ? 0
               : GetLastError();
}

// protected_folder.h's Windows part: the journal's folder is the installer's own.
TFolder_Outcome Make_Protected_Folder(const std::u16string&, const std::u16string& Folder) {
    TFolder_Outcome outcome;
    const TOwn_Folder& own = Own_Folder();
    outcome.Final_Path = own.Expected;
    if (own.Path.empty() || !Same_Path(Folder, own.Path)) {
        outcome.System_Code = ERROR_BAD_PATHNAME;
        return outcome;
    }
    if (!own.Refusal.empty()) {
        outcome.State = TFolder_State::Not_Itself;
        return outcome;
    }
    outcome.State = TFolder_State::Ready;
    return outcome;
}

bool Is_Opened_As_Named(void* Handle, const std::u16string& Path) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(Handle, &information) ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return false;
    uint32_t error = 0;
    // A file of the installer's own folder is compared with the path that folder must have, not
    // with wherever its folder leads now.
    const size_t name = Path.find_last_of(u'\\') + 1;
    const std::u16string own = Own_File_Path(u"");
    const std::u16string expected = !own.empty() && Same_Path(Path.substr(0, name), own)
                                        ? Own_Folder().Expected + u"\\" + Path.substr(name)
                                        : Expected_Final_Path(Path, error);
    return !expected.empty() && Exact_File_Refusal(Handle, expected, error).empty() && error == 0;
}
