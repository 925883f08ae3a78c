// The computer's audit trail (<Program Files (x86)>\Parvel Setup\ParvelSetup.log): every run appends its
// block, the unelevated runs of standard users too, but only SYSTEM and Administrators may rewrite
// or delete it. A file found there that somebody else owns is not the installer's trail: it is
// renamed aside, like a foreign journal, and a new one begun.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct TAudit_Trail_Check {
    // Empty: the trail is the installer's own (or was made now). Else where the other one went
    // (or, when it could not be moved, empty with Code set).
    std::u16string Aside;
    std::string Owner; // the SID of the owner that was found
    uint32_t Code = 0;
    bool Foreign = false;
};

// The trail's rights: SYSTEM and Administrators everything; Users read and append
// (FILE_GENERIC_READ | FILE_APPEND_DATA), never write in place, change or delete.
inline constexpr const wchar_t* Audit_Trail_Rights = L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x12008d;;;BU)";

// Makes the trail at Path with its rights when missing, or checks its owner when found (an
// elevated run only: only it can make or reset those rights).
TAudit_Trail_Check Prepare_Audit_Trail(const std::u16string& Path);

// Beside the trail: the seal lock (held only while a block is sealed and appended, apart from the
// run's lock, since refused runs seal too) and the blocks that wait while another program holds
// the trail.
inline constexpr std::u16string_view Seal_Lock_Name = u"ParvelSetup.seal";
inline constexpr std::u16string_view Pending_Name = u"ParvelSetup.pending";

struct TAudit_Append {
    std::string Note;    // record lines (each ending with CR LF) about what went otherwise than it should
    uint64_t Number = 0; // N of the block as sealed; 0 when it went unsealed or nowhere
};

// Appends Block whole to the trail at Path: one write, begun with CR LF. Sealed (an elevated run):
// under the seal lock, the blocks that wait in the pending file first, after the registry's tail
// (or a block one past it that verifies), flushed before the tail is written; a trail that is
// missing or does not reach the tail is begun anew with a block that names the old one (set
// aside) and the tail; while another program holds the trail the sealed block goes to the pending
// file. Unsealed (an unelevated run, or the key or the lock out of reach): the block as text.
TAudit_Append Append_Audit_Block(const std::u16string& Path, std::string_view Block, bool Sealed);

// The whole file Path (a trail, a pending file) as it is, read through a handle of the file its
// path names, sharing everything; the system's code, 0 on success.
uint32_t Read_Audit_File(const std::u16string& Path, std::string& Bytes);
