#include "setup/field/record_file.h"

#include "setup/audit/audit_check.h"
#include "setup/field/audit_trail.h"
#include "setup/places/exact_file.h"
#include "setup/places/folder_chain.h"
#include "setup/places/own_folder.h"
#include "setup/places/protected_folder.h"
#include "setup/places/setup_places.h"
#include "tools/files/file_helpers.h"
#include "tools/texts/number_text.h"
#include "tools/texts/utf8_text.h"
#include "winui/wide_text.h"

#include <windows.h>

#include <stdexcept>

namespace {

// Makes the folder Path names and every missing level above it (an unelevated run's record).
void Make_Folder(const std::u16string& Path) {
    if (Path.empty() || CreateDirectoryW(winui::Wide(Path), nullptr)) return;
    if (GetLastError() != ERROR_PATH_NOT_FOUND) return;
    size_t parent = Path.find_last_of(u'\\');
    if (parent == std::u16string::npos || parent == 0) return;
    Make_Folder(Path.substr(0, parent));
    CreateDirectoryW(winui::Wide(Path), nullptr);
}

// "Record: PATH cannot be written (system error N)" or "Record: PATH is refused: it leads to X (a link)".
std::string Line_About(std::u16string_view Label, const std::u16string& Path, const std::u16string& Refusal,
                       unsigned long Code) {
    std::u16string line = std::u16string(Label) + u": " + Path;
    if (!Refusal.empty())
        line += u" is refused: " + Refusal;
    else
        line += u" cannot be written (system error " + Decimal_Text(static_cast<uint32_t>(Code)) + u")";
    return Utf16_To_Utf8(line);
}

} // namespace

std::u16string Default_Record_Path() {
    // SYSTEM's %TEMP% is C:\Windows\Temp, shared with every user.
    static const bool system = Default_Record_In_Own_Folder(Running_User_Sid());
    if (system) return Own_File_Path(u"ParvelSetup-system.log");
    wchar_t folder[MAX_PATH + 1] = {};
    DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    std::u16string path(reinterpret_cast<const char16_t*>(folder), length <= MAX_PATH ? length : 0);
    if (!path.empty() && path.back() != u'\\') path += u'\\';
    return path + u"ParvelSetup.log";
}

std::u16string Audit_Trail_Path() {
    // The journal's folder, from the same known folder: never from the caller's environment.
    return Own_File_Path(Audit_Trail_Name);
}

std::u16string Local_Time_Text() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return Int_To_Fixed(now.wYear, 4) + u"-" + Int_To_Fixed(now.wMonth, 2) + u"-" +
           Int_To_Fixed(now.wDay, 2) + u" " + Int_To_Fixed(now.wHour, 2) + u":" +
           Int_To_Fixed(now.wMinute, 2) + u":" + Int_To_Fixed(now.wSecond, 2);
}

TRecord_File::TRecord_File(std::u16string Path, std::u16string Fallback, std::u16string Audit_Trail, bool Sealed)
    : m_Fallback(std::move(Fallback)) {
    m_Record.Path = std::move(Path);
    m_Audit_Path = std::move(Audit_Trail);
    m_Sealed = Sealed && !m_Audit_Path.empty();
}

std::string TRecord_File::Open(TTarget& Target, std::u16string_view Label) {
    if (Target.File.Valid()) return {};
    // Appending writes go to the file's end even while another run appends too. Only the file
    // its path names: a link planted there would take this run's lines wherever it leads.
    constexpr uint32_t share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // An elevated run's record goes nowhere a standard user steers: no level of its folder is a
    // link or a junction or (on a local drive) owned by an untrusted account, none is made through
    // a link, and an existing local record is owned by a trusted account. An unelevated run writes
    // only where its user may write anyway: its folders are followed and made as they are.
    static const bool elevated = Running_Elevated();
    static const std::string running_user = elevated ? Running_User_Sid() : std::string();
    const size_t name = Target.Path.find_last_of(u'\\');
    // With its last "\\": a record in a drive's root (F:\\rec.log) has the root as its folder.
    const std::u16string folder = name == std::u16string::npos ? Target.Path : Target.Path.substr(0, name + 1);
    TFolder_Chain folders;
    if (elevated)
        folders = Open_Folder_Chain(folder, true, &running_user);
    else if (folder.size() > 1)
        Make_Folder(folder.substr(0, folder.size() - 1));
    if (!folders.Refusal.empty() || folders.Error != 0)
        return Line_About(Label, Target.Path, folders.Refusal, folders.Error);
    const bool check_owner = elevated && folders.Local;
    TExact_File opened = Open_Exact_File(Target.Path, FILE_APPEND_DATA | (check_owner ? READ_CONTROL : 0), share);
    if (opened.File.Valid() && check_owner && !opened.Created) {
        const std::string owner = Owner_Sid_Of(opened.File.Get());
        if (!Owner_Is_Trusted(owner, running_user)) {
            opened.File.Reset();
            opened.Refusal = u"it is owned by " + std::u16string(owner.begin(), owner.end()) + u", not by an administrator";
        }
    }
    if (opened.File.Valid()) {
        Target.File = std::move(opened.File);
        return {};
    }
    return Line_About(Label, Target.Path, opened.Refusal, opened.Error);
}

std::string TRecord_File::Put(TTarget& Target, std::u16string_view Label, std::string_view Bytes) {
    std::string failure = Open(Target, Label);
    if (!failure.empty()) return failure;
    DWORD written = 0;
    if (!WriteFile(Target.File.Get(), Bytes.data(), static_cast<DWORD>(Bytes.size()), &written, nullptr))
        return Line_About(Label, Target.Path, {}, GetLastError());
    return written == Bytes.size() ? std::string() : Line_About(Label, Target.Path, {}, ERROR_WRITE_FAULT);
}

std::string TRecord_File::Put_Record(std::string_view Bytes) {
    if (m_Record.Failed) return {};
    std::string failure = Put(m_Record, u"Record", Bytes);
    if (failure.empty()) return {};
    // Never again on this path: a share that does not answer costs its time once.
    m_Record.File.Reset();
    if (m_Fallback.empty() || m_Record.Path == m_Fallback) {
        m_Record.Failed = true;
        return failure + "\r\n";
    }
    std::string moved = failure + "; this run's record is here\r\n" + m_Block;
    m_Record.Path = m_Fallback;
    m_Fallback.clear();
    std::string second = Put(m_Record, u"Record", moved);
    if (second.empty()) return {};
    // Not there either: the audit trail alone keeps the block, and says why.
    m_Record.File.Reset();
    m_Record.Failed = true;
    return failure + "\r\n" + second + "\r\n";
}

void TRecord_File::Write(std::string_view Bytes) {
    if (m_Closed) return;
    m_Block += Bytes;
    if (!m_Writing) return;
    const std::string lost = Put_Record(Bytes);
    if (lost.empty()) return;
    m_Block += lost;
}

namespace {

#ifdef PARVEL_FAULT_POINTS
// PARVEL_FAULT=audit-throws: the trail's append throws, as a failing system or memory may make it.
void Test_Audit_Fault() {
    char value[32] = {};
    const DWORD length = GetEnvironmentVariableA("PARVEL_FAULT", value, sizeof value);
    if (length > 0 && length < sizeof value && std::string_view(value) == "audit-throws")
        throw std::runtime_error("a fault on purpose");
}
#else
void Test_Audit_Fault() {}
#endif

// The trail never stops a run or its recovery: whatever goes wrong on the way there is said in
// the record, and the run goes on.
TAudit_Append Append_To_Trail(const std::u16string& Path, std::string_view Block, bool Sealed) {
    try {
        Test_Audit_Fault();
        return Append_Audit_Block(Path, Block, Sealed);
    } catch (const std::exception& Error) {
        return {"Audit trail: " + Utf16_To_Utf8(Path) + ": this block could not be appended (" + Error.what() +
                    "); the run goes on\r\n",
                0};
    } catch (...) {
        return {"Audit trail: " + Utf16_To_Utf8(Path) + ": this block could not be appended; the run goes on\r\n", 0};
    }
}

} // namespace

void TRecord_File::Put_Begin_Block() {
    // Only an elevated run's blocks are sealed; its begin block leaves a trace of a run that dies.
    if (m_Audit_Path.empty() || !m_Sealed) return;
    const TAudit_Append begun = Append_To_Trail(m_Audit_Path, m_Block + std::string(Audit_Begun_Line), true);
    m_Begun = begun.Number;
    if (begun.Note.empty()) return;
    m_Block += begun.Note;
    Put_Record(begun.Note);
}

void TRecord_File::Put_End_Block() {
    if (m_Audit_Path.empty()) return;
    // The trail gets the whole block in one append, never line by line: no other run's block can
    // land inside it. Its blank last line gives way to the seal.
    std::string block = m_Block;
    if (block.ends_with("\r\n\r\n")) block.resize(block.size() - 2);
    if (m_Begun != 0) block += std::string(Audit_Begun_In_Label) + std::to_string(m_Begun) + "\r\n";
    const TAudit_Append ended = Append_To_Trail(m_Audit_Path, block, m_Sealed);
    // After the block's end: the operator's record still says what became of the trail's copy.
    if (!ended.Note.empty()) Put_Record(ended.Note);
}

void TRecord_File::Begin_Writing() {
    if (m_Writing || m_Closed) return;
    m_Writing = true;
    const std::string lost = Put_Record(m_Block);
    m_Block += lost;
    Put_Begin_Block();
}

void TRecord_File::Close(bool Crashed) {
    if (m_Closed) return;
    // The operator's record lost altogether is named before the block in the audit trail.
    if (!m_Writing) m_Block = Put_Record(m_Block) + m_Block;
    m_Closed = true;
    m_Record.File.Reset();
    // A crash cannot seal: an elevated run's begin block stays as the trace of it.
    if (!(Crashed && m_Sealed)) Put_End_Block();
}

void TRecord_File::Write_At_Crash(std::string_view Bytes) noexcept {
    if (!m_Writing || m_Closed) return;
    // Only the operator's record: the audit trail takes whole blocks, and an elevated run's begin
    // block stays there as the trace of the crash.
    DWORD written = 0;
    if (m_Record.File.Valid())
        WriteFile(m_Record.File.Get(), Bytes.data(), static_cast<DWORD>(Bytes.size()), &written, nullptr);
}
