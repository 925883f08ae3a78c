// Blocks that reached neither the trail nor the pending file (a full drive, a refused write, a
// power cut between the two). Before a block is written anywhere its number is reserved in the
// registry with a summary of its run; a block that never arrives leaves that number behind, and
// the next sealed block names the lost numbers and chains from the last block that exists, so the
// check reports the gap as lost, not removed. Portable.
#pragma once

#include "setup/audit/audit_seal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// In a sealed block, after the line that names the lost numbers (audit_check.h): one line per lost
// block whose summary was kept ("Lost block N: SUMMARY").
inline constexpr std::string_view Audit_Lost_Block_Label = "Lost block ";

// One reserved number and what its run was.
struct TReserved_Block {
    uint64_t Number = 0;
    std::string Summary;
    bool operator==(const TReserved_Block&) const = default;
};
// The registry's reservations, by rising number: the last is the latest run's; the ones before it
// are lost numbers whose summaries wait to be sealed into a block that arrives (the latest kept).
using TReservations = std::vector<TReserved_Block>;
inline constexpr size_t Lost_Summaries_Most = 16;

std::string Reservations_Text(const TReservations& Reserved);
// Anything else than that text (numbers not rising, a line end in a summary): none.
std::optional<TReservations> Read_Reservations(std::string_view Text);

// A run's summary from its block: the time of its first line, the package's SHA-256, its result
// ("begun" for a begin block) and its exit code; one line, bounded.
std::string Run_Summary(std::string_view Block);

// What the next sealed block of a run is, after Chain (the last block that exists: the trail's,
// then the pending file's). Its number passes every reserved number: the numbers from Chain's to
// the last reserved one never arrived.
struct TNext_Seal {
    TAudit_Tail After;       // what Sealed_Append follows: one before the number, with Chain's MAC
    uint64_t First_Lost = 0; // 0: none lost
    uint64_t Last_Lost = 0;
    std::string Lost_Lines; // for the block
    TReservations Reserve;  // to be flushed before the block is written anywhere
};
// Blocks: how many blocks the run seals in its one write (the last is Block, whose summary is kept).
TNext_Seal Plan_Next_Seal(const TAudit_Tail& Chain, const TReservations& Reserved, std::string_view Block,
                          uint64_t Blocks = 1);

// The trail's last sealed block, walked on from From (the mark's) over Past, the bytes after it:
// each block in turn that follows the one before (Verified_Block_Past, up to Reserved, the last
// reserved number). Used: how many bytes of Past they take.
TAudit_Tail Last_Block_Past(std::string_view Past, const TAudit_Key& Key, TAudit_Tail From,
                            const TAudit_Mac_Function& Mac, uint64_t Reserved, size_t& Used);

// The sealed blocks of a pending file that do not follow Chain (the last block taken from it, or
// the trail's): under another key, or past Chain and not taken. "N (key ID)" each, separated by
// ", "; empty when none. Said in the record when the file is removed with them.
std::string Pending_Left_Behind(std::string_view Pending, const TAudit_Key& Key, const TAudit_Tail& Chain);
