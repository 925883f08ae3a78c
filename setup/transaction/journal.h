// The journal of a running installation: one line per change, written and flushed before the
// change is made (a batch's lines with one flush before the first of its changes), so that a run
// that fails or is cut off can be undone (or, after its commit, finished) from the journal alone.
// Each line is sealed by the run's chain (journal_chain.h), so that only the installer's own
// journal is ever acted on. Portable: lines in and out as bytes.
#pragma once

#include "setup/transaction/journal_chain.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TJournal_Kind {
    Begin,            // A: the package's title, B: the local start time, C: the run's language
    Lists,            // A: the rename list, B: the copy list (for finishing the clean-up)
    Versions,         // written by earlier versions only; read and ignored
    Renamed,          // A was renamed to B
    Replaced,         // A's old contents are kept as B until the run ends
    Created,          // the file A was made
    Folder,           // the folder A was made
    Commit,           // every file is written: from here on the run is finished, not undone; what
                      // the rollback guard keeps of the run (Commit_Entry)
    Versions_Removed, // written by earlier versions only; read and ignored
    Remove,           // the file A goes in the clean-up after the commit (decided before it)
    Undone            // the change of entry number A (from 0) was undone, or, written ahead, never made
};

struct TJournal_Entry {
    TJournal_Kind Kind = TJournal_Kind::Begin;
    std::u16string A, B, C;
    bool operator==(const TJournal_Entry&) const = default;
};

// What the rollback guard keeps of a committed run: the package's key id, its sequence, and the
// keys of the folders it wrote into (sequence_folders.h).
struct TCommitted_Sequence {
    std::u16string Key_Id;
    uint64_t Sequence = 0;
    std::vector<std::u16string> Folder_Keys;
    bool operator==(const TCommitted_Sequence&) const = default;
};

// The commit's entry, carrying Sequence (none for a package without one: an empty key id).
TJournal_Entry Commit_Entry(const TCommitted_Sequence& Sequence);
// What a commit entry carries; none when it carries no key id (a package without a sequence, or
// a journal of an earlier version) or its sequence does not read as a number.
std::optional<TCommitted_Sequence> Committed_Sequence(const TJournal_Entry& Commit);

// The journal's lines are written and read here alone. One line of the journal: UTF-8, the fields
// separated by tabs, the chain's MAC, CR LF; the chain moves on. Empty when the system could not
// compute the MAC (Chain.Status()).
std::string Journal_Line(const TJournal_Entry& Entry, TJournal_Chain& Chain);

struct TJournal_Contents {
    std::vector<TJournal_Entry> Entries;
    // A complete line that does not read back (its MAC does not follow the chain, an unknown kind,
    // no Begin first): the journal cannot be trusted to undo anything.
    bool Damaged = false;
    // The bytes of the lines read: where the next line is to be appended.
    size_t Length = 0;
};

// The entries of a journal's bytes, each line checked against Chain, which is left after the last
// whole line (where the next one follows). A last line without its line end was cut off while it
// was written: its change was never made (each line is flushed before its change), so it is left out.
TJournal_Contents Read_Journal(std::string_view Bytes, TJournal_Chain& Chain);
