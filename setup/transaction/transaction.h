// All or nothing: every change of an installation run goes through here. Each is written to the
// journal and flushed before it is made (the lines of a batch of changes written ahead of them,
// with one flush), nothing is deleted before the run commits (a replaced file's old contents are
// renamed aside), and a run that fails is undone in reverse order. A run that was cut off (a
// crash, a kill, a power cut) leaves its journal for the next start, which undoes it, or, when it
// had committed, finishes its clean-up. The undo takes every line as maybe made: it goes by what
// lies on the disk (an aside name that is not there was never taken, a temporary file that is
// not there was never written).
#pragma once

#include "setup/transaction/aside_name.h"
#include "setup/transaction/fault_points.h"
#include "setup/transaction/file_system.h"
#include "setup/transaction/journal_chain.h"
#include "setup/transaction/journal_registration.h"
#include "setup/transaction/sequence_store.h"
#include "setup/transaction/journal.h"
#include "setup/places/protected_folder.h"
#include "setup/places/setup_places.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TSha256;

// What an unfinished journal says, for the start of the next run and for checks from outside.
struct TJournal_Summary {
    std::u16string Path;    // the journal file
    std::u16string Package; // the title of the package that was being installed
    std::u16string Started; // local time "YYYY-MM-DD hh:mm:ss"
    bool Committed = false; // every file had been written; only the clean-up was left
    // Not registered by this installer, or not the file its name says: nothing in it is done.
    bool Foreign = false;
    bool Readable = true;  // false: damaged, nothing can be undone from it
    std::u16string Damage; // why, for the record
    // Where old contents lie (renamed or kept aside), as far as the journal can be read.
    std::vector<std::u16string> Kept;
};

// <Program Files (x86)>\Parvel Setup\ for an elevated run: machine-wide, not beside the exe (which may lie
// on read-only media or a share); an unelevated run's in the user's own places (setup_places.h).
// The platform's parts: the folder, whose places this run keeps its journal in, that folder made
// with its protected rights (or checked, and taken over; Files for the levels an unelevated run
// makes), and the local time "YYYY-MM-DD hh:mm:ss".
std::u16string Default_Journal_Folder();
TJournal_Owner Journal_Owner();
TFolder_Outcome Make_Default_Journal_Folder(TFile_System& Files);
std::u16string Journal_Local_Time();

// A journal that the end of its run (its undo, or the finish after its commit) could not remove:
// what the run did stands, the journal keeps its registration, and the next start ends it.
struct TJournal_Left {
    std::u16string Path;
    uint32_t Code = 0; // the system's
};

// What the rollback guard is to keep of a run: its package's key id and sequence, and the
// folders it writes into (as named; their keys are taken at the commit, when each exists). An
// empty key id: a package without a sequence, nothing to keep.
struct TRun_Sequence {
    std::u16string Key_Id;
    uint64_t Sequence = 0;
    std::vector<std::u16string> Directories;
};

enum class TReplace_Outcome { Written, Open_Failed, Write_Failed };
enum class TCommit_Outcome {
    Committed,     // on the disk: the run is finished, never undone
    Not_Committed, // the journal holds no commit: the run is undone like after any failure
    Unknown        // its line was written but may or may not be on the disk, and could not be
                   // taken back: the run must be neither undone nor finished; the next start
                   // decides by what the disk holds
};

// One step of an undo or a finish: a file put back (or removed), or one that could not be.
struct TUndo_Step {
    std::u16string Path;
    std::u16string Old_Contents; // where the old contents lie when they could not be put back
    uint32_t Code = 0;           // 0: done
};

// The rollback guard's stores of the committed run's sequence, one per folder, as last tried (at
// the commit, or by the finish of a recovery), for the record. Empty: nothing was to be stored.
struct TSequence_Stored {
    std::u16string Folder; // as the run named it; its key when a recovery stores it
    uint64_t Sequence = 0;
    uint32_t Code = 0; // the system's, 0: stored
};

// One run's transaction, or one recovery's: the journal in its folder, and everything the run
// holds of it. Given its file system, the journal's registration and the rollback guard's store
// when it is made; it holds no journal until Begin or Resume opens one. Whoever handles the run's
// failure holds it, so that its undo still happens there. Going, it forgets an open journal
// without touching it, as the end of the process does: the next start takes it up.
class TTransaction {
  public:
    // Folder: the journal's, with its "\" (Default_Journal_Folder, or a test's own).
    TTransaction(TFile_System& Files, TJournal_Registration& Registration, TSequence_Store& Sequences,
                 const std::u16string& Folder);
    ~TTransaction();
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;

    TFile_System& Files() { return m_Files; }
    const std::u16string& Journal_Folder() const { return m_Folder; }

    // The journal's folder made (or checked, and taken over when others may write in it), for the
    // start's record; Begin does the same by itself. A folder other than the default (tests) is
    // made as it is.
    TFolder_Outcome Prepare_Journal_Folder();
    // The journal that an interrupted run left, if any.
    std::optional<TJournal_Summary> Unfinished_Journal();
    // Renames a foreign journal aside as "ParvelSetup.journal.foreign-YYYYMMDDhhmmss" (UTC) for
    // whoever investigates. The system's code, 0 on success (Aside then names it).
    uint32_t Put_Foreign_Journal_Aside(std::u16string& Aside);
    // Registrations of this run's kind whose journal file is gone: removed; their paths. Journals
    // that their runs ended but could not delete go too.
    std::vector<std::u16string> Remove_Stale_Journal_Registrations();
    const std::optional<TJournal_Left>& Journal_Left() const { return m_Left; }
    // The rollback guard's stores of the committed run's sequence (TSequence_Stored).
    const std::vector<TSequence_Stored>& Sequence_Stores() const { return m_Stores; }

    // True from a run's first journal line until its journal ends; a crash in that time leaves
    // the journal for the next start (the run's result is then "not restored").
    bool Open() const { return m_Journal.Valid(); }
    // True once the open journal holds its commit: the run can only be finished, not undone.
    bool Committed() const;
    // Forgets the open journal without touching it, as the end of the process does: what the run
    // did stands, and its journal waits for the next start.
    void Abandon();

    // Opens the run's journal with what the clean-up needs should the run be cut off after its
    // commit; its lines reach the disk with the first flush of the run. The system's code when
    // the journal cannot be written (0 on success): then nothing may change. A journal file that
    // is already there (waiting, or anybody's) or a registration that is already there refuses
    // the run and is left as it is.
    uint32_t Begin(const std::u16string& Title, const std::u16string& Rename_List,
                   const std::u16string& Copy_List, const TRun_Sequence& Sequence = {});
    // Takes up the journal that an interrupted run left (Unfinished_Journal), so that Undo or the
    // clean-up and Finish can complete it. The journal's entries; empty when there is none or it
    // cannot be read.
    std::vector<TJournal_Entry> Resume();

    // A file that the clean-up deletes after the commit, decided before it: the journal names
    // it, so that a recovery deletes exactly it and never decides again; its line reaches the
    // disk with the commit's. The system's code (0 on success).
    uint32_t Note_Removal(const std::u16string& Path);
    // The files noted for removal.
    std::vector<std::u16string> Noted_Removals() const;

    // The changes of a run. Each returns the system's code, 0 on success; a change that failed
    // was not made (or is undone with the rest). Each takes its line from the batch written ahead
    // when that line is the batch's next one (below), or writes and flushes one of its own.
    uint32_t Rename(const std::u16string& Path, const std::u16string& New_Name);
    // A safety copy; a copy that fails half way is removed at once. Hash, if any, is given every
    // byte read (the old file's digest on the way).
    uint32_t Copy(const std::u16string& Path, const std::u16string& Copy_Name, TSha256* Hash = nullptr);
    // Makes every missing level of Directory (which ends with "\").
    uint32_t Make_Folder(const std::u16string& Directory);
    // Writes Length bytes from Data as the file Path: into a new file beside it, flushed; the old
    // file (if any) is renamed aside and the new one takes its name.
    TReplace_Outcome Write(const std::u16string& Path, const uint8_t* Data, size_t Length, uint32_t& Code);
    // A deletion of the clean-up (only after the commit).
    uint32_t Delete(const std::u16string& Path);

    // Lines written ahead: the run plans a batch of changes in the order it will make them
    // (planning follows what the changes planned before will have made of the disk) and
    // Flush_Ahead writes their lines with one flush before the first of them is made. A change
    // takes its line when it is the batch's next one and the disk is still as the line said (a
    // new file's path still free, an old one still there, the line's temporary and aside names
    // still free). A change that finds another line ends the batch: the lines left are marked as
    // never made, on the disk before it is made, and it and the changes after it journal their
    // own lines. An undo in the run marks the lines of changes it never reached the same way.
    // Make_Safety_Copies skips a copy whose name is there: Exists_Ahead says whether it will be.
    bool Exists_Ahead(const std::u16string& Path);
    void Make_Folder_Ahead(const std::u16string& Directory);
    void Rename_Ahead(const std::u16string& Path, const std::u16string& New_Name);
    void Copy_Ahead(const std::u16string& Path, const std::u16string& Copy_Name);
    // False when Write would refuse the file before its line (nothing is planned). Contents:
    // what Write will write (a new file's line carries their digest).
    bool Write_Ahead(const std::u16string& Path, std::span<const uint8_t> Contents);
    // Writes the planned lines (after the marks of what is left of the batch before) and flushes
    // them. The system's code; when it is not 0, each change of the batch fails with it, none made.
    uint32_t Flush_Ahead();

    // Every file is written: from here on the run is finished, never undone. The commit line
    // carries the run's sequence (TRun_Sequence), which is stored right after it (sequence_store.h)
    // and again by the finish when that failed or the process ended first: no journal of a
    // committed run ends before its sequence was stored. Code: the system's.
    TCommit_Outcome Commit(uint32_t& Code);
    uint32_t Commit();

    // Undoes the run's changes in reverse order: renames back, old contents back, new files
    // removed, folders it made removed when empty. Nothing after a commit. Each step undone is
    // journaled, so that an undo that is itself cut off is taken up where it stopped (undoing a
    // new file twice would delete the old contents put back in its place); a step whose line
    // cannot be written ends the undo there, and what is left comes as steps with that line's
    // code. The journal ends when everything was undone and stays otherwise. The file steps as
    // they were taken (the reverse of the run's order).
    std::vector<TUndo_Step> Undo();
    // Files that the last undo found where the run was to make a new one, with other contents
    // than the run's: put there by someone else, they stay where they lie.
    const std::vector<std::u16string>& Files_Not_The_Runs() const { return m_Not_The_Runs; }
    // After the commit and the clean-up: removes the old contents kept aside (and a noted removal
    // that failed before) and ends the journal. The removals that failed; the journal then stays,
    // so that the next start finishes them. A journal that cannot be removed comes last, as a
    // removal that failed.
    std::vector<TUndo_Step> Finish();

  private:
    struct TJournal_File;
    enum class TLine_Flush { Now, With_Next };
    // A journal line that no change follows (its start, the removals noted, the steps undone).
    static constexpr unsigned Not_A_Change = ~0u >> 1;

    // Makes one change whose journal line is written (Make gives the system's code).
    template <typename F> static uint32_t Make_Change(F Make) {
        if (uint32_t code = Fault_Before_Change()) return code;
        uint32_t code = Make();
        if (code == 0) Fault_After_Change();
        return code;
    }
    // The levels of Directory (which ends with "\") that Is_There says are missing, deepest first.
    template <typename F>
    static std::vector<std::u16string> Missing_Levels(const std::u16string& Directory, F Is_There) {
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

    bool Exists(const std::u16string& Path);
    std::u16string Journal_Path() const;
    bool Planned_Name(const std::u16string& Path);
    std::u16string Aside_Name(const std::u16string& Folder, std::u16string_view Extension);
    std::optional<TJournal_Entry> Exchange_Line(const std::u16string& Path, bool Replaces,
                                                std::span<const uint8_t> Contents);
    uint32_t File_Digest(const std::u16string& Path, std::u16string& Digest);
    bool Take_Back_To_Whole_Lines();
    TPath_Kind Kind_Ahead(const std::u16string& Path);
    std::vector<char> Lines_Undone() const;
    void Forget_Ahead();
    uint32_t Append_Lines(const std::vector<TJournal_Entry>& Lines, unsigned From, unsigned Count,
                          TLine_Flush Flush = TLine_Flush::Now);
    uint32_t Append(const TJournal_Entry& Entry, unsigned From = Not_A_Change,
                    TLine_Flush Flush = TLine_Flush::Now);
    void Store_Committed_Sequence();
    uint32_t End_Journal();
    uint32_t End_Ahead();
    const TJournal_Entry* Next_Ahead() const;
    uint32_t Take_Ahead(bool Fits);
    uint32_t Journal_Change(const TJournal_Entry& Entry);
    template <typename F> uint32_t Change(const TJournal_Entry& Entry, F Make);
    uint32_t Rename_Now(const std::u16string& From, const std::u16string& To, bool Replace = false);
    TJournal_File Read_Journal_File();
    std::u16string Journal_Waiting_Aside(const std::u16string& Path);

    TFile_System& m_Files;
    TJournal_Registration& m_Registration;
    TSequence_Store& m_Sequences;
    const std::u16string m_Folder;

    TOpen_File m_Journal;                  // open from Begin (or Resume) to the journal's end
    std::vector<TJournal_Entry> m_Entries; // what the open journal holds
    uint64_t m_Journal_Length = 0;         // the bytes of its whole lines
    std::optional<TJournal_Chain> m_Chain; // seals the open journal's next line
    uint32_t m_Seed = 0;                   // only a start of the aside names: each is checked
    unsigned m_Name_Counter = 0;
    TRun_Sequence m_Run_Sequence;                // what the open run's commit carries
    std::vector<TSequence_Stored> m_Stores;      // the last try to store the committed sequence
    bool m_Sequence_Stored = false;              // that try stored it in every folder
    std::vector<std::u16string> m_Folders_Named; // the run's names of the commit's folder keys, in order
    std::optional<TJournal_Left> m_Left;         // the journal that the last end could not remove
    std::vector<std::u16string> m_Not_The_Runs;  // files the last undo left: not what the run made

    // Lines written ahead (above): the batch being planned, and the batch written, whose lines
    // its changes take in order.
    std::vector<TJournal_Entry> m_Planned;
    std::vector<TJournal_Entry> m_Ahead;
    size_t m_Ahead_First = 0;     // the index in m_Entries of m_Ahead's first line
    size_t m_Ahead_Next = 0;      // the line the next change takes
    uint32_t m_Ahead_Refused = 0; // the batch's flush failed: each of its changes fails with this code
};

// Copies Path to Copy_Name on Files and checks every read and write; the operating system's code,
// 0 on success. A copy that failed half way is removed, so that it cannot pass for a safety copy.
uint32_t Copy_File_Checked(TFile_System& Files, const std::u16string& Path, const std::u16string& Copy_Name,
                           TSha256* Hash = nullptr);
