// The inspector's check of the audit trail (portable). It finds sealed blocks by their seal lines
// and LENGTH, never by a first line (a standard user's unfinished append can push a header into
// mid-line), reads the trail as a stream (an old trail set aside first, the pending file last),
// orders the sealed blocks by N (never by their times: clocks are set back) and names every block.
#pragma once

#include "setup/audit/audit_seal.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Lines that the writer puts into its blocks and the check reads.
inline constexpr std::string_view Audit_Begun_Line = "Run: begun\r\n";     // a run's begin block
inline constexpr std::string_view Audit_Begun_In_Label = "Begun in block: "; // its end block: "Begun in block: N"
inline constexpr std::string_view Audit_Previous_Tail_Label = "Previous tail: "; // a trail begun anew: "N MAC"

enum class TAudit_State {
    Whole,        // sealed under this computer's key, and whole
    Past_Tail,    // sealed and whole, one past the registry's tail: a run that ended before it wrote the tail
    Begun_No_End, // a run's begin block without its end block: a run that was killed (or runs now)
    Unsealed,     // text without a seal: a standard user's run, an earlier version's, or anybody's
    Other_Key,    // sealed under another key: nothing here can tell whether it is whole
    // Breaks of the chain:
    Changed,  // block N does not verify
    Inserted, // a block claims this key and a number that a whole block holds, or cannot be where it says
    Replayed, // a copy of a whole block
    Removed,  // blocks missing before this one
    Moved,    // a whole block that stands before a block with a lower number
    Cut       // the trail (with its pending file) ends before the registry's tail
};

// True for the states that mean a sealed block was changed, inserted, replayed, removed or cut.
bool Breaks_Trail(TAudit_State State);

struct TAudit_Source {
    std::string Name; // how the findings name it (a path, UTF-8)
    std::string Bytes;
};

struct TAudit_Finding {
    TAudit_State State = TAudit_State::Whole;
    size_t Source = 0;       // index into the sources
    size_t First_Line = 0;   // 1-based lines of the source
    size_t Last_Line = 0;
    uint64_t Number = 0;     // N of a sealed block; for Removed the first missing, for Cut the tail's
    uint64_t Last_Number = 0; // for Removed the last missing, for Cut the last sealed block found
    std::string Key_Id;      // Other_Key: the key named
};

struct TAudit_Report {
    std::vector<TAudit_Finding> Findings; // in the order of the stream; the trail's own findings last
    bool Broken = false;
    uint64_t Sealed = 0; // whole sealed blocks
};

// Checks Sources (in the order they were written) against Key and the registry's Tail (none: no
// tail recorded).
TAudit_Report Check_Audit_Trail(const std::vector<TAudit_Source>& Sources, const TAudit_Key& Key,
                                const std::optional<TAudit_Tail>& Tail, const TAudit_Mac_Function& Mac);

// One line for the record: "ParvelSetup.log lines 12-40: block 7 sealed and whole".
std::string Audit_Finding_Text(const TAudit_Finding& Finding, const std::vector<TAudit_Source>& Sources);

// For the sealing run: Trail holds the seal line of the block that Tail names (any trail holds a
// tail of 0).
bool Trail_Holds_Tail(std::string_view Trail, const TAudit_Tail& Tail);

// A block one past Tail in Trail that verifies: sealed by a run that ended before it wrote the
// tail. Its tail, which the next block follows.
std::optional<TAudit_Tail> Verified_Block_Past(std::string_view Trail, const TAudit_Key& Key,
                                               const TAudit_Tail& Tail, const TAudit_Mac_Function& Mac);
