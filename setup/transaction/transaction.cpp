// The transaction's object and its changes: each journaled (a line of its own, or the batch's
// written ahead), then made; the names they take beside their files.
#include "setup/transaction/transaction.h"

#include "signature/signature_crypto.h"
#include "signature/text_encodings.h"
#include "tools/files/system_codes.h"

#include <array>
#include <ctime>
#include <span>

// Safety copies of programs of megabytes: few calls, each a round through Wine or the kernel.
constexpr size_t Copy_Block_Size = 256 * 1024;

constexpr const char16_t* Journal_Name = u"ParvelSetup.journal";

TTransaction::TTransaction(TFile_System& Files, TJournal_Registration& Registration,
                           TSequence_Store& Sequences, const std::u16string& Folder)
    : m_Files(Files), m_Registration(Registration), m_Sequences(Sequences), m_Folder(Folder),
      m_Journal(Files), m_Seed(static_cast<uint32_t>(std::time(nullptr)) * 7u) {}

TTransaction::~TTransaction() {
    Abandon();
}

bool TTransaction::Exists(const std::u16string& Path) {
    return Files().Kind_Of(Path) != TPath_Kind::None;
}

std::u16string TTransaction::Journal_Path() const {
    return m_Folder + Journal_Name;
}

void TTransaction::Abandon() {
    m_Journal.Forget();
    m_Entries.clear();
    m_Journal_Length = 0;
    m_Chain.reset();
    m_Run_Sequence = {};
    m_Sequence_Stored = false;
    m_Folders_Named.clear();
    Forget_Ahead();
}

bool TTransaction::Committed() const {
    for (const TJournal_Entry& entry : m_Entries)
        if (entry.Kind == TJournal_Kind::Commit) return true;
    return false;
}

namespace {

// Folder of Path with its "\", for the files written beside it.
std::u16string Folder_Of(const std::u16string& Path) {
    size_t last = Path.find_last_of(u"\\/");
    return last == std::u16string::npos ? std::u16string() : Path.substr(0, last + 1);
}

} // namespace

std::u16string TTransaction::Aside_Name(const std::u16string& Folder, std::u16string_view Extension) {
    // Only a start: every name is checked before it is taken.
    return Choose_Aside_Name(
        Folder, Extension, m_Seed + ++m_Name_Counter * 40503u,
        [this](const std::u16string& Name) { return Exists(Name) || Planned_Name(Name); });
}

namespace {

// SHA-256 as 64 lower-case hex digits; empty when the system could not compute it.
std::u16string Digest_Of(TSha256& Hash) {
    std::array<uint8_t, 32> digest{};
    if (!Hash.Finish(digest)) return {};
    std::u16string text;
    for (char c : Hex_Text(digest, THex_Case::Lower))
        text += static_cast<char16_t>(c);
    return text;
}

} // namespace

namespace {

std::u16string Contents_Digest(std::span<const uint8_t> Contents) {
    TSha256 hash;
    hash.Add(Contents);
    return Digest_Of(hash);
}

} // namespace

// The digest of what lies at Path now. The system's code.
uint32_t TTransaction::File_Digest(const std::u16string& Path, std::u16string& Digest) {
    TOpen_File file(m_Files);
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
std::optional<TJournal_Entry> TTransaction::Exchange_Line(const std::u16string& Path, bool Replaces,
                                                          std::span<const uint8_t> Contents) {
    const std::u16string folder = Folder_Of(Path);
    const std::u16string temporary = Aside_Name(folder, u".new");
    const std::u16string kept = Replaces ? Aside_Name(folder, u".old") : Contents_Digest(Contents);
    if (temporary.empty() || kept.empty()) return std::nullopt;
    return Replaces ? TJournal_Entry{TJournal_Kind::Replaced, Path, kept, temporary}
                    : TJournal_Entry{TJournal_Kind::Created, Path, kept, temporary};
}

// A change's line on the disk: written ahead, or one of its own.
uint32_t TTransaction::Journal_Change(const TJournal_Entry& Entry) {
    const TJournal_Entry* next = Next_Ahead();
    const bool ahead = next && *next == Entry;
    uint32_t code = Take_Ahead(ahead);
    if (code == 0 && !ahead) code = Append(Entry, 1);
    return code;
}

// Journals a change, then makes it.
template <typename F> uint32_t TTransaction::Change(const TJournal_Entry& Entry, F Make) {
    if (uint32_t code = Journal_Change(Entry)) return code;
    return Make_Change(Make);
}

uint32_t TTransaction::Rename_Now(const std::u16string& From, const std::u16string& To, bool Replace) {
    return Files().Rename(From, To, Replace);
}

uint32_t TTransaction::Note_Removal(const std::u16string& Path) {
    // Flushed with the commit: lost with it, the run is undone and nothing is removed.
    return Append({TJournal_Kind::Remove, Path, {}, {}}, Not_A_Change, TLine_Flush::With_Next);
}

std::vector<std::u16string> TTransaction::Noted_Removals() const {
    std::vector<std::u16string> paths;
    for (const TJournal_Entry& entry : m_Entries)
        if (entry.Kind == TJournal_Kind::Remove) paths.push_back(entry.A);
    return paths;
}

uint32_t TTransaction::Rename(const std::u16string& Path, const std::u16string& New_Name) {
    return Change({TJournal_Kind::Renamed, Path, New_Name, {}}, [&] { return Rename_Now(Path, New_Name); });
}

uint32_t TTransaction::Copy(const std::u16string& Path, const std::u16string& Copy_Name, TSha256* Hash) {
    return Change({TJournal_Kind::Created, Copy_Name, {}, {}},
                  [&] { return Copy_File_Checked(m_Files, Path, Copy_Name, Hash); });
}

uint32_t TTransaction::Make_Folder(const std::u16string& Directory) {
    std::vector<std::u16string> missing =
        Missing_Levels(Directory, [this](const std::u16string& Level) { return Exists(Level); });
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        uint32_t code =
            Change({TJournal_Kind::Folder, *folder, {}, {}}, [&] { return Files().Make_Folder(*folder); });
        if (code != 0) return code;
    }
    return 0;
}

TReplace_Outcome TTransaction::Write(const std::u16string& Path, const uint8_t* Data, size_t Length,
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
    if (ahead &&
        !(ahead->Kind == (replaces ? TJournal_Kind::Replaced : TJournal_Kind::Created) && ahead->A == Path &&
          !Exists(ahead->C) && (replaces ? !Exists(ahead->B) : ahead->B == Contents_Digest(contents))))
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
        TOpen_File file(m_Files);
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
    if (replaces) Code = Make_Change([&] { return Rename_Now(Path, kept); });
    if (Code == 0) Code = Make_Change([&] { return Rename_Now(new_name, Path); });
    if (Code == 0) return TReplace_Outcome::Written;
    // The old file stays where it is (or is put back by the undo); the new one goes at once.
    Files().Delete(new_name);
    return TReplace_Outcome::Open_Failed;
}

uint32_t TTransaction::Delete(const std::u16string& Path) {
    return Make_Change([&] { return Files().Delete(Path); });
}

uint32_t Copy_File_Checked(TFile_System& Files, const std::u16string& Path, const std::u16string& Copy_Name,
                           TSha256* Hash) {
    TOpen_File source(Files);
    if (uint32_t code = Files.Open_For_Reading(Path, source.Receiver())) return code;
    TOpen_File copy(Files);
    if (uint32_t code = Files.Open_For_Writing(Copy_Name, TOpen_Mode::Create_Always, copy.Receiver()))
        return code;
    uint32_t code = 0;
    std::vector<uint8_t> block(Copy_Block_Size);
    for (;;) {
        size_t read = 0;
        code = Files.Read(source.Id(), block.data(), block.size(), read);
        if (code != 0 || read == 0) break;
        if (Hash) Hash->Add(std::span<const uint8_t>(block.data(), read));
        code = Files.Write(copy.Id(), block.data(), read);
        if (code != 0) break;
    }
    if (code == 0) code = Files.Flush(copy.Id());
    uint32_t closed = copy.Close();
    if (code == 0) code = closed;
    if (code != 0) Files.Delete(Copy_Name);
    return code;
}
