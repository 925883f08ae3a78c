// The transaction's lines written ahead (transaction.h): a batch planned as the disk will be,
// flushed once, and taken change by change while the disk is still as each line said.
#include "setup/transaction/transaction.h"

#include "tools/texts/number_text.h"

// A temporary or aside name of the batch being planned: taken, though nothing lies there yet.
bool TTransaction::Planned_Name(const std::u16string& Path) {
    for (const TJournal_Entry& line : m_Planned)
        if (Files().Same_Path(line.B, Path) || Files().Same_Path(line.C, Path)) return true;
    return false;
}

// What the planned changes will have made of Path (the last one that names it), else what it is
// now. A file renamed or copied is taken to be there.
TPath_Kind TTransaction::Kind_Ahead(const std::u16string& Path) {
    for (auto line = m_Planned.rbegin(); line != m_Planned.rend(); ++line) {
        const bool renamed = line->Kind == TJournal_Kind::Renamed;
        if (Files().Same_Path(line->A, Path))
            return renamed                               ? TPath_Kind::None
                   : line->Kind == TJournal_Kind::Folder ? TPath_Kind::Folder
                                                         : TPath_Kind::File;
        if (renamed && Files().Same_Path(line->B, Path)) return TPath_Kind::File;
    }
    return Files().Kind_Of(Path);
}

namespace {

// How many changes a line stands for (the test builds' fault points count them).
unsigned Changes_Of(const TJournal_Entry& Line) {
    if (Line.Kind == TJournal_Kind::Replaced) return 3;
    return Line.Kind == TJournal_Kind::Created && !Line.C.empty() ? 2 : 1;
}

} // namespace

void TTransaction::Forget_Ahead() {
    m_Planned.clear();
    m_Ahead.clear();
    m_Ahead_Next = 0;
    m_Ahead_Refused = 0;
}

// Ends the batch written ahead: its lines that no change took are marked as never made, on the
// disk before any later change (whose own line may name the same path) is made. The code of
// that mark.
uint32_t TTransaction::End_Ahead() {
    uint32_t code = 0;
    if (m_Ahead_Refused == 0 && m_Ahead_Next < m_Ahead.size()) {
        std::vector<TJournal_Entry> never_made;
        for (size_t line = m_Ahead_Next; line < m_Ahead.size(); ++line)
            never_made.push_back(
                {TJournal_Kind::Undone, Decimal_Text(static_cast<int64_t>(m_Ahead_First + line)), {}, {}});
        code = Append_Lines(never_made, Not_A_Change, 1);
    }
    m_Ahead.clear();
    m_Ahead_Next = 0;
    m_Ahead_Refused = 0;
    return code;
}

// The batch's next line, if any.
const TJournal_Entry* TTransaction::Next_Ahead() const {
    return m_Ahead_Next < m_Ahead.size() ? &m_Ahead[m_Ahead_Next] : nullptr;
}

// The next change takes the batch's next line (Fits: it is this change's; the code is the
// batch's failure), or the batch ends (the code of End_Ahead).
uint32_t TTransaction::Take_Ahead(bool Fits) {
    if (!Fits) return End_Ahead();
    ++m_Ahead_Next;
    return m_Ahead_Refused;
}

bool TTransaction::Exists_Ahead(const std::u16string& Path) {
    return Kind_Ahead(Path) != TPath_Kind::None;
}

void TTransaction::Make_Folder_Ahead(const std::u16string& Directory) {
    std::vector<std::u16string> missing =
        Missing_Levels(Directory, [this](const std::u16string& Level) { return Exists_Ahead(Level); });
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder)
        m_Planned.push_back({TJournal_Kind::Folder, *folder, {}, {}});
}

void TTransaction::Rename_Ahead(const std::u16string& Path, const std::u16string& New_Name) {
    m_Planned.push_back({TJournal_Kind::Renamed, Path, New_Name, {}});
}

void TTransaction::Copy_Ahead(const std::u16string&, const std::u16string& Copy_Name) {
    m_Planned.push_back({TJournal_Kind::Created, Copy_Name, {}, {}});
}

bool TTransaction::Write_Ahead(const std::u16string& Path, std::span<const uint8_t> Contents) {
    const TPath_Kind kind = Kind_Ahead(Path);
    if (kind == TPath_Kind::Read_Only_File || kind == TPath_Kind::Folder) return false;
    std::optional<TJournal_Entry> line = Exchange_Line(Path, kind != TPath_Kind::None, Contents);
    if (!line) return false;
    m_Planned.push_back(*line);
    return true;
}

uint32_t TTransaction::Flush_Ahead() {
    // What is left of the batch before goes first.
    uint32_t code = End_Ahead();
    m_Ahead = std::move(m_Planned);
    m_Planned.clear();
    if (m_Ahead.empty()) return code;
    unsigned changes = 0;
    for (const TJournal_Entry& line : m_Ahead)
        changes += Changes_Of(line);
    m_Ahead_First = m_Entries.size();
    if (code == 0) code = Append_Lines(m_Ahead, 1, changes);
    // Taken back (or never written): none of the batch's changes may be made.
    m_Ahead_Refused = code;
    return code;
}
