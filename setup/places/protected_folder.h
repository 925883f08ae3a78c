// The installer's own folders (the journal's, the audit trail's): only SYSTEM and Administrators
// may write in them (Users read), nothing inherited from the shared folder above, and reached only
// by their own names, never through a junction or link planted in their place. A folder found with
// rights that let anyone else write is taken over and its rights reset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One entry of a folder's rights, its principal as a SID string ("S-1-5-32-545").
struct TAccess_Entry {
    bool Allow = true;
    std::string Sid;
    uint32_t Mask = 0;
    bool Inherited = false;
};

struct TFolder_Rights {
    std::string Owner;
    // False: no list at all, which lets everyone do everything.
    bool Has_Entries = true;
    std::vector<TAccess_Entry> Entries;
};

// Portable: may nobody but SYSTEM, Administrators, TrustedInstaller and Running_User (the
// elevated run's own user, or empty) own the folder or write, append, delete, change its rights or
// take it over? Wine keeps no security descriptors and shows every file as its running user's, so
// that user has to count as trusted there; the MAC is what stops a planted journal in any case.
bool Rights_Are_Trusted(const TFolder_Rights& Rights, const std::string& Running_User);

enum class TFolder_State {
    Ready,      // made or found with trusted rights, and its final path is the one asked for
    Taken_Over, // found with rights that let others write: owner and rights were reset
    Not_Itself, // its final path is another (a junction, a link): not used
    Failed      // cannot be made, opened or reset: System_Code says why
};

struct TFolder_Outcome {
    TFolder_State State = TFolder_State::Failed;
    uint32_t System_Code = 0;
    std::u16string Final_Path; // where the folder really is, when it could be opened
};

// Windows: makes Folder (ending with "\") and every missing level of the installer's own part of
// it below Base (which ends with "\" and is the system's), each with the protected rights, and
// checks each level as above.
TFolder_Outcome Make_Protected_Folder(const std::u16string& Base, const std::u16string& Folder);

// Windows: the open file Handle is Path itself: its final path is the final path of Path's folder
// plus its name, so no link or junction led elsewhere, and it has one link (no hard link gives
// another name the same contents).
bool Is_Opened_As_Named(void* Handle, const std::u16string& Path);
