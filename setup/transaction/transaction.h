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
#include "setup/transaction/journal.h"
#include "setup/places/protected_folder.h"
#include "setup/places/setup_places.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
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

// The journal that an interrupted run left, if any.
std::optional<TJournal_Summary> Unfinished_Journal();

// True from a run's first journal line until its journal ends; a crash in that time leaves the
// journal for the next start (the run's result is then "not restored").
bool Transaction_Open();
// True once the open journal holds its commit: the run can only be finished, not undone.
bool Transaction_Committed();

// <Program Files (x86)>\Parvel Setup\ for an elevated run: machine-wide, not beside the exe (which may lie
// on read-only media or a share); an unelevated run's in the user's own places (setup_places.h).
// Set_Journal_Folder puts it elsewhere (tests).
std::u16string Journal_Folder();
void Set_Journal_Folder(const std::u16string& Folder);
// The platform's parts: the folder above, whose places this run keeps its journal in, that
// folder made with its protected rights (or checked, and taken over), and the local time
// "YYYY-MM-DD hh:mm:ss".
std::u16string Default_Journal_Folder();
TJournal_Owner Journal_Owner();
TFolder_Outcome Make_Default_Journal_Folder();
std::u16string Journal_Local_Time();

// The journal's folder made (or checked, and taken over when others may write in it), for the
// start's record; Begin_Transaction does the same by itself.
TFolder_Outcome Prepare_Journal_Folder();

// Renames a foreign journal aside as "ParvelSetup.journal.foreign-YYYYMMDDhhmmss" (UTC) for
// whoever investigates. The system's code, 0 on success (Aside then names it).
uint32_t Put_Foreign_Journal_Aside(std::u16string& Aside);

// Registrations of this run's kind whose journal file is gone: removed; their paths. Journals
// that their runs ended but could not delete go too.
std::vector<std::u16string> Remove_Stale_Journal_Registrations();

// A journal that the end of its run (its undo, or the finish after its commit) could not remove:
// what the run did stands, the journal keeps its registration, and the next start ends it.
struct TJournal_Left {
    std::u16string Path;
    uint32_t Code = 0; // the system's
};
std::optional<TJournal_Left> Journal_Left();

// Forgets the open journal without touching it, as the end of the process does (tests that end
// a run on purpose).
void Abandon_Transaction();

// What the rollback guard is to keep of a run: its package's key id and sequence, and the
// folders it writes into (as named; their keys are taken at the commit, when each exists). An
// empty key id: a package without a sequence, nothing to keep.
struct TRun_Sequence {
    std::u16string Key_Id;
    uint64_t Sequence = 0;
    std::vector<std::u16string> Directories;
};

// Opens the run's journal with what the clean-up needs should the run be cut off after its
// commit; its lines reach the disk with the first flush of the run. The system's code when the
// journal cannot be written (0 on success): then nothing may change. A journal file that is
// already there (waiting, or anybody's) or a registration that is already there refuses the run
// and is left as it is.
uint32_t Begin_Transaction(const std::u16string& Title, const std::u16string& Rename_List,
                           const std::u16string& Copy_List, const TRun_Sequence& Sequence = {});
// A file that the clean-up deletes after the commit, decided before it: the journal names it, so
// that a recovery deletes exactly it and never decides again; its line reaches the disk with the
// commit's. The system's code (0 on success).
uint32_t Note_Removal(const std::u16string& Path);
// The files noted for removal.
std::vector<std::u16string> Noted_Removals();

// The changes of a run. Each returns the system's code, 0 on success; a change that failed was
// not made (or is undone with the rest). Each takes its line from the batch written ahead when
// that line is the batch's next one (below), or writes and flushes one of its own.
uint32_t Transacted_Rename(const std::u16string& Path, const std::u16string& New_Name);
// A safety copy; a copy that fails half way is removed at once. Hash, if any, is given every byte
// read (the old file's digest on the way).
uint32_t Transacted_Copy(const std::u16string& Path, const std::u16string& Copy_Name,
                         TSha256* Hash = nullptr);
// Makes every missing level of Directory (which ends with "\").
uint32_t Transacted_Make_Folder(const std::u16string& Directory);

// Lines written ahead: the run plans a batch of changes in the order it will make them (planning
// follows what the changes planned before will have made of the disk) and Flush_Ahead writes
// their lines with one flush before the first of them is made. A change takes its line when it
// is the batch's next one and the disk is still as the line said (a new file's path still free,
// an old one still there, the line's temporary and aside names still free). A change that finds
// another line ends the batch: the lines left are marked as never made, on the disk before it is
// made, and it and the changes after it journal their own lines. An undo in the run marks the
// lines of changes it never reached the same way.
// Make_Safety_Copies skips a copy whose name is there: Exists_Ahead says whether it will be.
bool Exists_Ahead(const std::u16string& Path);
void Make_Folder_Ahead(const std::u16string& Directory);
void Rename_Ahead(const std::u16string& Path, const std::u16string& New_Name);
void Copy_Ahead(const std::u16string& Path, const std::u16string& Copy_Name);
// False when Transacted_Write would refuse the file before its line (nothing is planned).
// Contents: what Transacted_Write will write (a new file's line carries their digest).
bool Write_Ahead(const std::u16string& Path, std::span<const uint8_t> Contents);
// Writes the planned lines (after the marks of what is left of the batch before) and flushes
// them. The system's code; when it is not 0, each change of the batch fails with it, none made.
uint32_t Flush_Ahead();

enum class TReplace_Outcome { Written, Open_Failed, Write_Failed };
// Writes Length bytes from Data as the file Path: into a new file beside it, flushed; the old
// file (if any) is renamed aside and the new one takes its name.
TReplace_Outcome Transacted_Write(const std::u16string& Path, const uint8_t* Data, size_t Length,
                                  uint32_t& Code);
enum class TCommit_Outcome {
    Committed,     // on the disk: the run is finished, never undone
    Not_Committed, // the journal holds no commit: the run is undone like after any failure
    Unknown        // its line was written but may or may not be on the disk, and could not be
                   // taken back: the run must be neither undone nor finished; the next start
                   // decides by what the disk holds
};
// Every file is written: from here on the run is finished, never undone. The commit line carries
// the run's sequence (TRun_Sequence), which is stored right after it (sequence_store.h) and again
// by the finish when that failed or the process ended first: no journal of a committed run ends
// before its sequence was stored. Code: the system's.
TCommit_Outcome Commit_Transaction(uint32_t& Code);
uint32_t Commit_Transaction();
// A deletion of the clean-up (only after the commit).
uint32_t Transacted_Delete(const std::u16string& Path);

// One step of an undo or a finish: a file put back (or removed), or one that could not be.
struct TUndo_Step {
    std::u16string Path;
    std::u16string Old_Contents; // where the old contents lie when they could not be put back
    uint32_t Code = 0;           // 0: done
};

// Undoes the run's changes in reverse order: renames back, old contents back, new files
// removed, folders it made removed when empty. Nothing after a commit. Each step undone is
// journaled, so that an undo that is itself cut off is taken up where it stopped (undoing a new
// file twice would delete the old contents put back in its place); a step whose line cannot be
// written ends the undo there, and what is left comes as steps with that line's code. The journal
// ends when everything was undone and stays otherwise. The file steps as they were taken (the
// reverse of the run's order).
std::vector<TUndo_Step> Undo_Transaction();
// Files that the last undo found where the run was to make a new one, with other contents than
// the run's: put there by someone else, they stay where they lie.
std::vector<std::u16string> Files_Not_The_Runs();

// After the commit and the clean-up: removes the old contents kept aside (and a noted removal
// that failed before) and ends the journal. The removals that failed; the journal then stays,
// so that the next start finishes them. A journal that cannot be removed comes last, as a
// removal that failed.
std::vector<TUndo_Step> Finish_Transaction();

// The rollback guard's stores of the committed run's sequence, one per folder, as last tried (at
// the commit, or by the finish of a recovery), for the record. Empty: nothing was to be stored.
struct TSequence_Stored {
    std::u16string Folder; // as the run named it; its key when a recovery stores it
    uint64_t Sequence = 0;
    uint32_t Code = 0; // the system's, 0: stored
};
std::vector<TSequence_Stored> Sequence_Stores();

// Takes up the journal that an interrupted run left (Unfinished_Journal), so that
// Undo_Transaction or the clean-up and Finish_Transaction can complete it. The journal's
// entries; empty when there is none or it cannot be read.
std::vector<TJournal_Entry> Resume_Transaction();

// Copies Path to Copy_Name and checks every read and write; the operating system's code, 0 on
// success. A copy that failed half way is removed, so that it cannot pass for a safety copy.
uint32_t Copy_File_Checked(const std::u16string& Path, const std::u16string& Copy_Name,
                           TSha256* Hash = nullptr);
