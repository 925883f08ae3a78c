// The audit keys of the tables: one byte repeated, with the id the seals name.
#pragma once

#include "setup/audit/audit_seal.h"

inline TAudit_Key Key_Of(uint8_t Fill) {
    TAudit_Key key;
    key.Key.fill(Fill);
    key.Id = Audit_Key_Id(key.Key, Hmac_Sha256);
    return key;
}
