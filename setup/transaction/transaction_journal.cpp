// The transaction's journal file: its lines appended and flushed, its end, its reading at the
// next start, the run's begin and a recovery's resume, and what a start does in its folder.
#include "setup/transaction/transaction.h"

#include "signature/message_authentication.h"
#include "signature/signature_crypto.h"
#include "tools/files/system_codes.h"
#include "tools/texts/language_text.h"
#include "tools/texts/number_text.h"

#include <ctime>

// Takes the journal back to its whole lines after a line that failed: a line left half written
// would glue itself to the next one and make the journal unreadable. False when that failed too.
bool TTransaction::Take_Back_To_Whole_Lines() {
    if (Files().Truncate(m_Journal.Id(), m_Journal_Length) == 0 && Files().Flush(m_Journal.Id()) == 0)
        return true;
    m_Journal.Close();
    return false;
}

// Appends lines to the open journal and flushes them: only then may their changes be made. From,
// Count: which changes the lines are for, for the test builds' fault points (Fault_Flush_Fails).
// Unflushed: a line that no change follows rides on the next line's flush (lost with it, it
// leaves a journal without changes to undo).
uint32_t TTransaction::Append_Lines(const std::vector<TJournal_Entry>& Lines, unsigned From, unsigned Count,
                                    TLine_Flush Flush) {
    if (!m_Journal.Valid() || !m_Chain) return System_Invalid_Handle;
    // Lines taken back must not stay in the chain: the next one follows the last whole line.
    const TJournal_Chain before = *m_Chain;
    std::string lines;
    uint32_t code = 0;
    for (const TJournal_Entry& entry : Lines) {
        std::string line = Journal_Line(entry, *m_Chain);
        if (line.empty()) {
            code = m_Chain->Status();
            *m_Chain = before;
            return code;
        }
        lines += line;
    }
    code = Files().Write(m_Journal.Id(), reinterpret_cast<const uint8_t*>(lines.data()), lines.size());
    if (code == 0 && Flush == TLine_Flush::Now) code = Files().Flush(m_Journal.Id());
    if (code == 0 && Flush == TLine_Flush::Now && Fault_Flush_Fails(From, Count)) code = System_Write_Fault;
    if (code != 0) {
        *m_Chain = before;
        Take_Back_To_Whole_Lines();
        return code;
    }
    m_Entries.insert(m_Entries.end(), Lines.begin(), Lines.end());
    m_Journal_Length += lines.size();
    return 0;
}

uint32_t TTransaction::Append(const TJournal_Entry& Entry, unsigned From, TLine_Flush Flush) {
    return Append_Lines({Entry}, From, 1, Flush);
}

constexpr const char16_t* Ended_Suffix = u".ended-";

constexpr unsigned Max_Ended_Names = 9;

// Ends the journal through its own handle: renamed to a name of its own first (a reader that
// shares deletion would keep a deleted file's name, and the next run could not begin), then
// deleted. The registration goes after the journal's name, never before: a journal is never left
// unregistered. A journal that keeps its name keeps its registration, and the next start ends it.
uint32_t TTransaction::End_Journal() {
    const std::u16string path = Journal_Path();
    uint32_t code = m_Journal.Valid() ? 0 : System_Invalid_Handle;
    bool renamed = false, deleted = false;
    if (code == 0) {
        for (unsigned n = 1; n <= Max_Ended_Names && !renamed; ++n) {
            code = Files().Rename_Open(m_Journal.Id(), path + Ended_Suffix + Decimal_Text(n));
            renamed = code == 0;
        }
        const uint32_t deleting = Files().Delete_Open(m_Journal.Id());
        deleted = deleting == 0;
        if (code == 0) code = deleting;
    }
    m_Journal.Close();
    m_Entries.clear();
    m_Chain.reset();
    Forget_Ahead();
    if (!renamed && !deleted) {
        m_Left = TJournal_Left{path, code};
        return code;
    }
    m_Registration.Unregister(Journal_Owner(), path);
    m_Left.reset();
    return 0;
}

struct TTransaction::TJournal_File {
    bool Found = false;
    // Not registered: nothing in it is done.
    bool Foreign = false;
    TJournal_Contents Contents;
    std::u16string Damage;               // why a registered journal cannot be trusted
    std::optional<TJournal_Chain> Chain; // after the last whole line
};

namespace {

std::u16string With_Code(const std::u16string& Text, uint32_t Code) {
    return Text + (u" (system error " + Decimal_Text(Code) + u")");
}

} // namespace

// A registered journal is this installer's own: one that cannot be opened, is not the file its
// name says or cannot be read to its end is damaged (nothing is done from it, and it waits),
// never foreign (which would set an interrupted run's journal aside) and never taken as whole
// (which could undo a committed run).
TTransaction::TJournal_File TTransaction::Read_Journal_File() {
    TJournal_File journal;
    const std::u16string path = Journal_Path();
    std::optional<TMac_Key> key = m_Registration.Key(Journal_Owner(), path);
    TOpen_File file(m_Files);
    if (uint32_t code = Files().Open_For_Reading(path, file.Receiver())) {
        journal.Found = code != System_File_Not_Found && code != System_Path_Not_Found;
        // Set aside with a folder that others could write in: it may be theirs, so it is treated as
        // a doubtful registration's is, and waits where it went.
        if (const std::u16string aside = journal.Found || !key ? std::u16string() : Journal_Waiting_Aside(path);
            !aside.empty()) {
            journal.Found = true;
            journal.Contents.Damaged = true;
            journal.Damage = u"its folder was set aside with it, since others could write there; it waits as " +
                             aside + u"; a person must look";
            return journal;
        }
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
    if (m_Registration.Doubtful(Journal_Owner(), path)) {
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

TFolder_Outcome TTransaction::Prepare_Journal_Folder() {
    // Tests name folders of their own, made as they are.
    if (m_Folder == Default_Journal_Folder()) return Make_Default_Journal_Folder(m_Files);
    TFolder_Outcome outcome;
    outcome.System_Code = Make_Folder_Path(m_Files, m_Folder);
    outcome.State = outcome.System_Code == 0 ? TFolder_State::Ready : TFolder_State::Failed;
    return outcome;
}

uint32_t TTransaction::Put_Foreign_Journal_Aside(std::u16string& Aside) {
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
        code = Rename_Now(Journal_Path(), Aside);
        if (code == 0) return 0;
        if (code != System_Already_Exists && code != System_File_Exists) break;
    }
    Aside.clear();
    return code;
}

// The journal's path in the folder that was set aside with it, while it is there; empty otherwise.
std::u16string TTransaction::Journal_Waiting_Aside(const std::u16string& Path) {
    const std::u16string aside = m_Registration.Set_Aside_As(Journal_Owner(), Path);
    return !aside.empty() && Files().Kind_Of(aside) != TPath_Kind::None ? aside : std::u16string();
}

std::vector<std::u16string> TTransaction::Remove_Stale_Journal_Registrations() {
    // Journals ended by their own runs whose deletion failed: nobody acts on them.
    for (const TFolder_Entry& entry : Files().List(Journal_Path() + Ended_Suffix + u"*"))
        Files().Delete(m_Folder + entry.Name);
    std::vector<std::u16string> stale;
    for (const std::u16string& path : m_Registration.Registered(Journal_Owner(), m_Folder))
        if (Files().Kind_Of(path) == TPath_Kind::None && Journal_Waiting_Aside(path).empty()) {
            m_Registration.Unregister(Journal_Owner(), path);
            stale.push_back(path);
        }
    return stale;
}

std::optional<TJournal_Summary> TTransaction::Unfinished_Journal() {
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

uint32_t TTransaction::Begin(const std::u16string& Title, const std::u16string& Rename_List,
                             const std::u16string& Copy_List, const TRun_Sequence& Sequence) {
    Abandon();
    m_Stores.clear();
    const TFolder_Outcome folder = Prepare_Journal_Folder();
    if (folder.State == TFolder_State::Failed)
        return folder.System_Code ? folder.System_Code : System_Path_Not_Found;
    if (folder.State == TFolder_State::Not_Itself) return System_Invalid_Name;
    m_Left.reset();
    // No run begins while a journal waits (the start recovers or sets aside what it finds), and
    // another's registration is never touched.
    const std::u16string path = Journal_Path();
    if (Files().Kind_Of(path) != TPath_Kind::None) return System_File_Exists;
    // The run's own key, registered before the first line: only this run can write lines that
    // verify. Only a registration made now is this run's (a registration never replaces one).
    TMac_Key key{};
    if (uint32_t code = Random_Bytes(key)) return code;
    if (uint32_t code = m_Registration.Register(Journal_Owner(), path, key)) return code;
    if (uint32_t code = Files().Open_Removable(path, TOpen_Mode::Create_New, m_Journal.Receiver())) {
        m_Registration.Unregister(Journal_Owner(), path);
        return code;
    }
    if (!Files().Is_Named_File(m_Journal.Id(), path)) {
        End_Journal();
        return System_Invalid_Name;
    }
    m_Chain.emplace(key, Hmac_Sha256);
    // Two lines of the run's own, flushed with the first changes' lines.
    uint32_t code =
        Append({TJournal_Kind::Begin, Title, Journal_Local_Time(), std::u16string(1, Current_Language)},
               Not_A_Change, TLine_Flush::With_Next);
    if (code == 0)
        code =
            Append({TJournal_Kind::Lists, Rename_List, Copy_List, {}}, Not_A_Change, TLine_Flush::With_Next);
    if (code != 0) End_Journal();
    if (code == 0) m_Run_Sequence = Sequence;
    return code;
}

std::vector<TJournal_Entry> TTransaction::Resume() {
    Abandon();
    m_Stores.clear();
    TJournal_File journal = Read_Journal_File();
    if (!journal.Found || journal.Foreign || journal.Contents.Damaged) return {};
    m_Chain = std::move(journal.Chain);
    if (Files().Open_Removable(Journal_Path(), TOpen_Mode::Existing, m_Journal.Receiver()) == 0) {
        // A line cut off by the interruption goes, so that the next one starts on a line of its own.
        m_Journal_Length = journal.Contents.Length;
        if (Files().Truncate(m_Journal.Id(), m_Journal_Length) != 0) m_Journal.Close();
    }
    m_Entries = journal.Contents.Entries;
    return m_Entries;
}
