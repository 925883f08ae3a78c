// The inspector's check of the audit trail (portable). It finds sealed blocks by their seal lines
// and LENGTH, never by a first line (a standard user's unfinished append can push a header into
// mid-line), reads the trail as a stream (an old trail set aside first, the pending file last),
// orders the sealed blocks by N (never by their times: clocks are set back) and names every block.
#pragma once

#include "setup/audit/audit_seal.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Lines that the writer puts into its blocks and the check reads.
inline constexpr std::string_view Audit_Begun_Line = "Run: begun\r\n";     // a run's begin block
inline constexpr std::string_view Audit_Begun_In_Label = "Begun in block: "; // its end block: "Begun in block: N"
inline constexpr std::string_view Audit_Previous_Tail_Label = "Previous tail: "; // a trail begun anew: "N MAC"
inline constexpr std::string_view Audit_Begun_Anew_Label = "Audit trail: begun anew: ";
inline constexpr std::string_view Audit_Previous_Trail_Label = "Previous trail: "; // its old file, or "(none)"
// Where the old file's last sealed block ends: what follows was appended while others could.
inline constexpr std::string_view Audit_Previous_End_Label = "Previous trail ends at byte: ";
// A block's last lines when numbers before it reached neither the trail nor the pending file:
// "Lost numbers: A" or "Lost numbers: A-B" (apart from the line "Lost blocks:" of /AUDIT, which a
// check's own record holds).
inline constexpr std::string_view Audit_Lost_Numbers_Label = "Lost numbers: ";
// A trail begun anew under a new key because the old one was lost: the id of the key that sealed
// the blocks up to the previous tail ("(unknown)" when the trail no longer showed it).
inline constexpr std::string_view Audit_Lost_Key_Label = "Lost key: ";

enum class TAudit_State {
    Whole,        // sealed under this computer's key, and whole
    Past_Tail,    // sealed and whole, one past the registry's tail: a run that ended before it wrote the tail
    Begun_No_End, // a run's begin block without its end block: a run that was killed (or runs now)
    Unsealed,     // text without a seal: a standard user's run, an earlier version's, or anybody's
    Other_Key,    // sealed under another key: nothing here can tell whether it is whole
    Users_Text,   // in an old trail past its last sealed block, appended while Users could append
    Lost_Key,     // sealed under a key that is lost, as the first block under this key says: not checked
    Lost,         // numbers that reached neither the trail nor the pending file, as the next block says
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
    // Past this byte (an old trail's, as the trail begun anew from it says) anything is text that
    // others could append, even a copy of a sealed block: never a break.
    size_t Sealed_End = std::string::npos;
};

struct TAudit_Finding {
    TAudit_State State = TAudit_State::Whole;
    size_t Source = 0;       // index into the sources
    size_t First_Line = 0;   // 1-based lines of the source
    size_t Last_Line = 0;
    uint64_t Number = 0;     // N of a sealed block; for Removed and Lost the first missing, for Cut the tail's
    uint64_t Last_Number = 0; // for Removed and Lost the last missing, for Cut the last sealed block found
    std::string Key_Id;      // Other_Key, Lost_Key: the key named
};

struct TAudit_Report {
    std::vector<TAudit_Finding> Findings; // in the order of the stream; the trail's own findings last
    bool Broken = false;
    uint64_t Sealed = 0; // whole sealed blocks
    uint32_t Read_Error = 0; // a block could not be read again (the system's code): nothing is judged
    bool Over_Bound = false; // more than Audit_Seals_Most seal lines: nothing is judged
};

// Checks Sources (in the order they were written) against Key and the registry's Tail (none: no
// tail recorded). Each source is read as a stream in pieces of Piece bytes (TAudit_Scan).
TAudit_Report Check_Audit_Trail(const std::vector<TAudit_Source>& Sources, const TAudit_Key& Key,
                                const std::optional<TAudit_Tail>& Tail, const TAudit_Mac_Function& Mac,
                                size_t Piece = 64u << 10);

// The old trail that a trail was begun anew from, only as its own sealed block names it (the first
// block under Key that says it was begun anew and verifies from the tail it names); the line's
// text, and where the old trail's last sealed block ends (npos when it does not say). Any other
// line of that shape is text.
struct TPrevious_Trail {
    std::string Name;
    size_t Sealed_End = std::string::npos;
};

// The longest block the check reads (and a sealing run looks for past its mark): no run's record
// comes near it. A seal line that claims more is no block of the installer's: under this key it is
// INSERTED, under another it is text.
inline constexpr size_t Audit_Block_Most = 4u << 20;
// The most seal lines the check takes in all the files together (what /AUDIT keeps grows with
// them: about 300 bytes a block with its finding and record line): past it the trail is not
// checked (exit code 1).
inline constexpr uint64_t Audit_Seals_Most = 2'000'000;

// One file of the trail read as a stream, in pieces of any size, each byte looked at once: what
// the check needs of it, never its bytes. It keeps the last Audit_Block_Most bytes and, of each
// sealed block of this key, only where it is, its N, its MAC, whether it verifies after the block
// before it, the keys that pair a run's begin block with its end block, and the lost numbers it
// names.
class TAudit_Scan {
  public:
    struct TBlock {
        uint64_t Offset = 0; // of the block's first byte in its file
        uint64_t Number = 0;
        uint64_t First_Line = 0;
        uint64_t Last_Line = 0; // the seal line's
        TMac Mac{};
        uint32_t Length = 0;
        uint32_t Source = 0;
        uint8_t Guess = 0;           // the MAC it was hashed after: 0 none, 1 zeros, 2 the block's before it
        bool Guess_Verified = false; // and it verified
        bool Begun = false;          // a run's begin block
    };

    // Block_Most: the longest block it reads, and so what it keeps (smaller only in tests).
    TAudit_Scan(const TAudit_Key& Key, const TAudit_Mac_Function& Mac, size_t Sealed_End = std::string::npos,
                size_t Block_Most = Audit_Block_Most);
    TAudit_Scan(const TAudit_Scan&) = delete;
    TAudit_Scan& operator=(const TAudit_Scan&) = delete;
    void Feed(std::string_view Piece);
    void End();

    std::vector<TBlock> Own;                              // this key's blocks, in the file's order
    std::vector<std::pair<size_t, uint64_t>> Ends;         // (block, N): the block says "Begun in block: N"
    std::vector<std::pair<size_t, std::pair<uint64_t, uint64_t>>> Lost; // (block, A-B): it names lost numbers
    std::vector<TAudit_Finding> Findings;                  // unsealed text, other keys, seals out of place
    std::optional<TPrevious_Trail> Previous;               // as Previous_Trail_Named says
    uint64_t Last_Line = 0;
    uint64_t Seals = 0; // seal lines taken

  private:
    struct TText_At {
        uint64_t Offset = 0;
        uint64_t Line = 0;
    };
    void Take_Lines();
    void Take_Line(uint64_t Start, uint64_t End);
    void Take_Text(uint64_t From, uint64_t To);
    void Unsealed(std::optional<TText_At> First, std::optional<TText_At> Last);
    void Unsealed_Before(uint64_t Block, uint64_t Block_Line);
    void Consume(uint64_t To);
    void Own_Block(uint64_t Block, uint64_t First_Line, const TSeal& Seal);
    void Previous_Candidate(uint64_t At, uint64_t End, const TSeal& Seal);
    std::string_view Bytes(uint64_t From, uint64_t To) const;

    const TAudit_Key& m_Key;
    TAudit_Mac_Function m_Mac;
    uint64_t m_Sealed_End;
    uint64_t m_Block_Most;
    std::string m_Buffer;          // the file's bytes from m_Base on
    uint64_t m_Base = 0;
    uint64_t m_Base_Line = 1;
    uint64_t m_Size = 0;           // bytes fed
    uint64_t m_Line_Start = 0;     // of the line being read
    uint64_t m_Line = 1;           // its number
    uint64_t m_Looked = 0;         // no line end in [m_Line_Start, m_Looked)
    uint64_t m_Taken = 0;          // text looked at (a line too long for a seal is, as it comes)
    uint64_t m_Consumed = 0;       // where the text after the last sealed block begins
    uint64_t m_Previous_Taken = 0; // Previous_Trail_Named's: what an earlier candidate claimed
    bool m_Users = false;          // past the old trail's last sealed block: all text
    std::optional<TText_At> m_First, m_Last;          // text (not CR or LF) since m_Consumed
    std::optional<TText_At> m_Last_Before_Sealed_End; // text before m_Sealed_End
    std::optional<TText_At> m_First_From_Sealed_End;  // and after it
    std::optional<TText_At> m_Users_From;             // where the text past the sealed end begins
    std::optional<TText_At> m_Dropped_Last;           // the last text that left the buffer
};

// The report over the files' scans (in the order they were written; the scans are emptied): each
// sealed block hashed at most once more (Read gives its bytes again: file Source, the scans' index),
// begin and end blocks paired by lookup.
using TAudit_Read_Function = std::function<uint32_t(size_t Source, uint64_t Offset, size_t Count, std::string& Bytes)>;
TAudit_Report Check_Audit_Scans(const std::vector<TAudit_Scan*>& Scans, const TAudit_Key& Key,
                                const std::optional<TAudit_Tail>& Tail, const TAudit_Mac_Function& Mac,
                                const TAudit_Read_Function& Read);

// How many block numbers the report finds lost, and the first finding of them (for /AUDIT's lines
// "Lost blocks:" and "First lost:"); 0 and none when none.
uint64_t Lost_Blocks(const TAudit_Report& Report, const TAudit_Finding** First);

// One line for the record: "ParvelSetup.log lines 12-40: block 7 sealed and whole".
std::string Audit_Finding_Text(const TAudit_Finding& Finding, const std::vector<TAudit_Source>& Sources);

// The lost numbers a sealed block names, first and last.
std::optional<std::pair<uint64_t, uint64_t>> Lost_Named(std::string_view Block);

// The value of the first line that Label begins in Block, up to its CR LF.
std::optional<std::string_view> Line_Value(std::string_view Block, std::string_view Label);

// For the sealing run: Trail holds the seal line of the block that Tail names (any trail holds a
// tail of 0).
bool Trail_Holds_Tail(std::string_view Trail, const TAudit_Tail& Tail);

// Where the seal line of the block that Tail names ends in Trail (past its CR LF); none when it is
// not there. One pass; a caller that reads in pieces keeps the last Seal_Line_Most bytes of one
// piece before the next.
// At_Start: Trail begins at a line's start (false for a later piece).
std::optional<size_t> Tail_Seal_End(std::string_view Trail, const TAudit_Tail& Tail, bool At_Start = true);
inline constexpr size_t Seal_Line_Most = 192;

// The block after Tail in Trail that verifies: sealed by a run that ended before it wrote the
// tail. Its number is one past Tail's, or up to Most (the registry's last reserved number: a block
// that names lost numbers before it). Its tail, which the next block follows; End, when given,
// where its seal line ends. The candidates are taken in order and never overlap: each is hashed
// once.
std::optional<TAudit_Tail> Verified_Block_Past(std::string_view Trail, const TAudit_Key& Key,
                                               const TAudit_Tail& Tail, const TAudit_Mac_Function& Mac,
                                               size_t* End = nullptr, uint64_t Most = 0);

// The blocks of a pending file that follow Tail, known by their numbers: those up to Tail are
// already in the trail; the rest are taken while each verifies after the one before (its number
// past the one before: lost numbers may stand between). Tail moves
// to the last one taken; the bytes to append are returned.
std::string Pending_Blocks_Past(std::string_view Pending, const TAudit_Key& Key, TAudit_Tail& Tail,
                                const TAudit_Mac_Function& Mac);

// The old trail named in Trail (TPrevious_Trail above).
std::optional<TPrevious_Trail> Previous_Trail_Named(std::string_view Trail, const TAudit_Key& Key,
                                                    const TAudit_Mac_Function& Mac);

enum class TPrevious_Kind {
    Own,     // a trail the installer set aside itself (.cut-, .users-, .key-, .moved-): read
    Foreign, // a file it found owned by another (.foreign-): named, never read
    None     // "(none)", or any other name: never opened
};

// Portable: what Name is, against the trail at Trail_Path: only a name the installer gives a
// trail it sets aside in the trail's own folder (TRAIL.KIND-STAMP) is read.
TPrevious_Kind Previous_Trail_Kind(std::string_view Trail_Path, std::string_view Name);

// What the registry keeps beside the tail about the trail itself: the last sealed block in the
// file (N, MAC), where its seal line ends, and the file's identity (volume and file id). A run
// reads only past End. Aside: while a trail is set aside, the name it gets (written before the
// rename), so that a run cut before the new trail's first block leaves the next one that name.
struct TTrail_Mark {
    uint64_t Number = 0;
    TMac Mac{};
    uint64_t End = 0;
    std::string Identity;
    std::string Aside;
    bool operator==(const TTrail_Mark&) const = default;
};
std::string Trail_Mark_Text(const TTrail_Mark& Mark);
std::optional<TTrail_Mark> Read_Trail_Mark(std::string_view Text);
