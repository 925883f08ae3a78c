// The installer's own folder (the journal's, the lock's, the audit trail's): only SYSTEM and
// Administrators may open it, nothing inherited from the shared folder above, and reached only by
// its own names, never through a junction or link planted in their place. What a level of it is
// found to be decides what a run does with it (Decide_Level); own_folder.h does it on Windows.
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
    bool Inherit_Only = false; // given only to what is made inside, not to the folder or key itself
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

// Portable: is Sid one that may own the installer's things or the record's folders: SYSTEM,
// Administrators, TrustedInstaller or Running_User (the elevated run's own user; empty: none)?
bool Owner_Is_Trusted(const std::string& Sid, const std::string& Running_User);

// Portable: may nobody but the trusted accounts above (and CREATOR OWNER, a template for what
// they make inside) open the folder at all? The owner is trusted too.
bool Rights_Admit_Only_Trusted(const TFolder_Rights& Rights, const std::string& Running_User);

// A registry key of the installer's own (HKLM\SOFTWARE\Parvel\Setup and those below it but the
// audit trail's) as found: made with SYSTEM and Administrators only. What others could have written
// there is not trusted.
enum class TKey_Decision {
    Keep, // a trusted owner, and nobody else may write, make subkeys or links, delete, change its
          // rights or take it over
    Reset // another owner, such rights for others, or none readable: owner and rights reset
          // through the opened key, its subkeys too, and its contents not trusted
};

// Portable: what an elevated run does with such a key. Others may read it; Running_User as above.
TKey_Decision Decide_Key(const TFolder_Rights& Rights, bool Rights_Read, const std::string& Running_User);

// Whether a folder found at the installer's own folder's name is the one it made: when it makes
// the folder, it records the folder's identity (volume serial and file id) in HKLM's Setup key.
enum class TLevel_Identity {
    Recorded,  // the identity recorded there: the folder the installer made
    Other,     // another one is recorded: replaced, restored or made by someone else
    Unrecorded // none recorded (or in a Setup key that others could write, which counts for nothing)
};

// What a level of the installer's own folder was found to be when opened as itself.
struct TLevel_Found {
    bool Exists = false;
    bool Reparse_Point = false; // a symbolic link, a junction or a mount point
    bool Folder = true;         // false: a file stands in its place
    bool Rights_Read = true;    // false: its owner and rights could not be read
    TFolder_Rights Rights;
    TLevel_Identity Identity = TLevel_Identity::Recorded;
    // Unrecorded: an elevated run of an earlier build that kept no record prepared the folder at
    // this name (its carry-over mark stands in a Setup key that only administrators could write).
    bool Prepared_Before = false;
    // A journal registration that only administrators could write (not a doubtful one) names a
    // journal in this folder: for one not recorded (or another recorded), an elevated run of this
    // installer used it (a restore, a replaced disk, a record lost).
    bool Journal_Registered = false;
};

enum class TLevel_Decision {
    Make,      // missing: made with its rights given at creation
    Keep,      // the installer's: a trusted owner, and nobody else in its rights
    Reset,     // the installer's, but others in its rights: reset through the handle that was checked
    Set_Aside, // a link, a junction, a file or a folder that the installer did not make, or owned by
               // an untrusted account: renamed aside, made anew
    Refuse     // its owner and rights cannot be read, or a file of a trusted owner: the run ends
};

// Portable: what a run does with a level found so. Only the folder the installer made is kept or
// reset; anything else is set aside, never reset (whatever was planted in it stays with it). One
// found without a record (or with another recorded) is taken as the installer's only when an
// earlier build prepared it (unrecorded only) or a journal registered in it waits, and nobody else
// may write, append, delete, change its rights or take it over. Wine shows every owner as the
// running user, which is why that user stays trusted.
TLevel_Decision Decide_Level(const TLevel_Found& Level, const std::string& Running_User);

// What the computer's audit trail was found to be by the run that seals into it.
struct TTrail_Found {
    bool Exists = false;
    bool Rights_Read = true;
    TFolder_Rights Rights;
    bool Empty = false;  // no byte in it yet
    bool Marked = false; // the registry keeps its mark: this version sealed into it
};

enum class TTrail_Decision {
    Make,              // missing: made for SYSTEM and Administrators only
    Keep,              // theirs alone
    Reset,             // theirs, others may read it: its rights reset through the handle that was checked
    Set_Aside_Users,   // others could write or append, or it is from the time when Users could append:
                       // its bytes are not all the installer's; set aside whole, begun anew
    Set_Aside_Foreign, // owned by another account: not the installer's trail
    Refuse             // its owner and rights cannot be read: the blocks wait
};

// Portable: what the sealing run does with the trail found so. Under Wine every file shows the
// running user as owner and Everyone's read: only real Windows shows Users' append right.
TTrail_Decision Decide_Trail(const TTrail_Found& Trail, const std::string& Running_User);

// Portable: may the folder where earlier versions kept their journal (<ProgramData>\Parvel and its
// Setup, as found) be opened to take up what the registry says waits there? Only a folder, not a
// link, whose owner is trusted (SYSTEM or Administrators; Running_User as above): anyone may make
// <ProgramData>\Parvel first, and what they make is never opened, made, reset or set aside.
bool Earlier_Level_Usable(const TLevel_Found& Level, const std::string& Running_User);

// Portable: does a hold on the earlier versions' lock file (an administrator's, in their folder)
// show that an earlier version's run works? Only when nobody but the trusted accounts may open it
// for anything that a hold stops (reading, writing, appending, running, deleting): earlier
// versions let Users read it, and whoever may open it can hold it. Then a run goes on without it
// (an earlier exe cannot take a held lock either). Rights that cannot be read count as a hold.
bool Earlier_Lock_Hold_Counts(const TFolder_Rights& Rights, bool Rights_Read, const std::string& Running_User);

// What the run that seals found the audit key's registry key to be (read through the key it opened).
struct TAudit_Key_Found {
    bool Rights_Read = true;
    TFolder_Rights Rights;
};

enum class TAudit_Key_Decision {
    Keep,      // SYSTEM's and Administrators' alone
    Reset,     // theirs, others are named only for what is made inside it: its rights reset through the
               // opened key, kept
    Untrusted, // owned by another account, or others may set a value, make a subkey, delete it, change
               // its rights or take it over, or read its values (the key is a secret): its key may be
               // anybody's; its rights and owner reset, a new key made, the trail begun anew
    Refuse     // its owner and rights cannot be read: nothing is sealed under it
};

// Portable: what the sealing run does with the audit key found so. Wine keeps no rights of its own
// for registry keys: it shows Administrators as owner, Users' read and Administrators' full
// rights, which is a Reset there (its reset lasts while its server runs).
TAudit_Key_Decision Decide_Audit_Key(const TAudit_Key_Found& Key, const std::string& Running_User);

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

// Windows (in own_folder_win.cpp): the installer's own folder (own_folder.h) as the journal's: Folder must be it (Base is
// the system's folder for program data). Ready once it is prepared and held, whatever was reset or
// set aside (the start's record says so); Not_Itself or Failed when it cannot be used.
TFolder_Outcome Make_Protected_Folder(const std::u16string& Base, const std::u16string& Folder);

// Windows (in own_folder_win.cpp): the open file Handle is Path itself: its final path is the final path of Path's folder
// plus its name (for a file of the installer's own folder: the path that folder must have), so no
// link or junction led elsewhere, and it has one link (no hard link gives another name the same
// contents).
bool Is_Opened_As_Named(void* Handle, const std::u16string& Path);
