// The journal of a running installation: one line per change, written and flushed before the
// change is made, so that a run that fails or is cut off can be undone (or, after its commit,
// finished) from the journal alone. Portable: lines in and out as bytes.
#pragma once

#include <cstddef>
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
    Commit,           // every file is written: from here on the run is finished, not undone
    Versions_Removed, // written by earlier versions only; read and ignored
    Remove,           // the file A goes in the clean-up after the commit (decided before it)
    Undone            // the change of entry number A (from 0) was undone
};

struct TJournal_Entry {
    TJournal_Kind Kind = TJournal_Kind::Begin;
    std::u16string A, B, C;
    bool operator==(const TJournal_Entry&) const = default;
};

// The journal's lines are written and read here alone. One line of the journal: UTF-8, the fields separated
// by tabs, a checksum, CR LF.
std::string Journal_Line(const TJournal_Entry& Entry);

struct TJournal_Contents {
    std::vector<TJournal_Entry> Entries;
    // A complete line that does not read back (a bad checksum, an unknown kind, no Begin first):
    // the journal cannot be trusted to undo anything.
    bool Damaged = false;
    // The bytes of the lines read: where the next line is to be appended.
    size_t Length = 0;
};

// The entries of a journal's bytes. A last line without its line end was cut off while it was
// written: its change was never made (each line is flushed before its change), so it is left out.
TJournal_Contents Read_Journal(std::string_view Bytes);
