// Where the computer keeps its audit key and the trail's tail: HKLM\SOFTWARE\Parvel\Setup\Audit
// (the 32-bit view, which both builds share, beside the journals' keys), SYSTEM and Administrators
// only: no standard user can read the key or move the tail. Windows only.
#pragma once

#include "setup/audit/audit_seal.h"

#include <cstdint>

// The key, made now when there is none: random (CNG), with create-new semantics, so that of two
// elevated runs that start together one makes it and the other reads it. The system's code, 0 on
// success.
uint32_t Make_Audit_Key(TMac_Key& Key);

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
