// The computer's audit trail (ParvelSetup.log in the installer's own folder): every elevated run
// seals its blocks into it, and only SYSTEM and Administrators may open it, so nobody else's bytes
// are in it. An unelevated run's block goes to a file of its own beside it (ParvelSetup.users.log,
// made by an elevated run with Users' right to append), which no elevated run reads: it is outside
// the seal. A file found in the trail's place that somebody else owns is not the installer's trail:
// it is renamed aside, like a foreign journal, and a new one begun.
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

// The trail's rights: SYSTEM and Administrators only; an inspector reads it through /AUDIT, as an
// administrator.
inline constexpr const wchar_t* Audit_Trail_Rights = L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)";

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

// The unelevated runs' file beside the trail at Trail: NAME.users.EXT.
std::u16string Users_Trail_Path(const std::u16string& Trail);

// Appends Block whole to the trail at Path: one write, begun with CR LF. Sealed (an elevated run):
// under the seal lock, the blocks that wait in the pending file first (those past the trail's last
// sealed block, by their numbers), flushed before the tail and the trail's mark are written. Only
// the bytes past the mark are read (and at most the pending file's size and one block of them). A
// trail that is missing, does not reach the tail, is another file than the mark's, is owned by
// another account, or is of the time when others could append is set aside whole and begun anew
// with a sealed block that names the old one and the tail. Whatever keeps the block from the
// trail (held, a second name, a full drive, refused), it goes to the pending file; its number is
// reserved in the registry before either is written, so that a block that reaches neither is named
// lost by the next sealed block (audit_lost.h). A new trail's first block names the earlier
// versions' trail, carried over once (TRAIL.moved-STAMP) with the blocks that waited beside it.
// Unsealed (an unelevated run, or the key or the lock out of reach): the block as text (an
// unelevated run's in its own file).
TAudit_Append Append_Audit_Block(const std::u16string& Path, std::string_view Block, bool Sealed);

// The whole file Path (a trail, a pending file) as it is, read through a handle of the file its
// path names, sharing everything; the system's code, 0 on success.
uint32_t Read_Audit_File(const std::u16string& Path, std::string& Bytes);

// The last Most bytes of the file Path (an unelevated runs' file: never more, whatever its size)
// and its Size; the system's code, 0 on success.
uint32_t Read_Audit_File_End(const std::u16string& Path, uint64_t Most, std::string& Bytes, uint64_t& Size);
