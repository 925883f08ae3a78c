// The inspector's check (/AUDIT): the computer's audit trail, with its pending file and a trail it
// was begun anew from, checked against the audit key and the registry's tail. Every block is named
// in the record; nothing is appended, made, written or set aside.
#pragma once

#include "setup/field/installation_record.h"
#include "setup/operator/exit_codes.h"

struct TAudit_Outcome {
    TExit_Code Code;
    const char16_t* Result; // the record's result line
};

// 0 when every sealed block is whole and the trail reaches the tail (or nothing is recorded); 9
// when a sealed block was changed, inserted, replayed, removed or moved, or the trail cut back; 1
// when the trail, the key or the tail cannot be read, or the run is not elevated.
TAudit_Outcome Check_Audit(TInstallation_Record& Record);
