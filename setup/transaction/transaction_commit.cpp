// The transaction's commit, the rollback guard's sequence stored with it, and the finish.
#include "setup/transaction/transaction.h"

#include "tools/files/system_codes.h"

// The commit line is the one line whose fate decides the run. When its write or flush fails, the
// line may still have reached the disk (a flush can fail after its write). Undoing then would be
// wrong if it had: a later start would find the commit and finish a run that was undone. So the
// journal is first taken back to its lines before the commit, flushed; only a journal known to
// hold no commit lets the run be undone. When even that fails, nothing more is changed: the run
// ends unfinished and the next start goes by what the disk holds (commit: finish; none: undo),
// each of which leaves a whole installation.
TCommit_Outcome TTransaction::Commit(uint32_t& Code) {
    Code = Fault_Before_Change();
    if (Code != 0) return TCommit_Outcome::Not_Committed;
    if (!m_Journal.Valid()) {
        Code = System_Invalid_Handle;
        return TCommit_Outcome::Not_Committed;
    }
    // The folders' keys now that every folder the run writes into exists.
    TCommitted_Sequence sequence;
    m_Folders_Named.clear();
    if (!m_Run_Sequence.Key_Id.empty()) {
        sequence.Key_Id = m_Run_Sequence.Key_Id;
        sequence.Sequence = m_Run_Sequence.Sequence;
        for (const std::u16string& directory : m_Run_Sequence.Directories) {
            std::u16string key = m_Sequences.Folder_Key(directory);
            if (key.empty()) continue;
            bool known = false;
            for (const std::u16string& folder : sequence.Folder_Keys)
                known = known || folder == key;
            if (known) continue;
            sequence.Folder_Keys.push_back(std::move(key));
            m_Folders_Named.push_back(directory);
        }
    }
    Code = Append(Commit_Entry(sequence), 0);
    if (Code == 0) {
        Fault_After_Change();
        Store_Committed_Sequence();
        return TCommit_Outcome::Committed;
    }
    // Append took the journal back to its whole lines if it could, and closed it if not.
    if (m_Journal.Valid()) return TCommit_Outcome::Not_Committed;
    return TCommit_Outcome::Unknown;
}

uint32_t TTransaction::Commit() {
    uint32_t code = 0;
    return Commit(code) == TCommit_Outcome::Committed ? 0 : (code ? code : System_Write_Fault);
}

// Stores the sequence the open journal's commit carries, in each of its folders. Raising is
// idempotent: a finish after a store that worked only repeats it.
void TTransaction::Store_Committed_Sequence() {
    for (const TJournal_Entry& entry : m_Entries) {
        if (entry.Kind != TJournal_Kind::Commit) continue;
        std::optional<TCommitted_Sequence> committed = Committed_Sequence(entry);
        if (!committed) return;
        m_Stores.clear();
        m_Sequence_Stored = true;
        for (size_t index = 0; index < committed->Folder_Keys.size(); ++index) {
            const std::u16string& folder = committed->Folder_Keys[index];
            const uint32_t code = m_Sequences.Raise(committed->Key_Id, folder, committed->Sequence);
            m_Stores.push_back({index < m_Folders_Named.size() ? m_Folders_Named[index] : folder,
                                committed->Sequence, code});
            if (code != 0) m_Sequence_Stored = false;
        }
        return;
    }
}

std::vector<TUndo_Step> TTransaction::Finish() {
    // Before the journal can end: a recovery stores what the interrupted run could not.
    if (!m_Sequence_Stored) Store_Committed_Sequence();
    std::vector<TUndo_Step> failed;
    const std::vector<char> undone = Lines_Undone();
    for (size_t index = 0; index < m_Entries.size(); ++index) {
        // A line written ahead of a change that was never made names nothing of the run's.
        if (undone[index]) continue;
        const TJournal_Entry& entry = m_Entries[index];
        const std::u16string* path = entry.Kind == TJournal_Kind::Replaced ? &entry.B
                                     : entry.Kind == TJournal_Kind::Remove ? &entry.A
                                                                           : nullptr;
        if (path && Exists(*path))
            if (uint32_t code = Delete(*path)) failed.push_back({*path, *path, code});
    }
    if (!failed.empty()) {
        Abandon();
        return failed;
    }
    // The change stands either way; a journal that keeps its name is ended by the next start.
    if (uint32_t code = End_Journal()) failed.push_back({Journal_Path(), Journal_Path(), code});
    return failed;
}
