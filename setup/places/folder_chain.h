// The folders above a record file (the operator's /LOG, the default record in %TEMP%), for an
// elevated run that must not be steered by a standard user: below the root (a drive letter, a
// mapped drive, a subst letter or a share, followed as the system maps it), each level is opened
// as itself and held without sharing delete while the file is opened, so that nobody renames it
// or puts a link in its place meanwhile; a missing level is made only inside a level so checked,
// never through a link. A level that is a link or a junction, that leads elsewhere, or (on a
// local drive) that an untrusted account owns is refused.
#pragma once

#include "winui/unique_handle.h"

#include <cstdint>
#include <string>
#include <vector>

struct TFolder_Chain {
    std::vector<winui::File_Handle> Levels; // held until the chain goes
    // "its folder X is a link or a junction", "its folder X leads to Y (a link)", "its folder X
    // is owned by SID": not to be used. Empty when every level is itself.
    std::u16string Refusal;
    uint32_t Error = 0; // the system's code when a level cannot be opened or made
    bool Local = true;  // on a local drive (not a share, not a mapped drive)
};

// Checks (and, with Make, makes) the levels of Folder (a full path: D:\... or \\server\share\...;
// a last "\" or not). Owners are checked where Running_User is given (an elevated run's user: SYSTEM,
// Administrators, TrustedInstaller and that user are trusted) and the drive is local.
TFolder_Chain Open_Folder_Chain(const std::u16string& Folder, bool Make, const std::string* Running_User);
