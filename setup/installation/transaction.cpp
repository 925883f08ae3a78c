/*
 * Makes file changes that can be taken back even after the run was interrupted: each change before
 * the commit is first written to a journal on disk and flushed. Begin_Transaction opens the
 * journal, the Transacted_ functions work under it, and Commit_Transaction marks the point of no
 * return. Undo_Transaction then walks an uncommitted journal backwards, or Finish_Transaction
 * deletes the old files of a committed one; Resume_Transaction reloads a journal left on disk so
 * that either can follow. The open handle and its entries are shared by the whole file without a
 * lock, so there is one transaction at a time. Codes are Windows error codes, with 0 for success.
 */
#include "setup/installation/transaction.h"

#include "setup/installation/fault_points.h"
#include "tools/files/file_helpers.h"
#include "tools/texts/language_text.h"
#include "tools/texts/number_text.h"
#include "tools/texts/utf8_text.h"
#include "winui/unique_handle.h"
#include "winui/wide_text.h"

#include <windows.h>

namespace {

using winui::File_Handle;
using winui::Wide;

// Safety copies of programs of megabytes: few calls, each a round through Wine or the kernel.
constexpr DWORD Copy_Block_Size = 256 * 1024;
// One fixed name, so a folder holds at most one journal, and a leftover one blocks the next
// Begin_Transaction.
constexpr const char16_t* Journal_Name = u"ParvelSetup.journal";

std::u16string Folder_Override;
File_Handle Journal;                 // open from Begin_Transaction (or Resume) to the journal's end
std::vector<TJournal_Entry> Entries; // what the open journal holds
unsigned Name_Counter = 0;

// The code of the failure that just happened; a failure without a code gets Fallback.
uint32_t Failure_Code(DWORD Fallback) {
    // Must be called right after the failing call, since another system call may overwrite the
    // code. The fallback matters because 0 would be read as success by the callers.
    DWORD code = GetLastError();
    return code != 0 ? code : Fallback;
}

// True for files and folders alike. A path whose attributes cannot be read for another reason also
// counts as not there.
bool Exists(const std::u16string& Path) {
    return GetFileAttributesW(Wide(Path)) != INVALID_FILE_ATTRIBUTES;
}

std::u16string Journal_Path() {
    return Journal_Folder() + Journal_Name;
}

// Folder of Path with its "\", for the files written beside it.
std::u16string Folder_Of(const std::u16string& Path) {
    size_t last = Path.find_last_of(u"\\/");
    return last == std::u16string::npos ? std::u16string() : Path.substr(0, last + 1);
}

// A name beside the files of Folder that nothing else uses: "~pv", five hex digits, Extension.
std::u16string Aside_Name(const std::u16string& Folder, const char16_t* Extension) {
    static const char16_t digits[] = u"0123456789abcdef";
    for (;;) {
        // The mask keeps 20 bits, which are five hex digits: 0x1a2b3 gives "~pv1a2b3.old". The
        // counter changes the number even within one clock tick, so the loop moves on after a name
        // that is taken.
        uint32_t number = (GetTickCount() * 7u + ++Name_Counter * 2654435761u) & 0xFFFFFu;
        std::u16string name = Folder + u"~pv";
        for (int shift = 16; shift >= 0; shift -= 4)
            name += digits[(number >> shift) & 15];
        name += Extension;
        // The name is only tested, not reserved. If something takes it meanwhile, CREATE_NEW or
        // the non-replacing Rename fails instead of overwriting it.
        if (!Exists(name)) return name;
    }
}

std::u16string Local_Time() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return Int_To_Fixed(now.wYear, 4) + u"-" + Int_To_Fixed(now.wMonth, 2) + u"-" +
           Int_To_Fixed(now.wDay, 2) + u" " + Int_To_Fixed(now.wHour, 2) + u":" +
           Int_To_Fixed(now.wMinute, 2) + u":" + Int_To_Fixed(now.wSecond, 2);
}

bool Write_All(HANDLE File, const uint8_t* Data, size_t Length) {
    while (Length > 0) {
        // WriteFile takes a 32-bit length, so larger data goes in pieces of 1 MiB: 2.5 MiB makes
        // three calls. A short write counts as a failure, and a length of 0 succeeds without a
        // call.
        DWORD chunk = Length > (1u << 20) ? (1u << 20) : static_cast<DWORD>(Length);
        DWORD written = 0;
        if (!WriteFile(File, Data, chunk, &written, nullptr) || written != chunk) return false;
        Data += chunk;
        Length -= chunk;
    }
    return true;
}

// Appends one line to the open journal and flushes it: only then may its change be made.
uint32_t Append(const TJournal_Entry& Entry) {
    // Without an open journal the change is refused, because Change returns this code before
    // making it.
    if (!Journal.Valid()) return ERROR_INVALID_HANDLE;
    std::string line = Journal_Line(Entry);
    if (!Write_All(Journal.Get(), reinterpret_cast<const uint8_t*>(line.data()), line.size()) ||
        !FlushFileBuffers(Journal.Get()))
        return Failure_Code(ERROR_WRITE_FAULT);
    // Added only after the flush succeeded, so the list never holds a line that the disk lacks.
    Entries.push_back(Entry);
    return 0;
}

void End_Journal() {
    // The handle must be closed first: it was opened without delete sharing, so the file could not
    // be deleted while it is open.
    Journal.Reset();
    Entries.clear();
    DeleteFileW(Wide(Journal_Path()));
}

// Makes one change whose journal line is written (Make gives the system's code).
template <typename F> uint32_t Make_Change(F Make) {
    // A code from the fault point takes the place of the change, which is then not made. The point
    // after the change is reached only on success.
    if (uint32_t code = Fault_Before_Change()) return code;
    uint32_t code = Make();
    if (code == 0) Fault_After_Change();
    return code;
}

// Journals a change, then makes it.
template <typename F> uint32_t Change(const TJournal_Entry& Entry, F Make) {
    // The line comes first, so an interruption can leave a line without its change but no change
    // without its line. Undo_Transaction therefore looks at the disk to see whether a change was
    // made.
    if (uint32_t code = Append(Entry)) return code;
    return Make_Change(Make);
}

uint32_t Rename(const std::u16string& From, const std::u16string& To) {
    // Without the replace flag an existing To makes this fail, and without the copy flag so does a
    // move to another volume. Write-through makes the call wait until the move is on the disk.
    return MoveFileExW(Wide(From), Wide(To), MOVEFILE_WRITE_THROUGH) ? 0 : Failure_Code(ERROR_ACCESS_DENIED);
}

struct TJournal_File {
    bool Found = false;
    TJournal_Contents Contents;
};

TJournal_File Read_Journal_File() {
    TJournal_File journal;
    // Write sharing is needed to read the journal while this process still holds it open for
    // writing.
    File_Handle file(CreateFileW(Wide(Journal_Path()), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        // A journal that exists but cannot be opened cannot be undone either.
        DWORD code = GetLastError();
        journal.Found = code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND;
        journal.Contents.Damaged = journal.Found;
        return journal;
    }
    journal.Found = true;
    std::string bytes;
    char block[4096];
    DWORD read = 0;
    while (ReadFile(file.Get(), block, sizeof block, &read, nullptr) && read > 0)
        bytes.append(block, read);
    journal.Contents = Read_Journal(bytes);
    return journal;
}

} // namespace

std::u16string Journal_Folder() {
    // Used as it stands: Journal_Path appends the file name directly, so a folder set by
    // Set_Journal_Folder must end with "\".
    if (!Folder_Override.empty()) return Folder_Override;
    wchar_t value[MAX_PATH + 1] = {};
    DWORD length = GetEnvironmentVariableW(L"ProgramData", value, MAX_PATH + 1);
    // The length is 0 when the variable is missing and larger than the buffer when the value does
    // not fit; both lead to the fixed path. The cast works because wchar_t has 16 bits on Windows.
    std::u16string folder = length > 0 && length <= MAX_PATH
                                ? std::u16string(reinterpret_cast<const char16_t*>(value), length)
                                : std::u16string(u"C:\\ProgramData");
    if (folder.back() != u'\\') folder += u'\\';
    return folder + u"Parvel\\Setup\\";
}

void Set_Journal_Folder(const std::u16string& Folder) {
    Folder_Override = Folder;
}

bool Transaction_Open() {
    return Journal.Valid();
}

bool Transaction_Committed() {
    // Searches the loaded entries, so it also holds for a committed journal taken up by
    // Resume_Transaction.
    for (const TJournal_Entry& entry : Entries)
        if (entry.Kind == TJournal_Kind::Commit) return true;
    return false;
}

std::optional<TJournal_Summary> Unfinished_Journal() {
    // Reads the file on disk and leaves the open handle and Entries alone, so it can be asked
    // before any transaction begins.
    TJournal_File journal = Read_Journal_File();
    if (!journal.Found) return std::nullopt;
    TJournal_Summary summary;
    summary.Path = Journal_Path();
    summary.Readable = !journal.Contents.Damaged;
    for (const TJournal_Entry& entry : journal.Contents.Entries) {
        if (entry.Kind == TJournal_Kind::Begin) {
            summary.Package = entry.A;
            summary.Started = entry.B;
        }
        if (entry.Kind == TJournal_Kind::Commit) summary.Committed = true;
        // A line is written before its change, so a pair listed here may name a move that was
        // never made.
        if (entry.Kind == TJournal_Kind::Renamed || entry.Kind == TJournal_Kind::Replaced)
            summary.Kept.push_back(entry.A + u"  ->  " + entry.B);
    }
    return summary;
}

uint32_t Begin_Transaction(const std::u16string& Title, const std::u16string& Rename_List,
                           const std::u16string& Copy_List) {
    Journal.Reset();
    Entries.clear();
    if (!Force_Path(Journal_Folder())) return Failure_Code(ERROR_PATH_NOT_FOUND);
    // CREATE_NEW refuses when a journal is already there, so the record of an unfinished run is
    // never overwritten; it must be undone or finished first. Sharing only reads keeps a second
    // writer out.
    Journal.Reset(CreateFileW(Wide(Journal_Path()), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!Journal.Valid()) return Failure_Code(ERROR_OPEN_FAILED);
    uint32_t code = Append({TJournal_Kind::Begin, Title, Local_Time(), std::u16string(1, Current_Language)});
    if (code == 0) code = Append({TJournal_Kind::Lists, Rename_List, Copy_List, {}});
    // No file has been changed yet, so a journal that could not get both opening lines is simply
    // removed.
    if (code != 0) End_Journal();
    return code;
}

void Note_Server_Versions(const std::u16string& Directory, const std::u16string& Installed) {
    // Changes no file, and Undo_Transaction passes over it.
    Append({TJournal_Kind::Versions, Directory, Installed, {}});
}

void Note_Server_Versions_Removed() {
    Append({TJournal_Kind::Versions_Removed, {}, {}, {}});
}

uint32_t Transacted_Rename(const std::u16string& Path, const std::u16string& New_Name) {
    return Change({TJournal_Kind::Renamed, Path, New_Name, {}}, [&] { return Rename(Path, New_Name); });
}

uint32_t Transacted_Copy(const std::u16string& Path, const std::u16string& Copy_Name) {
    // Journaled as a created file, so undo deletes the copy and leaves the source alone. Copy_Name
    // must be free: a file already there would be overwritten and then lost in the undo.
    return Change({TJournal_Kind::Created, Copy_Name, {}, {}},
                  [&] { return Copy_File_Checked(Path, Copy_Name); });
}

uint32_t Transacted_Make_Folder(const std::u16string& Directory) {
    // The missing levels, deepest first.
    std::vector<std::u16string> missing;
    std::u16string level = Directory;
    while (!level.empty() && (level.back() == u'\\' || level.back() == u'/'))
        level.pop_back();
    // Stops at an existing level or at a bare drive such as "D:". For "D:\A\B\C\" with only "D:\A"
    // present, missing holds C and then B.
    while (level.size() > 2 && !Exists(level)) {
        missing.push_back(level);
        size_t last = level.find_last_of(u"\\/");
        if (last == std::u16string::npos) break;
        level.resize(last);
    }
    // Walked from the end because CreateDirectoryW makes a single level and needs its parent. Each
    // level has its own line, so the backward undo removes the deepest folder first.
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        uint32_t code = Change({TJournal_Kind::Folder, *folder, {}, {}}, [&]() -> uint32_t {
            // A folder that someone else made in the meantime is as good as a new one.
            return CreateDirectoryW(Wide(*folder), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS
                       ? 0
                       : Failure_Code(ERROR_PATH_NOT_FOUND);
        });
        if (code != 0) return code;
    }
    return 0;
}

TReplace_Outcome Transacted_Write(const std::u16string& Path, const uint8_t* Data, size_t Length,
                                  uint32_t& Code) {
    Code = 0;
    // A read-only target refuses to be replaced, as it refuses to be opened for writing.
    DWORD attributes = GetFileAttributesW(Wide(Path));
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
        Code = ERROR_ACCESS_DENIED;
        return TReplace_Outcome::Open_Failed;
    }
    // Both side files lie in the target's own folder, hence normally on its volume, where a rename
    // needs no copying. The target is never seen half written.
    const std::u16string folder = Folder_Of(Path);
    const std::u16string new_name = Aside_Name(folder, u".new");
    const bool replaces = Exists(Path);
    const std::u16string kept = replaces ? Aside_Name(folder, u".old") : std::u16string();
    // One journal line (one flush) for the file's whole exchange: the new contents' temporary
    // name, and where the old ones go. Each of the three steps can be undone from it.
    Code = Append(replaces ? TJournal_Entry{TJournal_Kind::Replaced, Path, kept, new_name}
                           : TJournal_Entry{TJournal_Kind::Created, Path, {}, new_name});
    if (Code != 0) return TReplace_Outcome::Open_Failed;
    // Tells a temporary file that could not be filled (Write_Failed) from one that could not be
    // made at all (Open_Failed).
    bool short_write = false;
    Code = Make_Change([&]() -> uint32_t {
        File_Handle file(CreateFileW(Wide(new_name), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.Valid()) return Failure_Code(ERROR_OPEN_FAILED);
        uint32_t code = 0;
        // Flushed before any rename, so that a power failure cannot leave the target's name on
        // contents that never reached the disk.
        if (!Write_All(file.Get(), Data, Length) || !FlushFileBuffers(file.Get()))
            code = Failure_Code(ERROR_DISK_FULL);
        // Closing can report a failure too; an earlier code is kept, since it names the first
        // cause.
        if (!file.Close() && code == 0) code = Failure_Code(ERROR_WRITE_FAULT);
        if (code != 0) {
            short_write = true;
            DeleteFileW(Wide(new_name));
        }
        return code;
    });
    if (Code != 0) return short_write ? TReplace_Outcome::Write_Failed : TReplace_Outcome::Open_Failed;
    // Rename does not replace, so the old file must leave its name first. Between the two renames
    // Path does not exist; an interruption there is undone from the kept file.
    if (replaces) Code = Make_Change([&] { return Rename(Path, kept); });
    if (Code == 0) Code = Make_Change([&] { return Rename(new_name, Path); });
    if (Code == 0) return TReplace_Outcome::Written;
    // The old file stays where it is (or is put back by the undo); the new one goes at once.
    DeleteFileW(Wide(new_name));
    return TReplace_Outcome::Open_Failed;
}

uint32_t Commit_Transaction() {
    if (uint32_t code = Fault_Before_Change()) return code;
    // Once this line is flushed, Undo_Transaction does nothing and only Finish_Transaction
    // remains. If it cannot be written, the run still counts as uncommitted and can be undone.
    uint32_t code = Append({TJournal_Kind::Commit, {}, {}, {}});
    if (code == 0) Fault_After_Change();
    return code;
}

uint32_t Transacted_Delete(const std::u16string& Path) {
    if (uint32_t code = Fault_Before_Change()) return code;
    // No journal line is written, so a deletion cannot be taken back; that is why it belongs after
    // the commit.
    uint32_t code = DeleteFileW(Wide(Path)) ? 0 : Failure_Code(ERROR_ACCESS_DENIED);
    if (code == 0) Fault_After_Change();
    return code;
}

std::vector<TUndo_Step> Undo_Transaction() {
    std::vector<TUndo_Step> steps;
    // A committed run is left as it is, with its journal still open for Finish_Transaction.
    if (Transaction_Committed()) return steps;
    // A new file whose old one is put back right after is one step, not two.
    std::vector<std::u16string> put_back;
    // Example: A.Exe was renamed to A.old and a new A.Exe created. Going backwards, the new file
    // is deleted without a step of its own, and putting A.old back reports A.Exe once.
    for (const TJournal_Entry& entry : Entries)
        if (entry.Kind == TJournal_Kind::Renamed || entry.Kind == TJournal_Kind::Replaced)
            put_back.push_back(entry.A);
    auto is_put_back = [&](const std::u16string& Path) {
        for (const std::u16string& path : put_back)
            if (Same_Path(path, Path)) return true;
        return false;
    };
    // Newest first, so that each step finds the names as its own change left them.
    for (auto entry = Entries.rbegin(); entry != Entries.rend(); ++entry) {
        const std::u16string& a = entry->A;
        const std::u16string& b = entry->B;
        switch (entry->Kind) {
        case TJournal_Kind::Renamed:
            // Not there: the rename was never made.
            if (!Exists(b)) break;
            // Whatever now holds the old name is not overwritten; the step names b, where the old
            // contents still lie.
            if (Exists(a))
                steps.push_back({a, b, ERROR_ALREADY_EXISTS});
            else if (uint32_t code = Rename(b, a))
                steps.push_back({a, b, code});
            else
                steps.push_back({a, {}, 0});
            break;
        case TJournal_Kind::Replaced:
            // The new contents' temporary file, if the run got no further.
            if (!entry->C.empty()) DeleteFileW(Wide(entry->C));
            // Without the kept file the first rename was never made, and a still holds its old
            // contents.
            if (!Exists(b)) break;
            // May replace, because a holds the new contents after a full exchange and nothing if
            // the run stopped between the two renames.
            if (MoveFileExW(Wide(b), Wide(a), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                steps.push_back({a, {}, 0});
            else
                steps.push_back({a, b, Failure_Code(ERROR_ACCESS_DENIED)});
            break;
        case TJournal_Kind::Created: {
            if (!entry->C.empty()) DeleteFileW(Wide(entry->C));
            if (!Exists(a)) break;
            bool removed = DeleteFileW(Wide(a));
            // A new file beside the target is the run's own business, not a file of the installation.
            size_t name = a.find_last_of(u"\\/");
            // A file whose old contents come back next is told by that step, failed or not.
            if (is_put_back(a)) break;
            // A failed removal is told for any name, a successful one only for a real file:
            // "RQ_0010.Exe" gives a step with code 0, "~pv1a2b3.old" none.
            if (!removed || !Is_Transaction_Name(name == std::u16string::npos ? a : a.substr(name + 1)))
                steps.push_back({a, {}, removed ? 0 : Failure_Code(ERROR_ACCESS_DENIED)});
            break;
        }
        case TJournal_Kind::Folder:
            // Only when empty: whatever else lies there now stays.
            RemoveDirectoryW(Wide(a));
            break;
        default:
            break;
        }
    }
    // A single failed step keeps the journal on disk, where Unfinished_Journal finds it again and
    // Begin_Transaction refuses to start over it.
    bool whole = true;
    for (const TUndo_Step& step : steps)
        whole = whole && step.Code == 0;
    if (whole)
        End_Journal();
    else
        Journal.Reset(); // the journal stays for whoever mends it
    return steps;
}

std::vector<TUndo_Step> Finish_Transaction() {
    std::vector<TUndo_Step> failed;
    // Does not check for the commit itself. It must have happened, because the files deleted here
    // are what an undo would put back. Files moved by Transacted_Rename stay, and one failure does
    // not stop the rest.
    for (const TJournal_Entry& entry : Entries)
        if (entry.Kind == TJournal_Kind::Replaced && Exists(entry.B))
            if (uint32_t code = Transacted_Delete(entry.B)) failed.push_back({entry.B, entry.B, code});
    if (failed.empty())
        End_Journal();
    else
        Journal.Reset();
    return failed;
}

std::vector<TJournal_Entry> Resume_Transaction() {
    Journal.Reset();
    Entries.clear();
    TJournal_File journal = Read_Journal_File();
    // An empty result stands for no journal and for a damaged one alike; Unfinished_Journal tells
    // them apart.
    if (!journal.Found || journal.Contents.Damaged) return {};
    Journal.Reset(CreateFileW(Wide(Journal_Path()), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (Journal.Valid()) {
        // A line cut off by the interruption goes, so that the next one starts on a line of its own.
        LARGE_INTEGER end;
        end.QuadPart = static_cast<LONGLONG>(journal.Contents.Length);
        // An existing file opens at byte 0, so without this move the next line would overwrite the
        // journal's beginning.
        SetFilePointerEx(Journal.Get(), end, nullptr, FILE_BEGIN);
        SetEndOfFile(Journal.Get());
    }
    // Loaded even if the file could not be opened for writing: Undo_Transaction needs only the
    // entries, while Append then refuses new changes.
    Entries = journal.Contents.Entries;
    return Entries;
}

uint32_t Copy_File_Checked(const std::u16string& Path, const std::u16string& Copy_Name) {
    // Write sharing lets a file be copied that another program has open for writing.
    File_Handle source(CreateFileW(Wide(Path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!source.Valid()) return Failure_Code(ERROR_OPEN_FAILED);
    File_Handle copy(CreateFileW(Wide(Copy_Name), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!copy.Valid()) return Failure_Code(ERROR_OPEN_FAILED);
    uint32_t code = 0;
    std::vector<uint8_t> block(Copy_Block_Size);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(source.Get(), block.data(), Copy_Block_Size, &read, nullptr)) {
            code = Failure_Code(ERROR_READ_FAULT);
            break;
        }
        if (read == 0) break;
        DWORD written = 0;
        if (!WriteFile(copy.Get(), block.data(), read, &written, nullptr) || written != read) {
            code = Failure_Code(ERROR_DISK_FULL);
            break;
        }
    }
    // Success is reported only once the copy has reached the disk.
    if (code == 0 && !FlushFileBuffers(copy.Get())) code = Failure_Code(ERROR_WRITE_FAULT);
    // Closed before the deletion below, which the handle, opened without any sharing, would
    // otherwise block.
    if (!copy.Close() && code == 0) code = Failure_Code(ERROR_WRITE_FAULT);
    if (code != 0) DeleteFileW(Wide(Copy_Name));
    return code;
}

bool Is_Transaction_Name(const std::u16string& Name) {
    // Twelve is "~pv", five digits and a four-character extension, as Aside_Name builds them. The
    // digits themselves are not checked, and case matters.
    if (Name.size() != 12 || Name.compare(0, 3, u"~pv") != 0) return false;
    return Name.compare(8, 4, u".old") == 0 || Name.compare(8, 4, u".new") == 0;
}
