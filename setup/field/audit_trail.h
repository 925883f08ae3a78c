// The computer's audit trail (<ProgramData>\Parvel\Setup\ParvelSetup.log): every run appends its
// block, the unelevated runs of standard users too, but only SYSTEM and Administrators may rewrite
// or delete it. A file found there that somebody else owns is not the installer's trail: it is
// renamed aside, like a foreign journal, and a new one begun.
#pragma once

#include <cstdint>
#include <string>

struct TAudit_Trail_Check {
    // Empty: the trail is the installer's own (or was made now). Else where the other one went
    // (or, when it could not be moved, empty with Code set).
    std::u16string Aside;
    std::string Owner; // the SID of the owner that was found
    uint32_t Code = 0;
    bool Foreign = false;
};

// Makes the trail at Path with its rights when missing, or checks its owner when found (an
// elevated run only: only it can make or reset those rights).
TAudit_Trail_Check Prepare_Audit_Trail(const std::u16string& Path);
