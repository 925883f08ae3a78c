#include "setup/field/audit_trail.h"

#include "setup/audit/audit_check.h"
#include "setup/audit/audit_lost.h"
#include "setup/audit/audit_store.h"
#include "setup/places/exact_file.h"
#include "setup/places/folder_chain.h"
#include "setup/places/own_folder.h"
#include "setup/places/protected_folder.h"
#include "setup/places/setup_places.h"
#include "tools/files/file_helpers.h"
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

// SYSTEM and Administrators only: an inspector reads the trail through /AUDIT, as an administrator.
constexpr const wchar_t* Trail_Rights = Audit_Trail_Rights;
// The unelevated runs' file: Users may append (with the attributes that its checked open reads),
// never read, write in place or delete.
constexpr const wchar_t* Users_Rights = L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x100084;;;BU)";

// What a sealing run reads past the trail's mark at most, beside the pending file: the one block
// that a run cut before its mark may have left.
constexpr uint64_t Block_Most = Audit_Block_Most;

class TRights {
  public:
    explicit TRights(const wchar_t* Sddl) {
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(Sddl, SDDL_REVISION_1, &m_Descriptor, nullptr))
            m_Descriptor = nullptr;
    }
    ~TRights() {
        if (m_Descriptor) LocalFree(m_Descriptor);
    }
    TRights(const TRights&) = delete;
    TRights& operator=(const TRights&) = delete;
    PSECURITY_DESCRIPTOR Get() const { return m_Descriptor; }

  private:
    PSECURITY_DESCRIPTOR m_Descriptor = nullptr;
};

// A file of the trail's folder opened as itself (exact_file.h); one of the installer's own folder
// is compared with the path that folder must have, which an unelevated run names without opening
// the folder (it may only pass through it). Made with Rights when the run may make it.
TExact_File Open_Trail_File(const std::u16string& Path, uint32_t Access, uint32_t Share, TExact_Open How,
                            const wchar_t* Rights) {
    const TRights rights(Rights);
    const size_t name = Path.find_last_of(u'\\') + 1;
    const std::u16string own = Own_File_Path(u"");
    if (!own.empty() && Same_Path(Path.substr(0, name), own))
        return Open_Own_File(Path.substr(name), Access, Share, How, rights.Get());
    uint32_t error = 0;
    const std::u16string expected = Expected_Final_Path(Path, error);
    if (expected.empty()) {
        TExact_File missing;
        missing.Error = error != 0 ? error : static_cast<uint32_t>(ERROR_PATH_NOT_FOUND);
        return missing;
    }
    return Open_Checked_File(Path, expected, Access, Share, How, FILE_ATTRIBUTE_NORMAL, rights.Get());
}

// The unelevated runs' file, made by an elevated run: Users cannot make files in the folder.
void Make_Users_File(const std::u16string& Trail) {
    Open_Trail_File(Users_Trail_Path(Trail), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    TExact_Open::Create_Or_Open, Users_Rights);
}

} // namespace

TAudit_Trail_Check Prepare_Audit_Trail(const std::u16string& Path) {
    TAudit_Trail_Check check;
    if (Path.empty() || !Running_Elevated()) return check;
    Make_Users_File(Path);
    PSECURITY_DESCRIPTOR rights = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(Trail_Rights, SDDL_REVISION_1, &rights,
                                                              nullptr))
        return check;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, rights, FALSE};
    File_Handle made(CreateFileW(Wide(Path), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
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

// Appends Bytes to the file Path, made with Rights when missing and the run may make it.
uint32_t Append_File(const std::u16string& Path, std::string_view Bytes, const wchar_t* Rights, std::u16string& Refusal) {
    TExact_File file = Open_Trail_File(Path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       TExact_Open::Create_Or_Open, Rights);
    if (!file.File.Valid()) {
        Refusal = file.Refusal;
        return file.Error != 0 ? file.Error : static_cast<uint32_t>(ERROR_ACCESS_DENIED);
    }
    return Write_Whole(file.File.Get(), Bytes);
}

std::u16string Utf16_Of(std::string_view Text) {
    std::u16string text;
    Utf8_To_Utf16(Text, text);
    return text;
}

std::string Refused_Phrase(const std::u16string& Refusal, uint32_t Code) {
    return Refusal.empty() ? "cannot be written (" + System_Error(Code) + ")" : "is refused: " + Utf8(Refusal);
}

std::string Refused_Line(const std::u16string& Path, const std::u16string& Refusal, uint32_t Code) {
    return "Audit trail: " + Utf8(Path) + " " + Refused_Phrase(Refusal, Code) + "\r\n";
}

// An unsealed block: an unelevated run's goes to the file of its own beside the trail, an
// elevated run's (the key or the lock out of reach) to the trail, as text.
TAudit_Append Append_Unsealed(const std::u16string& Path, std::string_view Block, std::string Note) {
    std::string text = "\r\n";
    text += Block;
    std::u16string refusal;
    const bool elevated = Running_Elevated();
    const std::u16string target = elevated ? Path : Users_Trail_Path(Path);
    if (uint32_t code = Append_File(target, text, elevated ? Trail_Rights : Users_Rights, refusal);
        code != 0 || !refusal.empty())
        Note += Refused_Line(target, refusal, code);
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

std::u16string Users_Trail_Path(const std::u16string& Trail) {
    const size_t slash = Trail.find_last_of(u'\\');
    const size_t dot = Trail.find_last_of(u'.');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return Trail + u".users";
    return Trail.substr(0, dot) + u".users" + Trail.substr(dot);
}

namespace {

// Up to Count bytes at Offset; the system's code, 0 on success.
uint32_t Read_At(HANDLE File, uint64_t Offset, uint64_t Count, std::string& Bytes) {
    Bytes.clear();
    while (Count > 0) {
        char buffer[65536];
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(Offset);
        at.OffsetHigh = static_cast<DWORD>(Offset >> 32);
        DWORD read = 0;
        const DWORD wanted = static_cast<DWORD>(Count < sizeof buffer ? Count : sizeof buffer);
        if (!ReadFile(File, buffer, wanted, &read, &at)) {
            const DWORD error = GetLastError();
            return error == ERROR_HANDLE_EOF ? 0u : static_cast<uint32_t>(error);
        }
        if (read == 0) return 0;
        Bytes.append(buffer, read);
        Offset += read;
        Count -= read;
    }
    return 0;
}

// Where the seal line of Tail's block ends in the file past From: one pass in pieces, each byte
// looked at once.
std::optional<uint64_t> Find_Tail_End(HANDLE File, uint64_t From, uint64_t Size, const TAudit_Tail& Tail) {
    std::string window, piece;
    uint64_t window_at = From;
    for (uint64_t at = From; at < Size;) {
        if (Read_At(File, at, 1u << 20, piece) != 0 || piece.empty()) return std::nullopt;
        at += piece.size();
        window += piece;
        if (std::optional<size_t> end = Tail_Seal_End(window, Tail, window_at == 0)) return window_at + *end;
        if (window.size() > Seal_Line_Most) {
            window_at += window.size() - Seal_Line_Most;
            window.erase(0, window.size() - Seal_Line_Most);
        }
    }
    return std::nullopt;
}

struct TSealing {
    std::u16string Path;
    std::u16string Pending_Path;
    TAudit_Key Key;
    TAudit_Tail Tail; // the registry's
    TAudit_Tail Known;      // the last block known to exist: the tail, or a block found past it
    TReservations Reserved; // the registry's, as read
    std::string Pending;
    std::string Note;
    std::u16string Key_Why; // the key was made anew: why (its place was not the installer's, or it was lost)
    bool Key_Lost = false;  // a tail survived its key: the chain goes on from it under the new key
};

// Why a place of the audit key found so is not the installer's, for the trail and the record.
std::u16string Untrusted_Key_Why(const TFolder_Rights& Rights, const std::string& Running_User) {
    if (!Owner_Is_Trusted(Rights.Owner, Running_User))
        return u"was owned by " + Utf16_Of(Rights.Owner) + u", not by SYSTEM or Administrators";
    return u"let others read or change it";
}

// An untrusted place removed with all it holds, or, when something in it shuts administrators
// out (a subkey planted by its maker), renamed aside beside it, so that a new place can be made.
uint32_t Clear_Audit_Place(TSealing& Run, winui::Registry_Key& Place) {
    const uint32_t error = Remove_Audit_Place(Place);
    if (error == 0) return 0;
    const std::u16string aside = u"Audit.untrusted-" + Utc_Stamp();
    if (Rename_Audit_Place(Place, aside) != 0) return error;
    Run.Note += "Audit seal: the untrusted audit key's place cannot be removed (" + System_Error(error) +
                "); it is renamed HKLM\\SOFTWARE\\Parvel\\Setup\\" + Utf8(aside) + "\r\n";
    return 0;
}

// The key from a place that is the installer's own. A place that another owns or may change is
// not trusted: its owner and rights are reset through the opened key (so that it can be removed),
// it is removed with its key, tail and mark, and made anew; Run.Key_Why says so. A place that
// shuts Administrators out is taken over first (its owner, then its rights), which only an
// untrusted place needs.
uint32_t Own_Audit_Key(TSealing& Run) {
    uint32_t error = 0;
    const std::string me = Running_User_Sid();
    With_Administrators_Rights([&] {
        for (int attempt = 0; attempt < 2; ++attempt) {
            winui::Registry_Key place;
            bool made = false;
            error = Open_Audit_Place(Audit_Place_Access, place, made);
            if (error == ERROR_ACCESS_DENIED) {
                for (const uint32_t access : {static_cast<uint32_t>(WRITE_OWNER),
                                              static_cast<uint32_t>(READ_CONTROL | WRITE_DAC)}) {
                    if (Open_Audit_Place(access, place, made) == 0) Reset_Key_Rights(place.Get());
                    place.Reset();
                }
                Run.Key_Why = u"shut Administrators out";
                error = Open_Audit_Place(Audit_Place_Access, place, made);
                if (error == 0) {
                    error = Clear_Audit_Place(Run, place);
                    if (error != 0) return;
                    continue;
                }
            }
            if (error != 0) return;
            if (!made) {
                TAudit_Key_Found found;
                found.Rights_Read = Read_Key_Rights(place.Get(), found.Rights);
                const TAudit_Key_Decision decision = Decide_Audit_Key(found, me);
                if (decision == TAudit_Key_Decision::Refuse) {
                    error = ERROR_ACCESS_DENIED;
                    return;
                }
                if (decision == TAudit_Key_Decision::Untrusted) {
                    Run.Key_Why = Untrusted_Key_Why(found.Rights, me);
                    Reset_Key_Rights(place.Get());
                    error = Clear_Audit_Place(Run, place);
                    if (error != 0) return;
                    continue;
                }
                if (decision == TAudit_Key_Decision::Reset) Reset_Key_Rights(place.Get());
            }
            error = Take_Audit_Key(place, Run.Key.Key, Run.Key_Lost);
            if (error == 0 && Run.Key_Lost)
                Run.Key_Why = u"was sealed under an audit key that is lost (its tail was kept without it)";
            return;
        }
        // Made anew twice and found taken again: nothing is sealed under it.
        error = ERROR_ACCESS_DENIED;
    });
    if (error == 0 && !Run.Key_Why.empty() && !Run.Key_Lost)
        Run.Key_Why = u"is sealed under an audit key whose place " + Run.Key_Why + u": a new key is made";
    return error;
}

// The key id in the seal line of Tail's block in the trail: near the mark's end when the mark
// names this file, else found in one pass. Empty when it is not there.
std::string Tail_Key_Id(HANDLE File, const std::optional<TTrail_Mark>& Mark, const std::string& Identity,
                        uint64_t Size, const TAudit_Tail& Tail) {
    const uint64_t from = Mark && Mark->Identity == Identity && Mark->End <= Size && Mark->End > Seal_Line_Most
                              ? Mark->End - Seal_Line_Most
                              : 0;
    const std::optional<uint64_t> end = Find_Tail_End(File, from, Size, Tail);
    std::string line;
    if (!end || *end < 2) return {};
    const uint64_t start = *end > Seal_Line_Most ? *end - Seal_Line_Most : 0;
    if (Read_At(File, start, *end - 2 - start, line) != 0) return {};
    const std::optional<TSeal> seal = Read_Seal_Line(std::string_view(line).substr(line.rfind('\n') + 1));
    return seal && seal->Number == Tail.Number && seal->Mac == Tail.Mac ? seal->Key_Id : std::string();
}

// Before anything is written: the number of the run's last block reserved, with its run's summary
// (audit_store.h). Chain moves to what the run's first block follows, past the numbers that never
// arrived; the lines that name them, for that block, are returned.
std::string Reserve_Numbers(TSealing& Run, TAudit_Tail& Chain, std::string_view Block, uint64_t Blocks) {
    const TNext_Seal next = Plan_Next_Seal(Chain, Run.Reserved, Block, Blocks);
    std::string note;
    if (const uint32_t error = Write_Audit_Reserved(Reservations_Text(next.Reserve)); error != 0)
        note = "Audit seal: the number of block " + std::to_string(next.Reserve.back().Number) +
               " cannot be reserved (" + System_Error(error) +
               "); were it lost on its way, no later block could name it\r\n";
    if (next.First_Lost != 0)
        note += "Audit trail: " + Utf8(Run.Path) + ": the block " +
                (next.First_Lost == next.Last_Lost
                     ? "number " + std::to_string(next.First_Lost)
                     : "numbers " + std::to_string(next.First_Lost) + "-" + std::to_string(next.Last_Lost)) +
                " reached neither the trail nor the pending file; this run's block names them as lost\r\n";
    // Once, also when the block goes to the pending file after the trail refused it.
    if (Run.Note.find(note) == std::string::npos) Run.Note += note;
    Chain = next.After;
    return next.Lost_Lines;
}

// The block with the lines that name lost numbers, last.
std::string With_Lost(std::string_view Block, const std::string& Lost) {
    if (Lost.empty()) return std::string(Block);
    return std::string(Block) + (Block.ends_with("\n") ? "" : "\r\n") + Lost;
}

// The block goes to the pending file, where only administrators write, after whatever waits
// there; the next sealing run that reaches the trail appends it first. Why: what the trail is.
TAudit_Append Wait_In_Pending(TSealing& Run, std::string_view Block, const std::string& Why) {
    TAudit_Tail chain = Run.Known;
    Pending_Blocks_Past(Run.Pending, Run.Key, chain, Hmac_Sha256);
    const std::string lost = Reserve_Numbers(Run, chain, Block, 1);
    uint32_t status = 0;
    const std::string sealed = Sealed_Append(Run.Key, Hmac_Sha256, chain, With_Lost(Block, lost), status);
    if (status != 0)
        return Append_Unsealed(Run.Path, Block, Run.Note + "Audit seal: the block cannot be sealed (" +
                                                    System_Error(status) + "); this block is unsealed\r\n");
    std::u16string refusal;
    const uint32_t error = Append_File(Run.Pending_Path, sealed, Trail_Rights, refusal);
    const std::string trail = "Audit trail: " + Utf8(Run.Path) + " " + Why;
    if (error != 0 || !refusal.empty())
        return {Run.Note + trail + "\r\n" + Refused_Line(Run.Pending_Path, refusal, error), 0};
    std::string note = Run.Note + trail + "; this run's block waits in " + Utf8(Run.Pending_Path) +
                       " for the next run\r\n";
    if (const uint32_t tail_error = Write_Audit_Tail(chain); tail_error != 0)
        note += "Audit seal: the tail cannot be written (" + System_Error(tail_error) + ")\r\n";
    return {note, chain.Number};
}

// The mark while a trail is set aside: the registry's tail, the file's identity (the old one
// before the rename, the new one after it) and the name the old one gets.
void Plan_Aside(TSealing& Run, const std::string& Identity, const std::u16string& Aside) {
    const TTrail_Mark planning{Run.Tail.Number, Run.Tail.Mac, 0, Identity, Utf8(Aside)};
    if (const uint32_t error = Write_Audit_Mark(Trail_Mark_Text(planning)); error != 0)
        Run.Note += "Audit seal: the trail's mark cannot be written (" + System_Error(error) + ")\r\n";
}

// Where the chain of the trail File (of Size, the file its Mark names) ends: the mark's block,
// walked on past it block by block within what Pending holds and one block; when an earlier
// version's runs sealed after the mark and nothing waits, the tail's own seal line, in one pass.
// The system's code, 0 on success.
uint32_t Chain_Past_Mark(HANDLE File, const TTrail_Mark& Mark, uint64_t Size, const TSealing& Run,
                         const std::string& Pending, TAudit_Tail& In_Trail) {
    In_Trail = {Mark.Number, Mark.Mac};
    std::string past;
    if (const uint32_t code = Read_At(File, Mark.End, Pending.size() + Block_Most, past); code != 0) return code;
    size_t from = 0;
    In_Trail = Last_Block_Past(past, Run.Key, In_Trail, Hmac_Sha256,
                               Run.Reserved.empty() ? 0 : Run.Reserved.back().Number, from);
    if (In_Trail.Number < Run.Tail.Number && Pending.empty() && Find_Tail_End(File, Mark.End + from, Size, Run.Tail))
        In_Trail = Run.Tail;
    return 0;
}

// Bytes written at Size, the file's end, in one write and flushed; the system's code, 0 on success.
uint32_t Write_At_End(HANDLE File, uint64_t Size, std::string_view Bytes) {
    OVERLAPPED at_end{};
    at_end.Offset = static_cast<DWORD>(Size);
    at_end.OffsetHigh = static_cast<DWORD>(Size >> 32);
    DWORD written = 0;
    if (!WriteFile(File, Bytes.data(), static_cast<DWORD>(Bytes.size()), &written, &at_end)) return GetLastError();
    if (written != Bytes.size()) return ERROR_WRITE_FAULT;
    return FlushFileBuffers(File) ? 0u : static_cast<uint32_t>(GetLastError());
}

// The trail that earlier versions kept in <ProgramData>\Parvel\Setup\, carried into this folder
// before the new trail's first block: only while the registry's tail says blocks were sealed, the
// carry-over is not marked and that folder is an administrator's (Earlier_Folder_Refusal); only a
// trail that is itself (no link, one name) and an administrator's. Under that folder's seal lock
// (an older version's run, a refused one too, seals only under it) the blocks waiting in its
// pending file are appended to it first, as a sealing run takes them: past the chain's end found
// from the registry's mark. Then it is moved by its handle as TRAIL.moved-STAMP, its name in the
// mark first (a run cut before the new trail's first block leaves the next one that name), and its
// rights reset. Its new name; empty when nothing was moved (Run.Note says why, when something was
// there).
std::u16string Carry_Earlier_Trail(TSealing& Run, const std::optional<TTrail_Mark>& Mark) {
    const std::u16string folder = Earlier_Machine_Setup_Folder();
    if (folder.empty() || Run.Tail.Number == 0 || Earlier_Folder_Carried_Over() || !Earlier_Folder_Refusal().empty())
        return {};
    const std::u16string old = folder + Run.Path.substr(Run.Path.find_last_of(u'\\') + 1);
    if (GetFileAttributesW(Wide(old)) == INVALID_FILE_ATTRIBUTES) return {};
    const std::string line = "Audit trail: " + Utf8(old) + ": an earlier version's trail";
    uint32_t lock_error = 0;
    const File_Handle lock = Take_Seal_Lock(folder, lock_error);
    // Held against every writer while it moves.
    TExact_File trail = Open_Exact_File(old, GENERIC_READ | FILE_APPEND_DATA | DELETE | READ_CONTROL | WRITE_DAC | WRITE_OWNER,
                                        FILE_SHARE_READ, TExact_Open::Open_Only);
    if (!trail.File.Valid()) {
        Run.Note += line + " that cannot be moved (" +
                    (trail.Refusal.empty() ? System_Error(trail.Error) : Utf8(trail.Refusal)) + "); left where it is\r\n";
        return {};
    }
    const std::string owner = Owner_Sid_Of(trail.File.Get());
    if (!Owner_Is_Trusted(owner, Running_User_Sid())) {
        Run.Note += line + " owned by " + owner + ", not by an administrator; not moved\r\n";
        return {};
    }
    uint64_t size = 0;
    const std::string identity = File_Identity(trail.File.Get(), size);
    const std::u16string pending = folder + std::u16string(Pending_Name);
    std::string left;
    bool appended = false;
    if (GetFileAttributesW(Wide(pending)) != INVALID_FILE_ATTRIBUTES) {
        std::string waiting;
        TAudit_Tail chain;
        uint32_t code = 0;
        if (!lock.Valid())
            left = "its seal lock cannot be taken (" + System_Error(lock_error) + ")";
        else if (code = Read_Audit_File(pending, waiting); code != 0)
            left = "it cannot be read (" + System_Error(code) + ")";
        else if (!Mark || identity.empty() || Mark->Identity != identity || size < Mark->End)
            left = "the trail is not the file that the registry's mark names";
        else if (code = Chain_Past_Mark(trail.File.Get(), *Mark, size, Run, waiting, chain); code != 0)
            left = "the trail cannot be read (" + System_Error(code) + ")";
        else if (const std::string append = Pending_Blocks_Past(waiting, Run.Key, chain, Hmac_Sha256); append.empty())
            left = "none of them follows the trail's last sealed block";
        else if (code = Write_At_End(trail.File.Get(), size, append); code != 0)
            left = "they cannot be appended (" + System_Error(code) + ")";
        else {
            appended = true;
            DeleteFileW(Wide(pending));
        }
    }
    const std::u16string moved = Run.Path + u".moved-" + Utc_Stamp();
    Plan_Aside(Run, identity, moved);
    if (const uint32_t code = Rename_By_Handle(trail.File.Get(), moved); code != 0) {
        Run.Note += line + " that cannot be moved (" + System_Error(code) + "); left where it is\r\n";
        return {};
    }
    std::string note = line + ", moved here as " + Utf8(moved);
    if (appended)
        note += "; the blocks that waited in " + Utf8(pending) + " were appended to it first";
    else if (!left.empty())
        note += "; the blocks that wait in " + Utf8(pending) + " stay there: " + left;
    if (const uint32_t code = Reset_Handle_Rights(trail.File.Get()); code != 0)
        note += " (its rights could not be reset: " + System_Error(code) + ")";
    Run.Note += note + "\r\n";
    return moved;
}

TAudit_Append Append_Sealed(TSealing& Run, std::string_view Block) {
    const std::u16string& path = Run.Path;
    std::string mark_text;
    std::optional<TTrail_Mark> mark;
    if (Read_Audit_Mark(mark_text) == 0) mark = Read_Trail_Mark(mark_text);
    Make_Users_File(path);
    constexpr uint32_t access = GENERIC_READ | FILE_APPEND_DATA | READ_CONTROL | WRITE_DAC | WRITE_OWNER | DELETE;
    TExact_File trail =
        Open_Trail_File(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, TExact_Open::Create_Or_Open, Trail_Rights);
    if (!trail.File.Valid()) {
        const bool held = trail.Error == ERROR_SHARING_VIOLATION || trail.Error == ERROR_LOCK_VIOLATION;
        return Wait_In_Pending(Run, Block,
                               held ? "is held by another program" : Refused_Phrase(trail.Refusal, trail.Error));
    }
    uint64_t size = 0;
    std::string identity = File_Identity(trail.File.Get(), size);
    TTrail_Found found;
    found.Exists = !trail.Created;
    found.Rights_Read = Read_Handle_Rights(trail.File.Get(), found.Rights);
    found.Empty = size == 0;
    found.Marked = mark.has_value();
    const TTrail_Decision decision = Decide_Trail(found, Running_User_Sid());
    if (decision == TTrail_Decision::Refuse || identity.empty())
        return Wait_In_Pending(Run, Block, "cannot be read as itself (its owner, rights or identity)");
    if (decision == TTrail_Decision::Reset) {
        if (const uint32_t code = Reset_Handle_Rights(trail.File.Get()); code != 0)
            Run.Note += "Audit trail: " + Utf8(path) + " admits others to read it, and its rights cannot be reset (" +
                        System_Error(code) + ")\r\n";
    }

    // Where the trail's last sealed block is: from the mark, walked on past it within a bound.
    std::u16string aside_kind, why, aside;
    TAudit_Tail in_trail;
    size_t old_end = std::string::npos;
    // A set-aside name in the mark: a run set (or was about to set) the trail aside under it and
    // ended before the new trail's first block.
    const std::u16string planned = mark && !mark->Aside.empty() ? Utf16_Of(mark->Aside) : std::u16string();
    const bool planned_done = !planned.empty() && GetFileAttributesW(Wide(planned)) != INVALID_FILE_ATTRIBUTES;
    // The earlier versions' trail, moved in before this trail's first block, which names it.
    const std::u16string moved =
        (!found.Exists || found.Empty) && !planned_done ? Carry_Earlier_Trail(Run, mark) : std::u16string();
    if (!planned.empty() && !planned_done && found.Exists && mark->Identity == identity) {
        aside_kind = planned;
        why = u"was being set aside by a run that ended before it could";
    } else if (planned_done && (!found.Exists || found.Empty)) {
        aside = planned;
        why = u"was set aside by a run that ended before it began the new trail";
    } else if (!Run.Key_Why.empty()) {
        why = Run.Key_Why;
        if (found.Exists && !found.Empty) aside_kind = u".key-";
    } else if (decision == TTrail_Decision::Set_Aside_Foreign) {
        aside_kind = u".foreign-";
        why = u"is owned by " + Utf16_Of(found.Rights.Owner) + u", not by an administrator";
    } else if (decision == TTrail_Decision::Set_Aside_Users) {
        aside_kind = u".users-";
        why = u"is of the time when others could append to it";
        if (std::optional<uint64_t> at = Find_Tail_End(trail.File.Get(), 0, size, Run.Tail))
            old_end = static_cast<size_t>(*at);
    } else if (!found.Exists || found.Empty) {
        if (Run.Tail.Number != 0)
            why = (found.Exists ? u"is empty; the registry's tail is block " : u"is missing; the registry's tail is block ") +
                  Utf16_Of(std::to_string(Run.Tail.Number));
    } else if (mark->Identity != identity) {
        aside_kind = u".cut-";
        why = u"is not the file that the registry knows (replaced or restored)";
    } else if (size < mark->End) {
        aside_kind = u".cut-";
        why = u"is shorter than its last sealed block's end";
    } else {
        if (const uint32_t code = Chain_Past_Mark(trail.File.Get(), *mark, size, Run, Run.Pending, in_trail); code != 0)
            return Wait_In_Pending(Run, Block, "cannot be read (" + System_Error(code) + ")");
        if (in_trail.Number > Run.Tail.Number) Run.Known = in_trail;
    }
    if (!moved.empty()) aside = moved;
    // A key that is lost: the blocks up to its tail are named as sealed under it.
    std::string lost_key;
    if (Run.Key_Lost) {
        lost_key = Tail_Key_Id(trail.File.Get(), mark, identity, size, Run.Tail);
        if (lost_key.empty()) lost_key = "(unknown)";
    }
    TAudit_Tail chain = in_trail;
    std::string append, left;
    if (aside_kind.empty()) {
        append = Pending_Blocks_Past(Run.Pending, Run.Key, chain, Hmac_Sha256);
        left = Pending_Left_Behind(Run.Pending, Run.Key, chain);
        const bool reaches = chain.Number > Run.Tail.Number || chain == Run.Tail;
        if (!reaches && why.empty()) {
            aside_kind = u".cut-";
            why = u"does not reach the registry's tail (block " + Utf16_Of(std::to_string(Run.Tail.Number)) + u")";
        }
    }
    const bool begun_anew = !aside_kind.empty() || !why.empty();
    if (begun_anew) {
        if (!aside_kind.empty()) {
            const bool fixed = aside_kind == planned;
            const std::u16string stem = fixed ? planned : path + aside_kind + Utc_Stamp();
            uint32_t code = ERROR_ALREADY_EXISTS;
            for (unsigned attempt = 1;
                 attempt <= (fixed ? 1u : 9u) && (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS); ++attempt) {
                aside = attempt == 1 ? stem : stem + u"-" + Decimal_Text(attempt);
                // The name is in the registry before the rename: a run cut after it leaves the next
                // one what to name.
                Plan_Aside(Run, identity, aside);
                code = Rename_By_Handle(trail.File.Get(), aside);
            }
            if (code != 0)
                return Wait_In_Pending(Run, Block, Utf8(why) + "; it cannot be set aside (" + System_Error(code) + ")");
            trail.File.Reset();
            trail = Open_Trail_File(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, TExact_Open::Create_Only,
                                    Trail_Rights);
            if (!trail.File.Valid()) return Wait_In_Pending(Run, Block, Refused_Phrase(trail.Refusal, trail.Error));
            identity = File_Identity(trail.File.Get(), size);
            Plan_Aside(Run, identity, aside);
        }
        // Begun anew from the registry's tail and what waits after it: the chain goes on.
        chain = Run.Tail;
        append = Pending_Blocks_Past(Run.Pending, Run.Key, chain, Hmac_Sha256);
        left = Pending_Left_Behind(Run.Pending, Run.Key, chain);
        const std::string lost = Reserve_Numbers(Run, chain, Block, 2);
        const std::string old = aside.empty() ? std::string("(none)") : Utf8(aside);
        Run.Note += "Audit trail: " + Utf8(path) + " " + Utf8(why) +
                    (aside.empty() ? std::string() : "; set aside as " + old) + ", and begun anew\r\n";
        std::string anew = std::string(Audit_Begun_Anew_Label) + Utf8(path) + " " + Utf8(why) + "\r\n" +
                           std::string(Audit_Previous_Trail_Label) + old + "\r\n";
        if (old_end != std::string::npos)
            anew += std::string(Audit_Previous_End_Label) + std::to_string(old_end) + "\r\n";
        anew += std::string(Audit_Previous_Tail_Label) + std::to_string(chain.Number) + " " + Mac_Hex(chain.Mac) + "\r\n";
        if (!lost_key.empty()) anew += std::string(Audit_Lost_Key_Label) + lost_key + "\r\n";
        uint32_t status = 0;
        append += Sealed_Append(Run.Key, Hmac_Sha256, chain, anew + lost, status);
    }
    const std::string lost = begun_anew ? std::string() : Reserve_Numbers(Run, chain, Block, 1);
    uint32_t status = 0;
    const std::string sealed = Sealed_Append(Run.Key, Hmac_Sha256, chain, With_Lost(Block, lost), status);
    if (status != 0)
        return Append_Unsealed(path, Block, Run.Note + "Audit seal: the block cannot be sealed (" +
                                                System_Error(status) + "); this block is unsealed\r\n");
    append += sealed;
    // One write at the end, flushed before the tail names it.
    if (const uint32_t error = Write_At_End(trail.File.Get(), size, append); error != 0)
        return Wait_In_Pending(Run, Block, Refused_Phrase({}, error));
    if (!Run.Pending.empty()) {
        if (!left.empty())
            Run.Note += "Audit trail: " + Utf8(Run.Pending_Path) + ": the blocks " + left +
                        " do not follow the trail; they are removed with it\r\n";
        DeleteFileW(Wide(Run.Pending_Path));
    }
    TAudit_Append outcome;
    if (const uint32_t tail_error = Write_Audit_Tail(chain); tail_error != 0)
        Run.Note += "Audit seal: the tail cannot be written (" + System_Error(tail_error) + ")\r\n";
    const TTrail_Mark now{chain.Number, chain.Mac, size + append.size(), identity, {}};
    if (const uint32_t mark_error = Write_Audit_Mark(Trail_Mark_Text(now)); mark_error != 0)
        Run.Note += "Audit seal: the trail's mark cannot be written (" + System_Error(mark_error) + ")\r\n";
    outcome.Note = Run.Note;
    outcome.Number = chain.Number;
    return outcome;
}

} // namespace

TAudit_Append Append_Audit_Block(const std::u16string& Path, std::string_view Block, bool Sealed) {
    if (Path.empty()) return {};
    const std::u16string folder = Folder_Of(Path);
    if (!Sealed) return Append_Unsealed(Path, Block, {});
    // An elevated run's folder: made by the installer itself, or checked and held (own_folder.h).
    const TOwn_Folder& own = Own_Folder();
    if (!own.Refusal.empty()) return {Refused_Line(Path, own.Refusal, 0), 0};

    uint32_t error = 0;
    File_Handle lock = Take_Seal_Lock(folder, error);
    if (!lock.Valid())
        return Append_Unsealed(Path, Block, "Audit seal: the seal lock " + Utf8(folder + std::u16string(Seal_Lock_Name)) +
                                                " cannot be taken (" + System_Error(error) + "); this block is unsealed\r\n");
    TSealing run;
    run.Path = Path;
    run.Pending_Path = folder + std::u16string(Pending_Name);
    if (error = Own_Audit_Key(run); error != 0)
        return Append_Unsealed(Path, Block, "Audit seal: the audit key cannot be made or read (" + System_Error(error) +
                                                "); this block is unsealed\r\n");
    run.Key.Id = Audit_Key_Id(run.Key.Key, Hmac_Sha256);
    if (error = Read_Audit_Tail(run.Tail); error != 0 && error != ERROR_FILE_NOT_FOUND)
        return Append_Unsealed(Path, Block, "Audit seal: the trail's tail cannot be read (" + System_Error(error) +
                                                "); this block is unsealed\r\n");
    run.Known = run.Tail;
    std::string reserved;
    if (Read_Audit_Reserved(reserved) == 0)
        if (std::optional<TReservations> read = Read_Reservations(reserved)) run.Reserved = std::move(*read);
    Read_Audit_File(run.Pending_Path, run.Pending);
    return Append_Sealed(run, Block);
}

uint32_t Read_Audit_File_End(const std::u16string& Path, uint64_t Most, std::string& Bytes, uint64_t& Size) {
    Bytes.clear();
    Size = 0;
    TExact_File file = Open_Exact_File(Path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       TExact_Open::Open_Only);
    if (!file.File.Valid()) return file.Error != 0 ? file.Error : static_cast<uint32_t>(ERROR_ACCESS_DENIED);
    if (File_Identity(file.File.Get(), Size).empty()) return GetLastError();
    return Read_At(file.File.Get(), Size > Most ? Size - Most : 0, Most, Bytes);
}
