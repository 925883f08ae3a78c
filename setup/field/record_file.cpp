#include "setup/field/record_file.h"

#include "setup/installation/setup_places.h"
#include "tools/texts/number_text.h"
#include "tools/texts/utf8_text.h"
#include "winui/wide_text.h"

#include <windows.h>

namespace {

// Makes the folder Path names and every missing level above it.
void Make_Folder(const std::u16string& Path) {
    if (Path.empty() || CreateDirectoryW(winui::Wide(Path), nullptr)) return;
    if (GetLastError() != ERROR_PATH_NOT_FOUND) return;
    size_t parent = Path.find_last_of(u'\\');
    if (parent == std::u16string::npos || parent == 0) return;
    Make_Folder(Path.substr(0, parent));
    CreateDirectoryW(winui::Wide(Path), nullptr);
}

std::string Line_About(std::u16string_view Label, const std::u16string& Path, unsigned long Code) {
    return Utf16_To_Utf8(std::u16string(Label) + u": " + Path + u" cannot be written (system error " +
                         Decimal_Text(static_cast<uint32_t>(Code)) + u")");
}

} // namespace

std::u16string Default_Record_Path() {
    wchar_t folder[MAX_PATH + 1] = {};
    DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    std::u16string path(reinterpret_cast<const char16_t*>(folder), length <= MAX_PATH ? length : 0);
    if (!path.empty() && path.back() != u'\\') path += u'\\';
    return path + u"ParvelSetup.log";
}

std::u16string Audit_Trail_Path() {
    // The journal's folder, from the same known folder: never from the caller's environment.
    const std::u16string folder = Machine_Setup_Folder();
    return folder.empty() ? folder : folder + u"ParvelSetup.log";
}

std::u16string Local_Time_Text() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return Int_To_Fixed(now.wYear, 4) + u"-" + Int_To_Fixed(now.wMonth, 2) + u"-" +
           Int_To_Fixed(now.wDay, 2) + u" " + Int_To_Fixed(now.wHour, 2) + u":" +
           Int_To_Fixed(now.wMinute, 2) + u":" + Int_To_Fixed(now.wSecond, 2);
}

TRecord_File::TRecord_File(std::u16string Path, std::u16string Fallback, std::u16string Audit_Trail)
    : m_Fallback(std::move(Fallback)) {
    m_Record.Path = std::move(Path);
    m_Audit.Path = std::move(Audit_Trail);
    m_Audit.Failed = m_Audit.Path.empty();
}

unsigned long TRecord_File::Put(TTarget& Target, std::string_view Bytes) {
    if (!Target.File.Valid()) {
        size_t folder = Target.Path.find_last_of(u'\\');
        if (folder != std::u16string::npos) Make_Folder(Target.Path.substr(0, folder));
        // Appending writes go to the file's end even while another run appends too.
        Target.File.Reset(CreateFileW(winui::Wide(Target.Path), FILE_APPEND_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!Target.File.Valid()) return GetLastError();
    }
    DWORD written = 0;
    if (!WriteFile(Target.File.Get(), Bytes.data(), static_cast<DWORD>(Bytes.size()), &written, nullptr))
        return GetLastError();
    return written == Bytes.size() ? 0 : ERROR_WRITE_FAULT;
}

void TRecord_File::Put_Record(std::string_view Bytes) {
    if (m_Record.Failed) return;
    unsigned long code = Put(m_Record, Bytes);
    if (code == 0) return;
    // Never again on this path: a share that does not answer costs its time once.
    m_Record.File.Reset();
    if (m_Fallback.empty() || m_Record.Path == m_Fallback) {
        m_Record.Failed = true;
        return;
    }
    std::string moved =
        Line_About(u"Record", m_Record.Path, code) + "; this run's record is here\r\n" + m_Block;
    m_Record.Path = m_Fallback;
    m_Fallback.clear();
    if (Put(m_Record, moved) != 0) {
        m_Record.File.Reset();
        m_Record.Failed = true;
    }
}

std::string TRecord_File::Put_Audit(std::string_view Bytes) {
    if (m_Audit.Failed) return {};
    unsigned long code = Put(m_Audit, Bytes);
    if (code == 0) return {};
    m_Audit.File.Reset();
    m_Audit.Failed = true;
    return Line_About(u"Audit trail", m_Audit.Path, code) + "\r\n";
}

void TRecord_File::Write(std::string_view Bytes) {
    if (m_Closed) return;
    m_Block += Bytes;
    if (!m_Writing) return;
    Put_Record(Bytes);
    std::string note = Put_Audit(Bytes);
    if (note.empty()) return;
    m_Block += note;
    Put_Record(note);
}

void TRecord_File::Begin_Writing() {
    if (m_Writing || m_Closed) return;
    m_Writing = true;
    m_Block += Put_Audit(m_Block);
    Put_Record(m_Block);
}

void TRecord_File::Close() {
    if (m_Closed) return;
    if (!m_Writing) {
        // The block is complete: a failed audit trail can no longer be named inside it.
        (void)Put_Audit(m_Block);
        Put_Record(m_Block);
    }
    m_Closed = true;
    m_Record.File.Reset();
    m_Audit.File.Reset();
}
