// Where the computer keeps its audit key and the trail's tail: HKLM\SOFTWARE\Parvel\Setup\Audit
// (the 32-bit view, which both builds share, beside the journals' keys), SYSTEM and Administrators
// only: no standard user can read the key or move the tail. Windows only.
//
// A sealing run writes, each flushed before the next:
//   1. Reserved: the number of the run's (last) block and its summary, with the lost ones kept;
//   2. the block(s), in one write to the trail, or else to the pending file;
//   3. Tail;
//   4. Trail, the mark (only after a write to the trail).
// A cut before 2 leaves the reserved number behind: the next block names it lost. A cut before 3
// or 4 leaves a block past the tail or the mark, which the next run finds forward from the mark
// (or the tail) by its number, up to the last reserved one.
#pragma once

#include "setup/audit/audit_seal.h"
#include "winui/unique_handle.h"

#include <cstdint>

// The run that seals (under the seal lock): the key's place (the registry key Audit), made now
// with SYSTEM's and Administrators' rights only when missing (Made: REG_CREATED_NEW_KEY), and
// opened with Access, so that its owner and rights are checked and reset through it
// (audit_trail.cpp). The system's code, 0 on success.
inline constexpr uint32_t Audit_Place_Access = 0x000F003Fu; // KEY_ALL_ACCESS
uint32_t Open_Audit_Place(uint32_t Access, winui::Registry_Key& Place, bool& Made);

// Through the opened place (with its rights reset, so that it may be): the place removed with all
// it holds. A place that someone else could change: its key, tail and mark may be theirs, and a
// handle they hold on it reaches nothing once it is gone. Place stays open when it stays.
uint32_t Remove_Audit_Place(winui::Registry_Key& Place);

// Through the opened place, when it cannot be removed (a subkey that shuts administrators out):
// renamed to Name beside it (a key name, not a path), so that a new place can be made.
uint32_t Rename_Audit_Place(winui::Registry_Key& Place, const std::u16string& Name);

// Through the opened place: its key, made now when there is none (random, CNG). Lost: a tail
// survived the key (a registry restore, a clean-up): the chain goes on from it under the new key.
uint32_t Take_Audit_Key(const winui::Registry_Key& Place, TMac_Key& Key, bool& Lost);

// The key as it is; ERROR_FILE_NOT_FOUND when none was made, another code when it cannot be read
// (an unelevated run).
uint32_t Read_Audit_Key(TMac_Key& Key);

// The last sealed block's N and MAC; ERROR_FILE_NOT_FOUND when none was sealed.
uint32_t Read_Audit_Tail(TAudit_Tail& Tail);

// Written only after the block was flushed; in one value, so it is never half written.
uint32_t Write_Audit_Tail(const TAudit_Tail& Tail);

// Beside the tail, in a value of its own (older installers read only Tail): the trail's mark
// (audit_check.h), as its text. Written after Tail, so that a cut between them leaves a mark
// behind the tail, which the next run walks on from. ERROR_FILE_NOT_FOUND when none was written.
uint32_t Read_Audit_Mark(std::string& Text);
uint32_t Write_Audit_Mark(const std::string& Text);

// Beside them, in a value of its own: the numbers reserved before blocks are written
// (audit_lost.h), as their text. ERROR_FILE_NOT_FOUND when none was written.
uint32_t Read_Audit_Reserved(std::string& Text);
uint32_t Write_Audit_Reserved(const std::string& Text);
