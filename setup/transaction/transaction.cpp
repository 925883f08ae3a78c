#include "setup/transaction/transaction.h"

#include "setup/transaction/fault_points.h"
#include "setup/transaction/file_system.h"
#include "setup/transaction/journal_registration.h"
#include "setup/transaction/sequence_store.h"
#include "signature/message_authentication.h"
#include "signature/signature_crypto.h"
#include "signature/text_encodings.h"
#include "tools/files/system_codes.h"
#include "tools/texts/language_text.h"
#include "tools/texts/number_text.h"

#include <array>
#include <chrono>
#include <ctime>
#include <set>

namespace {

// Safety copies of programs of megabytes: few calls, each a round through Wine or the kernel.
constexpr size_t Copy_Block_Size = 256 * 1024;
constexpr const char16_t* Journal_Name = u"ParvelSetup.journal";

std::u16string Folder_Override;
TOpen_File Journal;                  // open from Begin_Transaction (or Resume) to the journal's end
std::vector<TJournal_Entry> Entries; // what the open journal holds
uint64_t Journal_Length = 0;         // the bytes of its whole lines
std::optional<TJournal_Chain> Chain; // seals the open journal's next line
unsigned Name_Counter = 0;
TRun_Sequence Run_Sequence;                // what the open run's commit carries
std::vector<TSequence_Stored> Stores;      // the last try to store the committed sequence
bool Sequence_Stored = false;              // that try stored it in every folder
std::vector<std::u16string> Folders_Named; // the run's names of the commit's folder keys, in order
std::optional<TJournal_Left> Left;         // the journal that the last end could not remove
std::vector<std::u16string> Not_The_Runs;  // files the last undo left: not what the run made

// Lines written ahead (transaction.h): the batch being planned, and the batch written, whose
// lines its changes take in order.
std::vector<TJournal_Entry> Planned;
std::vector<TJournal_Entry> Ahead;
size_t Ahead_First = 0;     // the index in Entries of Ahead's first line
size_t Ahead_Next = 0;      // the line the next change takes
uint32_t Ahead_Refused = 0; // the batch's flush failed: each of its changes fails with this code

TFile_System& Files() {
    return File_System();
}

bool Exists(const std::u16string& Path) {
    return Files().Kind_Of(Path) != TPath_Kind::None;
}

std::u16string Journal_Path() {
    return Journal_Folder() + Journal_Name;
}

// Folder of Path with its "\", for the files written beside it.
std::u16string Folder_Of(const std::u16string& Path) {
    size_t last = Path.find_last_of(u"\\/");
    return last == std::u16string::npos ? std::u16string() : Path.substr(0, last + 1);
}

// A temporary or aside name of the batch being planned: taken, though nothing lies there yet.
bool Planned_Name(const std::u16string& Path) {
    for (const TJournal_Entry& line : Planned)
        if (Files().Same_Path(line.B, Path) || Files().Same_Path(line.C, Path)) return true;
    return false;
}

std::u16string Aside_Name(const std::u16string& Folder, std::u16string_view Extension) {
    // Only a start: every name is checked before it is taken.
    static const uint32_t seed = static_cast<uint32_t>(std::time(nullptr)) * 7u;
    return Choose_Aside_Name(Folder, Extension, seed + ++Name_Counter * 40503u,
                             [](const std::u16string& Name) { return Exists(Name) || Planned_Name(Name); });
}

// SHA-256 as 64 lower-case hex digits; empty when the system could not compute it.
std::u16string Digest_Of(TSha256& Hash) {
    std::array<uint8_t, 32> digest{};
    if (!Hash.Finish(digest)) return {};
    std::u16string text;
    for (char c : Hex_Text(digest, THex_Case::Lower))
        text += static_cast<char16_t>(c);
    return text;
}

std::u16string Contents_Digest(std::span<const uint8_t> Contents) {
    TSha256 hash;
    hash.Add(Contents);
    return Digest_Of(hash);
}

// The digest of what lies at Path now. The system's code.
uint32_t File_Digest(const std::u16string& Path, std::u16string& Digest) {
    TOpen_File file;
    if (uint32_t code = Files().Open_For_Reading(Path, file.Receiver())) return code;
    TSha256 hash;
    std::vector<uint8_t> block(Copy_Block_Size);
    for (;;) {
        size_t read = 0;
        if (uint32_t code = Files().Read(file.Id(), block.data(), block.size(), read)) return code;
        if (read == 0) break;
        hash.Add(std::span<const uint8_t>(block.data(), read));
    }
    Digest = Digest_Of(hash);
    return Digest.empty() ? (hash.Status() ? hash.Status() : System_Read_Fault) : 0;
}

// The line of a file's exchange: the new contents' temporary name, and where the old ones go; a
// new file's line carries its contents' digest, so that an undo removes only the file the run
// made. None when every name is taken or the digest cannot be computed.
std::optional<TJournal_Entry> Exchange_Line(const std::u16string& Path, bool Replaces,
                                            std::span<const uint8_t> Contents) {
    const std::u16string folder = Folder_Of(Path);
    const std::u16string temporary = Aside_Name(folder, u".new");
    const std::u16string kept = Replaces ? Aside_Name(folder, u".old") : Contents_Digest(Contents);
    if (temporary.empty() || kept.empty()) return std::nullopt;
    return Replaces ? TJournal_Entry{TJournal_Kind::Replaced, Path, kept, temporary}
                    : TJournal_Entry{TJournal_Kind::Created, Path, kept, temporary};
}

// The levels of Directory (which ends with "\") that Is_There says are missing, deepest first.
template <typename F>
std::vector<std::u16string> Missing_Levels(const std::u16string& Directory, F Is_There) {
    std::vector<std::u16string> missing;
    std::u16string level = Directory;
    while (!level.empty() && (level.back() == u'\\' || level.back() == u'/'))
        level.pop_back();
    while (level.size() > 2 && !Is_There(level)) {
        missing.push_back(level);
        size_t last = level.find_last_of(u"\\/");
        if (last == std::u16string::npos) break;
        level.resize(last);
    }
    return missing;
}

// Takes the journal back to its whole lines after a line that failed: a line left half written
// would glue itself to the next one and make the journal unreadable. False when that failed too.
bool Take_Back_To_Whole_Lines() {
    if (Files().Truncate(Journal.Id(), Journal_Length) == 0 && Files().Flush(Journal.Id()) == 0) return true;
    Journal.Close();
    return false;
}

// What the planned changes will have made of Path (the last one that names it), else what it is
// now. A file renamed or copied is taken to be there.
TPath_Kind Kind_Ahead(const std::u16string& Path) {
    for (auto line = Planned.rbegin(); line != Planned.rend(); ++line) {
        const bool renamed = line->Kind == TJournal_Kind::Renamed;
        if (Files().Same_Path(line->A, Path))
            return renamed                               ? TPath_Kind::None
                   : line->Kind == TJournal_Kind::Folder ? TPath_Kind::Folder
                                                         : TPath_Kind::File;
        if (renamed && Files().Same_Path(line->B, Path)) return TPath_Kind::File;
    }
    return Files().Kind_Of(Path);
}

// How many changes a line stands for (the test builds' fault points count them).
unsigned Changes_Of(const TJournal_Entry& Line) {
    if (Line.Kind == TJournal_Kind::Replaced) return 3;
    return Line.Kind == TJournal_Kind::Created && !Line.C.empty() ? 2 : 1;
}

// The open journal's lines whose changes were undone, or never made.
std::vector<char> Lines_Undone() {
    std::vector<char> undone(Entries.size());
    for (const TJournal_Entry& entry : Entries)
        if (entry.Kind == TJournal_Kind::Undone) {
            const int32_t index = Read_Int(entry.A);
            if (index >= 0 && static_cast<size_t>(index) < undone.size())
                undone[static_cast<size_t>(index)] = 1;
        }
    return undone;
}

void Forget_Ahead() {
    Planned.clear();
    Ahead.clear();
    Ahead_Next = 0;
    Ahead_Refused = 0;
}

// Appends lines to the open journal and flushes them: only then may their changes be made. Ahead,
// Count: which changes the lines are for, for the test builds' fault points (Fault_Flush_Fails).
// Unflushed: a line that no change follows rides on the next line's flush (lost with it, it
// leaves a journal without changes to undo).
enum class TLine_Flush { Now, With_Next };
uint32_t Append_Lines(const std::vector<TJournal_Entry>& Lines, unsigned Ahead, unsigned Count,
                      TLine_Flush Flush = TLine_Flush::Now) {
    if (!Journal.Valid() || !Chain) return System_Invalid_Handle;
    // Lines taken back must not stay in the chain: the next one follows the last whole line.
    const TJournal_Chain before = *Chain;
    std::string lines;
    uint32_t code = 0;
    for (const TJournal_Entry& entry : Lines) {
        std::string line = Journal_Line(entry, *Chain);
        if (line.empty()) {
            code = Chain->Status();
            *Chain = before;
            return code;
        }
        lines += line;
    }
    code = Files().Write(Journal.Id(), reinterpret_cast<const uint8_t*>(lines.data()), lines.size());
    if (code == 0 && Flush == TLine_Flush::Now) code = Files().Flush(Journal.Id());
    if (code == 0 && Flush == TLine_Flush::Now && Fault_Flush_Fails(Ahead, Count)) code = System_Write_Fault;
    if (code != 0) {
        *Chain = before;
        Take_Back_To_Whole_Lines();
        return code;
    }
    Entries.insert(Entries.end(), Lines.begin(), Lines.end());
    Journal_Length += lines.size();
    return 0;
}

// A journal line that no change follows (its start, the removals noted, the steps undone).
constexpr unsigned Not_A_Change = ~0u >> 1;

uint32_t Append(const TJournal_Entry& Entry, unsigned Ahead = Not_A_Change,
                TLine_Flush Flush = TLine_Flush::Now) {
    return Append_Lines({Entry}, Ahead, 1, Flush);
}

// Stores the sequence the open journal's commit carries, in each of its folders. Raising is
// idempotent: a finish after a store that worked only repeats it.
void Store_Committed_Sequence() {
    for (const TJournal_Entry& entry : Entries) {
        if (entry.Kind != TJournal_Kind::Commit) continue;
        std::optional<TCommitted_Sequence> committed = Committed_Sequence(entry);
        if (!committed) return;
        Stores.clear();
        Sequence_Stored = true;
        for (size_t index = 0; index < committed->Folder_Keys.size(); ++index) {
            const std::u16string& folder = committed->Folder_Keys[index];
            const uint32_t code = Sequence_Store().Raise(committed->Key_Id, folder, committed->Sequence);
            Stores.push_back(
                {index < Folders_Named.size() ? Folders_Named[index] : folder, committed->Sequence, code});
            if (code != 0) Sequence_Stored = false;
        }
        return;
    }
}

constexpr const char16_t* Ended_Suffix = u".ended-";
constexpr unsigned Max_Ended_Names = 9;

// Ends the journal through its own handle: renamed to a name of its own first (a reader that
// shares deletion would keep a deleted file's name, and the next run could not begin), then
// deleted. The registration goes after the journal's name, never before: a journal is never left
// unregistered. A journal that keeps its name keeps its registration, and the next start ends it.
uint32_t End_Journal() {
    const std::u16string path = Journal_Path();
    uint32_t code = Journal.Valid() ? 0 : System_Invalid_Handle;
    bool renamed = false, deleted = false;
    if (code == 0) {
        for (unsigned n = 1; n <= Max_Ended_Names && !renamed; ++n) {
            code = Files().Rename_Open(Journal.Id(), path + Ended_Suffix + Decimal_Text(n));
            renamed = code == 0;
        }
        const uint32_t deleting = Files().Delete_Open(Journal.Id());
        deleted = deleting == 0;
        if (code == 0) code = deleting;
    }
    Journal.Close();
    Entries.clear();
    Chain.reset();
    Forget_Ahead();
    if (!renamed && !deleted) {
        Left = TJournal_Left{path, code};
        return code;
    }
    Unregister_Journal(Journal_Owner(), path);
    Left.reset();
    return 0;
}

// Makes one change whose journal line is written (Make gives the system's code).
template <typename F> uint32_t Make_Change(F Make) {
    if (uint32_t code = Fault_Before_Change()) return code;
    uint32_t code = Make();
    if (code == 0) Fault_After_Change();
    return code;
}

// Ends the batch written ahead: its lines that no change took are marked as never made, on the
// disk before any later change (whose own line may name the same path) is made. The code of
// that mark.
uint32_t End_Ahead() {
    uint32_t code = 0;
    if (Ahead_Refused == 0 && Ahead_Next < Ahead.size()) {
        std::vector<TJournal_Entry> never_made;
        for (size_t line = Ahead_Next; line < Ahead.size(); ++line)
            never_made.push_back(
                {TJournal_Kind::Undone, Decimal_Text(static_cast<int64_t>(Ahead_First + line)), {}, {}});
        code = Append_Lines(never_made, Not_A_Change, 1);
    }
    Ahead.clear();
    Ahead_Next = 0;
    Ahead_Refused = 0;
    return code;
}

// The batch's next line, if any.
const TJournal_Entry* Next_Ahead() {
    return Ahead_Next < Ahead.size() ? &Ahead[Ahead_Next] : nullptr;
}

// The next change takes the batch's next line (Fits: it is this change's; the code is the
// batch's failure), or the batch ends (the code of End_Ahead).
uint32_t Take_Ahead(bool Fits) {
    if (!Fits) return End_Ahead();
    ++Ahead_Next;
    return Ahead_Refused;
}

// A change's line on the disk: written ahead, or one of its own.
uint32_t Journal_Change(const TJournal_Entry& Entry) {
    const TJournal_Entry* next = Next_Ahead();
    const bool ahead = next && *next == Entry;
    uint32_t code = Take_Ahead(ahead);
    if (code == 0 && !ahead) code = Append(Entry, 1);
    return code;
}

// Journals a change, then makes it.
template <typename F> uint32_t Change(const TJournal_Entry& Entry, F Make) {
    if (uint32_t code = Journal_Change(Entry)) return code;
    return Make_Change(Make);
}

uint32_t Rename(const std::u16string& From, const std::u16string& To, bool Replace = false) {
    return Files().Rename(From, To, Replace);
}

struct TJournal_File {
    bool Found = false;
    // Not registered: nothing in it is done.
    bool Foreign = false;
    TJournal_Contents Contents;
    std::u16string Damage;               // why a registered journal cannot be trusted
    std::optional<TJournal_Chain> Chain; // after the last whole line
};

std::u16string With_Code(const std::u16string& Text, uint32_t Code) {
    return Text + (u" (system error " + Decimal_Text(Code) + u")");
}

// A registered journal is this installer's own: one that cannot be opened, is not the file its
// name says or cannot be read to its end is damaged (nothing is done from it, and it waits),
// never foreign (which would set an interrupted run's journal aside) and never taken as whole
// (which could undo a committed run).
TJournal_File Read_Journal_File() {
    TJournal_File journal;
    const std::u16string path = Journal_Path();
    std::optional<TMac_Key> key = Registered_Journal_Key(Journal_Owner(), path);
    TOpen_File file;
    if (uint32_t code = Files().Open_For_Reading(path, file.Receiver())) {
        journal.Found = code != System_File_Not_Found && code != System_Path_Not_Found;
        // A file that somebody else made unreadable must not stop installations.
        journal.Foreign = journal.Found && !key;
        journal.Contents.Damaged = journal.Found;
        if (journal.Found) journal.Damage = With_Code(u"it cannot be opened", code);
        return journal;
    }
    journal.Found = true;
    if (!key) {
        journal.Foreign = true;
        return journal;
    }
    if (!Files().Is_Named_File(file.Id(), path)) {
        journal.Contents.Damaged = true;
        journal.Damage = u"it is not the file its name says (a link or a second name)";
        return journal;
    }
    if (Registration_Doubtful(Journal_Owner(), path)) {
        journal.Contents.Damaged = true;
        journal.Damage = u"its registration lay where others could write; a person must look";
        return journal;
    }
    std::string bytes;
    uint8_t block[4096];
    for (;;) {
        size_t read = 0;
        if (uint32_t code = Files().Read(file.Id(), block, sizeof block, read)) {
            journal.Contents.Damaged = true;
            journal.Damage = With_Code(u"reading it failed after " +
                                           Decimal_Text(static_cast<int64_t>(bytes.size())) + u" bytes",
                                       code);
            return journal;
        }
        if (read == 0) break;
        bytes.append(reinterpret_cast<const char*>(block), read);
    }
    journal.Chain.emplace(*key, Hmac_Sha256);
    journal.Contents = Read_Journal(bytes, *journal.Chain);
    if (journal.Contents.Damaged) journal.Damage = u"a line does not follow its seal";
    return journal;
}

} // namespace

std::u16string Journal_Folder() {
    return Folder_Override.empty() ? Default_Journal_Folder() : Folder_Override;
}

void Set_Journal_Folder(const std::u16string& Folder) {
    Folder_Override = Folder;
}

void Abandon_Transaction() {
    Journal.Forget();
    Entries.clear();
    Journal_Length = 0;
    Chain.reset();
    Run_Sequence = {};
    Sequence_Stored = false;
    Folders_Named.clear();
    Forget_Ahead();
}

std::vector<TSequence_Stored> Sequence_Stores() {
    return Stores;
}

TFolder_Outcome Prepare_Journal_Folder() {
    // Tests name folders of their own, made as they are.
    if (Folder_Override.empty()) return Make_Default_Journal_Folder();
    TFolder_Outcome outcome;
    outcome.System_Code = Make_Folder_Path(Journal_Folder());
    outcome.State = outcome.System_Code == 0 ? TFolder_State::Ready : TFolder_State::Failed;
    return outcome;
}

uint32_t Put_Foreign_Journal_Aside(std::u16string& Aside) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    const std::u16string stem = Journal_Path() + u".foreign-" + Int_To_Fixed(utc.tm_year + 1900, 4) +
                                Int_To_Fixed(utc.tm_mon + 1, 2) + Int_To_Fixed(utc.tm_mday, 2) +
                                Int_To_Fixed(utc.tm_hour, 2) + Int_To_Fixed(utc.tm_min, 2) +
                                Int_To_Fixed(utc.tm_sec, 2);
    uint32_t code = 0;
    // A second plant within the same second gets a number rather than replacing the first.
    for (unsigned attempt = 1; attempt <= 9; ++attempt) {
        Aside = attempt == 1 ? stem : stem + u"-" + Decimal_Text(attempt);
        code = Rename(Journal_Path(), Aside);
        if (code == 0) return 0;
        if (code != System_Already_Exists && code != System_File_Exists) break;
    }
    Aside.clear();
    return code;
}

std::optional<TJournal_Left> Journal_Left() {
    return Left;
}

std::vector<std::u16string> Remove_Stale_Journal_Registrations() {
    // Journals ended by their own runs whose deletion failed: nobody acts on them.
    for (const TFolder_Entry& entry : Files().List(Journal_Path() + Ended_Suffix + u"*"))
        Files().Delete(Journal_Folder() + entry.Name);
    std::vector<std::u16string> stale;
    for (const std::u16string& path : Registered_Journals(Journal_Owner(), Journal_Folder()))
        if (Files().Kind_Of(path) == TPath_Kind::None) {
            Unregister_Journal(Journal_Owner(), path);
            stale.push_back(path);
        }
    return stale;
}

bool Transaction_Open() {
    return Journal.Valid();
}

bool Transaction_Committed() {
    for (const TJournal_Entry& entry : Entries)
        if (entry.Kind == TJournal_Kind::Commit) return true;
    return false;
}

std::optional<TJournal_Summary> Unfinished_Journal() {
    TJournal_File journal = Read_Journal_File();
    if (!journal.Found) return std::nullopt;
    TJournal_Summary summary;
    summary.Path = Journal_Path();
    summary.Foreign = journal.Foreign;
    summary.Readable = !journal.Contents.Damaged;
    summary.Damage = journal.Damage;
    for (const TJournal_Entry& entry : journal.Contents.Entries) {
        if (entry.Kind == TJournal_Kind::Begin) {
            summary.Package = entry.A;
            summary.Started = entry.B;
        }
        if (entry.Kind == TJournal_Kind::Commit) summary.Committed = true;
        // A line written ahead of its change may name old contents that were never moved.
        if ((entry.Kind == TJournal_Kind::Renamed || entry.Kind == TJournal_Kind::Replaced) &&
            Exists(entry.B))
            summary.Kept.push_back(entry.A + u"  ->  " + entry.B);
    }
    return summary;
}

uint32_t Begin_Transaction(const std::u16string& Title, const std::u16string& Rename_List,
                           const std::u16string& Copy_List, const TRun_Sequence& Sequence) {
    Abandon_Transaction();
    Stores.clear();
    const TFolder_Outcome folder = Prepare_Journal_Folder();
    if (folder.State == TFolder_State::Failed)
        return folder.System_Code ? folder.System_Code : System_Path_Not_Found;
    if (folder.State == TFolder_State::Not_Itself) return System_Invalid_Name;
    Left.reset();
    // No run begins while a journal waits (the start recovers or sets aside what it finds), and
    // another's registration is never touched.
    const std::u16string path = Journal_Path();
    if (Files().Kind_Of(path) != TPath_Kind::None) return System_File_Exists;
    // The run's own key, registered before the first line: only this run can write lines that
    // verify. Only a registration made now is this run's (Register_Journal never replaces one).
    TMac_Key key{};
    if (uint32_t code = Random_Bytes(key)) return code;
    if (uint32_t code = Register_Journal(Journal_Owner(), path, key)) return code;
    if (uint32_t code = Files().Open_Removable(path, TOpen_Mode::Create_New, Journal.Receiver())) {
        Unregister_Journal(Journal_Owner(), path);
        return code;
    }
    if (!Files().Is_Named_File(Journal.Id(), path)) {
        End_Journal();
        return System_Invalid_Name;
    }
    Chain.emplace(key, Hmac_Sha256);
    // Two lines of the run's own, flushed with the first changes' lines.
    uint32_t code =
        Append({TJournal_Kind::Begin, Title, Journal_Local_Time(), std::u16string(1, Current_Language)},
               Not_A_Change, TLine_Flush::With_Next);
    if (code == 0)
        code =
            Append({TJournal_Kind::Lists, Rename_List, Copy_List, {}}, Not_A_Change, TLine_Flush::With_Next);
    if (code != 0) End_Journal();
    if (code == 0) Run_Sequence = Sequence;
    return code;
}

uint32_t Note_Removal(const std::u16string& Path) {
    // Flushed with the commit: lost with it, the run is undone and nothing is removed.
    return Append({TJournal_Kind::Remove, Path, {}, {}}, Not_A_Change, TLine_Flush::With_Next);
}

std::vector<std::u16string> Noted_Removals() {
    std::vector<std::u16string> paths;
    for (const TJournal_Entry& entry : Entries)
        if (entry.Kind == TJournal_Kind::Remove) paths.push_back(entry.A);
    return paths;
}

uint32_t Transacted_Rename(const std::u16string& Path, const std::u16string& New_Name) {
    return Change({TJournal_Kind::Renamed, Path, New_Name, {}}, [&] { return Rename(Path, New_Name); });
}

uint32_t Transacted_Copy(const std::u16string& Path, const std::u16string& Copy_Name, TSha256* Hash) {
    return Change({TJournal_Kind::Created, Copy_Name, {}, {}},
                  [&] { return Copy_File_Checked(Path, Copy_Name, Hash); });
}

uint32_t Transacted_Make_Folder(const std::u16string& Directory) {
    std::vector<std::u16string> missing = Missing_Levels(Directory, Exists);
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        uint32_t code =
            Change({TJournal_Kind::Folder, *folder, {}, {}}, [&] { return Files().Make_Folder(*folder); });
        if (code != 0) return code;
    }
    return 0;
}

bool Exists_Ahead(const std::u16string& Path) {
    return Kind_Ahead(Path) != TPath_Kind::None;
}

void Make_Folder_Ahead(const std::u16string& Directory) {
    std::vector<std::u16string> missing = Missing_Levels(Directory, Exists_Ahead);
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder)
        Planned.push_back({TJournal_Kind::Folder, *folder, {}, {}});
}

void Rename_Ahead(const std::u16string& Path, const std::u16string& New_Name) {
    Planned.push_back({TJournal_Kind::Renamed, Path, New_Name, {}});
}

void Copy_Ahead(const std::u16string&, const std::u16string& Copy_Name) {
    Planned.push_back({TJournal_Kind::Created, Copy_Name, {}, {}});
}

bool Write_Ahead(const std::u16string& Path, std::span<const uint8_t> Contents) {
    const TPath_Kind kind = Kind_Ahead(Path);
    if (kind == TPath_Kind::Read_Only_File || kind == TPath_Kind::Folder) return false;
    std::optional<TJournal_Entry> line = Exchange_Line(Path, kind != TPath_Kind::None, Contents);
    if (!line) return false;
    Planned.push_back(*line);
    return true;
}

uint32_t Flush_Ahead() {
    // What is left of the batch before goes first.
    uint32_t code = End_Ahead();
    Ahead = std::move(Planned);
    Planned.clear();
    if (Ahead.empty()) return code;
    unsigned changes = 0;
    for (const TJournal_Entry& line : Ahead)
        changes += Changes_Of(line);
    Ahead_First = Entries.size();
    if (code == 0) code = Append_Lines(Ahead, 1, changes);
    // Taken back (or never written): none of the batch's changes may be made.
    Ahead_Refused = code;
    return code;
}

TReplace_Outcome Transacted_Write(const std::u16string& Path, const uint8_t* Data, size_t Length,
                                  uint32_t& Code) {
    Code = 0;
    // A read-only target refuses to be replaced, as it refuses to be opened for writing.
    const TPath_Kind kind = Files().Kind_Of(Path);
    if (kind == TPath_Kind::Read_Only_File || kind == TPath_Kind::Folder) {
        End_Ahead();
        Code = System_Access_Denied;
        return TReplace_Outcome::Open_Failed;
    }
    // One journal line (one flush) for the file's whole exchange: the new contents' temporary
    // name, and where the old ones go. Each of the three steps can be undone from it. A line
    // written ahead fits while the target is as it said and its names are still free.
    const bool replaces = kind != TPath_Kind::None;
    const std::span<const uint8_t> contents(Data, Length);
    const TJournal_Entry* ahead = Next_Ahead();
    if (ahead && !(ahead->Kind == (replaces ? TJournal_Kind::Replaced : TJournal_Kind::Created) &&
                   ahead->A == Path && !Exists(ahead->C) &&
                   (replaces ? !Exists(ahead->B) : ahead->B == Contents_Digest(contents))))
        ahead = nullptr;
    Code = Take_Ahead(ahead != nullptr);
    if (Code != 0) return TReplace_Outcome::Open_Failed;
    std::optional<TJournal_Entry> line = ahead ? *ahead : Exchange_Line(Path, replaces, contents);
    // A folder whose every name is taken: a failure, undone like any other.
    if (!line) {
        Code = System_File_Exists;
        return TReplace_Outcome::Open_Failed;
    }
    if (!ahead) Code = Append(*line, 1);
    if (Code != 0) return TReplace_Outcome::Open_Failed;
    const std::u16string new_name = line->C, kept = line->B;
    bool short_write = false;
    Code = Make_Change([&]() -> uint32_t {
        TOpen_File file;
        if (uint32_t code = Files().Open_For_Writing(new_name, TOpen_Mode::Create_New, file.Receiver()))
            return code;
        uint32_t code = Files().Write(file.Id(), Data, Length);
        if (code == 0) code = Files().Flush(file.Id());
        uint32_t closed = file.Close();
        if (code == 0) code = closed;
        if (code != 0) {
            short_write = true;
            Files().Delete(new_name);
        }
        return code;
    });
    if (Code != 0) return short_write ? TReplace_Outcome::Write_Failed : TReplace_Outcome::Open_Failed;
    if (replaces) Code = Make_Change([&] { return Rename(Path, kept); });
    if (Code == 0) Code = Make_Change([&] { return Rename(new_name, Path); });
    if (Code == 0) return TReplace_Outcome::Written;
    // The old file stays where it is (or is put back by the undo); the new one goes at once.
    Files().Delete(new_name);
    return TReplace_Outcome::Open_Failed;
}

// The commit line is the one line whose fate decides the run. When its write or flush fails, the
// line may still have reached the disk (a flush can fail after its write). Undoing then would be
// wrong if it had: a later start would find the commit and finish a run that was undone. So the
// journal is first taken back to its lines before the commit, flushed; only a journal known to
// hold no commit lets the run be undone. When even that fails, nothing more is changed: the run
// ends unfinished and the next start goes by what the disk holds (commit: finish; none: undo),
// each of which leaves a whole installation.
TCommit_Outcome Commit_Transaction(uint32_t& Code) {
    Code = Fault_Before_Change();
    if (Code != 0) return TCommit_Outcome::Not_Committed;
    if (!Journal.Valid()) {
        Code = System_Invalid_Handle;
        return TCommit_Outcome::Not_Committed;
    }
    // The folders' keys now that every folder the run writes into exists.
    TCommitted_Sequence sequence;
    Folders_Named.clear();
    if (!Run_Sequence.Key_Id.empty()) {
        sequence.Key_Id = Run_Sequence.Key_Id;
        sequence.Sequence = Run_Sequence.Sequence;
        for (const std::u16string& directory : Run_Sequence.Directories) {
            std::u16string key = Sequence_Store().Folder_Key(directory);
            if (key.empty()) continue;
            bool known = false;
            for (const std::u16string& folder : sequence.Folder_Keys)
                known = known || folder == key;
            if (known) continue;
            sequence.Folder_Keys.push_back(std::move(key));
            Folders_Named.push_back(directory);
        }
    }
    Code = Append(Commit_Entry(sequence), 0);
    if (Code == 0) {
        Fault_After_Change();
        Store_Committed_Sequence();
        return TCommit_Outcome::Committed;
    }
    // Append took the journal back to its whole lines if it could, and closed it if not.
    if (Journal.Valid()) return TCommit_Outcome::Not_Committed;
    return TCommit_Outcome::Unknown;
}

uint32_t Commit_Transaction() {
    uint32_t code = 0;
    return Commit_Transaction(code) == TCommit_Outcome::Committed ? 0 : (code ? code : System_Write_Fault);
}

uint32_t Transacted_Delete(const std::u16string& Path) {
    return Make_Change([&] { return Files().Delete(Path); });
}

std::vector<std::u16string> Files_Not_The_Runs() {
    return Not_The_Runs;
}

std::vector<TUndo_Step> Undo_Transaction() {
    std::vector<TUndo_Step> steps;
    Not_The_Runs.clear();
    if (Transaction_Committed()) return steps;
    // Lines written ahead of changes that the run never reached: whatever lies at their paths
    // by now is not the run's.
    End_Ahead();
    // A new file whose old one is put back right after is one step, not two.
    std::vector<std::u16string> put_back;
    const std::vector<char> undone = Lines_Undone();
    for (size_t index = 0; index < Entries.size(); ++index)
        if (!undone[index] &&
            (Entries[index].Kind == TJournal_Kind::Renamed || Entries[index].Kind == TJournal_Kind::Replaced))
            put_back.push_back(Entries[index].A);
    auto is_put_back = [&](const std::u16string& Path) {
        for (const std::u16string& path : put_back)
            if (Files().Same_Path(path, Path)) return true;
        return false;
    };
    auto remove_if_there = [&](const std::u16string& Path) -> uint32_t {
        if (Path.empty() || !Exists(Path)) return 0;
        return Make_Change([&] { return Files().Delete(Path); });
    };
    auto is_run_file = [](const std::u16string& Path) {
        size_t name = Path.find_last_of(u"\\/");
        return Is_Transaction_Name(name == std::u16string::npos ? Path : Path.substr(name + 1));
    };
    // A step whose "undone" line cannot be written stops the undo: undone again by the next
    // start, a new file's removal would delete the old contents put back in its place. What is
    // left is told with the line's code; the journal stays for the next start.
    uint32_t stopped = Journal.Valid() ? 0 : System_Invalid_Handle;
    bool left = false;
    // New files whose undo is not whole: their old contents are not put back in their place,
    // where the next start, taking up the new file's undo, would remove them.
    std::vector<TUndo_Step> new_left;
    auto new_file_left = [&](const std::u16string& Path) -> uint32_t {
        for (const TUndo_Step& step : new_left)
            if (Files().Same_Path(step.Path, Path)) return step.Code;
        return 0;
    };
    const std::vector<TJournal_Entry> run = Entries;
    for (size_t index = run.size(); index-- > 0;) {
        const TJournal_Entry& entry = run[index];
        const std::u16string number = Decimal_Text(static_cast<int64_t>(index));
        if (undone[index]) continue;
        const std::u16string& a = entry.A;
        const std::u16string& b = entry.B;
        if (stopped) {
            const bool aside =
                (entry.Kind == TJournal_Kind::Renamed || entry.Kind == TJournal_Kind::Replaced) && Exists(b);
            const bool made = entry.Kind == TJournal_Kind::Created && Exists(a);
            if (aside) steps.push_back({a, b, stopped});
            if (made && !is_put_back(a) && !is_run_file(a)) steps.push_back({a, {}, stopped});
            left = left || aside || made || (entry.Kind == TJournal_Kind::Folder && Exists(a));
            continue;
        }
        bool whole = true;
        switch (entry.Kind) {
        case TJournal_Kind::Renamed:
            // Not there: the rename was never made.
            if (!Exists(b)) break;
            if (uint32_t code = new_file_left(a))
                steps.push_back({a, b, code});
            else if (Exists(a))
                steps.push_back({a, b, System_Already_Exists});
            else if (uint32_t code = Make_Change([&] { return Rename(b, a); }))
                steps.push_back({a, b, code});
            else
                steps.push_back({a, {}, 0});
            whole = steps.back().Code == 0;
            break;
        case TJournal_Kind::Replaced:
            // The new contents' temporary file, if the run got no further (one that stays is
            // tried again by the next start).
            whole = remove_if_there(entry.C) == 0;
            if (!Exists(b)) break;
            if (uint32_t code = new_file_left(a))
                steps.push_back({a, b, code});
            else if (uint32_t code = Make_Change([&] { return Rename(b, a, true); }))
                steps.push_back({a, b, code});
            else
                steps.push_back({a, {}, 0});
            whole = whole && steps.back().Code == 0;
            break;
        case TJournal_Kind::Created: {
            const uint32_t temporary = remove_if_there(entry.C);
            whole = temporary == 0;
            if (!Exists(a)) {
                if (!whole) new_left.push_back({a, {}, temporary});
                break;
            }
            // A new file's line carries its contents' digest: a file with other contents was put
            // there by someone else while the change waited, and stays. A line without one (a
            // safety copy's, or an earlier version's exchange) is undone as it always was: its
            // path was free when the line was written, and the run may have made the file.
            uint32_t code = 0;
            if (!entry.B.empty()) {
                std::u16string digest;
                code = File_Digest(a, digest);
                if (code == 0 && digest != entry.B) {
                    Not_The_Runs.push_back(a);
                    break;
                }
            }
            if (code == 0) code = remove_if_there(a);
            whole = whole && code == 0;
            if (!whole) new_left.push_back({a, {}, code ? code : temporary});
            // A new file beside the target is the run's own business, not a file of the installation.
            // A file whose old contents come back next is told by that step, failed or not.
            if (is_put_back(a)) break;
            if (code != 0 || !is_run_file(a)) steps.push_back({a, {}, code});
            break;
        }
        case TJournal_Kind::Folder:
            // Only when empty: whatever else lies there now stays.
            if (Files().Kind_Of(a) == TPath_Kind::Folder) {
                const uint32_t code = Make_Change([&] { return Files().Remove_Folder(a); });
                // What else lies there stays, unless it may be a file of this run left to undo.
                whole = code == 0 || (code == System_Folder_Not_Empty && !left);
            }
            break;
        default:
            continue;
        }
        // What is undone is not undone again should this undo be cut off; a failed step is
        // tried again by the next.
        if (whole)
            stopped = Append({TJournal_Kind::Undone, number, {}, {}});
        else
            left = true;
    }
    bool whole = !left;
    for (const TUndo_Step& step : steps)
        whole = whole && step.Code == 0;
    if (whole)
        End_Journal();
    else
        Abandon_Transaction(); // the journal stays for whoever mends it, or for the next start
    return steps;
}

std::vector<TUndo_Step> Finish_Transaction() {
    // Before the journal can end: a recovery stores what the interrupted run could not.
    if (!Sequence_Stored) Store_Committed_Sequence();
    std::vector<TUndo_Step> failed;
    const std::vector<char> undone = Lines_Undone();
    for (size_t index = 0; index < Entries.size(); ++index) {
        // A line written ahead of a change that was never made names nothing of the run's.
        if (undone[index]) continue;
        const TJournal_Entry& entry = Entries[index];
        const std::u16string* path = entry.Kind == TJournal_Kind::Replaced ? &entry.B
                                     : entry.Kind == TJournal_Kind::Remove ? &entry.A
                                                                           : nullptr;
        if (path && Exists(*path))
            if (uint32_t code = Transacted_Delete(*path)) failed.push_back({*path, *path, code});
    }
    if (!failed.empty()) {
        Abandon_Transaction();
        return failed;
    }
    // The change stands either way; a journal that keeps its name is ended by the next start.
    if (uint32_t code = End_Journal()) failed.push_back({Journal_Path(), Journal_Path(), code});
    return failed;
}

std::vector<TJournal_Entry> Resume_Transaction() {
    Abandon_Transaction();
    Stores.clear();
    TJournal_File journal = Read_Journal_File();
    if (!journal.Found || journal.Foreign || journal.Contents.Damaged) return {};
    Chain = std::move(journal.Chain);
    if (Files().Open_Removable(Journal_Path(), TOpen_Mode::Existing, Journal.Receiver()) == 0) {
        // A line cut off by the interruption goes, so that the next one starts on a line of its own.
        Journal_Length = journal.Contents.Length;
        if (Files().Truncate(Journal.Id(), Journal_Length) != 0) Journal.Close();
    }
    Entries = journal.Contents.Entries;
    return Entries;
}

uint32_t Copy_File_Checked(const std::u16string& Path, const std::u16string& Copy_Name, TSha256* Hash) {
    TOpen_File source;
    if (uint32_t code = Files().Open_For_Reading(Path, source.Receiver())) return code;
    TOpen_File copy;
    if (uint32_t code = Files().Open_For_Writing(Copy_Name, TOpen_Mode::Create_Always, copy.Receiver()))
        return code;
    uint32_t code = 0;
    std::vector<uint8_t> block(Copy_Block_Size);
    for (;;) {
        size_t read = 0;
        code = Files().Read(source.Id(), block.data(), block.size(), read);
        if (code != 0 || read == 0) break;
        if (Hash) Hash->Add(std::span<const uint8_t>(block.data(), read));
        code = Files().Write(copy.Id(), block.data(), read);
        if (code != 0) break;
    }
    if (code == 0) code = Files().Flush(copy.Id());
    uint32_t closed = copy.Close();
    if (code == 0) code = closed;
    if (code != 0) Files().Delete(Copy_Name);
    return code;
}
