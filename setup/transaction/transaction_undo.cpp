// The transaction's undo, in the run or at the next start, going by what lies on the disk.
#include "setup/transaction/transaction.h"

#include "tools/files/system_codes.h"
#include "tools/texts/number_text.h"

// The open journal's lines whose changes were undone, or never made.
std::vector<char> TTransaction::Lines_Undone() const {
    std::vector<char> undone(m_Entries.size());
    for (const TJournal_Entry& entry : m_Entries)
        if (entry.Kind == TJournal_Kind::Undone) {
            const int32_t index = Read_Int(entry.A);
            if (index >= 0 && static_cast<size_t>(index) < undone.size())
                undone[static_cast<size_t>(index)] = 1;
        }
    return undone;
}

std::vector<TUndo_Step> TTransaction::Undo() {
    std::vector<TUndo_Step> steps;
    m_Not_The_Runs.clear();
    if (Committed()) return steps;
    // Lines written ahead of changes that the run never reached: whatever lies at their paths
    // by now is not the run's.
    End_Ahead();
    // A new file whose old one is put back right after is one step, not two.
    std::vector<std::u16string> put_back;
    const std::vector<char> undone = Lines_Undone();
    for (size_t index = 0; index < m_Entries.size(); ++index)
        if (!undone[index] && (m_Entries[index].Kind == TJournal_Kind::Renamed ||
                               m_Entries[index].Kind == TJournal_Kind::Replaced))
            put_back.push_back(m_Entries[index].A);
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
    uint32_t stopped = m_Journal.Valid() ? 0 : System_Invalid_Handle;
    bool left = false;
    // New files whose undo is not whole: their old contents are not put back in their place,
    // where the next start, taking up the new file's undo, would remove them.
    std::vector<TUndo_Step> new_left;
    auto new_file_left = [&](const std::u16string& Path) -> uint32_t {
        for (const TUndo_Step& step : new_left)
            if (Files().Same_Path(step.Path, Path)) return step.Code;
        return 0;
    };
    const std::vector<TJournal_Entry> run = m_Entries;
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
            else if (uint32_t code = Make_Change([&] { return Rename_Now(b, a); }))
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
            else if (uint32_t code = Make_Change([&] { return Rename_Now(b, a, true); }))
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
                    m_Not_The_Runs.push_back(a);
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
        Abandon(); // the journal stays for whoever mends it, or for the next start
    return steps;
}
