#include "setup/places/protected_folder.h"

namespace {

constexpr const char* System = "S-1-5-18";
constexpr const char* Administrators = "S-1-5-32-544";
constexpr const char* Trusted_Installer = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
// CREATOR OWNER is a template for what is made inside: only those who may make things there get it.
constexpr const char* Creator_Owner = "S-1-3-0";

// Write, append (or make sub-folders), delete, delete children, change rights, take ownership,
// and the generic rights that hold them.
constexpr uint32_t Dangerous_Rights = 0x00000002u | 0x00000004u | 0x00000040u | 0x00010000u | 0x00040000u |
                                      0x00080000u | 0x10000000u | 0x40000000u;

// A registry key's: set a value, make a subkey or a link, delete, change rights, take ownership,
// and the generic rights that hold them.
constexpr uint32_t Key_Writing_Rights = 0x00000002u | 0x00000004u | 0x00000020u | 0x00010000u | 0x00040000u |
                                        0x00080000u | 0x10000000u | 0x40000000u;

// Reading a key's values (its own right, and the generic rights that hold it): the audit key is a
// secret, and whoever read it can seal.
constexpr uint32_t Key_Value_Rights = 0x00000001u | 0x10000000u | 0x80000000u;

// What a handle must hold to stop an open that shares nothing: read, write, append, execute,
// delete, and the generic rights that hold them.
constexpr uint32_t Holding_Rights = 0x00000001u | 0x00000002u | 0x00000004u | 0x00000020u | 0x00010000u |
                                    0x10000000u | 0x20000000u | 0x40000000u | 0x80000000u;

// Does an allowing entry (inherited or not; a deny entry only takes rights away) give one of Mask
// to anyone but the trusted accounts? Itself_Only: entries for what is made inside do not count.
bool Gives_Others(const TFolder_Rights& Rights, const std::string& Running_User, uint32_t Mask,
                  bool Itself_Only = false) {
    if (!Rights.Has_Entries) return true;
    for (const TAccess_Entry& entry : Rights.Entries)
        if (entry.Allow && (entry.Mask & Mask) != 0 && !(Itself_Only && entry.Inherit_Only) &&
            !Owner_Is_Trusted(entry.Sid, Running_User) && entry.Sid != Creator_Owner)
            return true;
    return false;
}

// May nobody but the trusted accounts own these rights, or hold any of Writing?
bool Only_Trusted_Write(const TFolder_Rights& Rights, const std::string& Running_User, uint32_t Writing) {
    return Owner_Is_Trusted(Rights.Owner, Running_User) && !Gives_Others(Rights, Running_User, Writing);
}

} // namespace

TKey_Decision Decide_Key(const TFolder_Rights& Rights, bool Rights_Read, const std::string& Running_User) {
    return Rights_Read && Only_Trusted_Write(Rights, Running_User, Key_Writing_Rights) ? TKey_Decision::Keep
                                                                                       : TKey_Decision::Reset;
}

bool Owner_Is_Trusted(const std::string& Sid, const std::string& Running_User) {
    return Sid == System || Sid == Administrators || Sid == Trusted_Installer ||
           (!Running_User.empty() && Sid == Running_User);
}

bool Rights_Admit_Only_Trusted(const TFolder_Rights& Rights, const std::string& Running_User) {
    if (!Owner_Is_Trusted(Rights.Owner, Running_User) || !Rights.Has_Entries) return false;
    for (const TAccess_Entry& entry : Rights.Entries)
        if (entry.Allow && entry.Mask != 0 && !Owner_Is_Trusted(entry.Sid, Running_User) &&
            entry.Sid != Creator_Owner)
            return false;
    return true;
}

TLevel_Decision Decide_Level(const TLevel_Found& Level, const std::string& Running_User) {
    if (!Level.Exists) return TLevel_Decision::Make;
    if (Level.Reparse_Point) return TLevel_Decision::Set_Aside;
    if (!Level.Rights_Read) return TLevel_Decision::Refuse;
    // Whoever owns it may give its rights back to anyone: it is not the installer's.
    if (!Owner_Is_Trusted(Level.Rights.Owner, Running_User)) return TLevel_Decision::Set_Aside;
    // A file of a trusted owner in its place: nothing the installer would set aside on a guess.
    if (!Level.Folder) return TLevel_Decision::Refuse;
    // What others may have put in a folder that the installer did not make stays with it, aside.
    // One that an elevated run of this installer used (an earlier build that kept no record, or a
    // journal registered there) is its own unless others could have put anything there (a handle
    // they opened before a reset would keep its access).
    const bool used_before = Level.Journal_Registered ||
                             (Level.Identity == TLevel_Identity::Unrecorded && Level.Prepared_Before);
    if (Level.Identity != TLevel_Identity::Recorded && !(used_before && Rights_Are_Trusted(Level.Rights, Running_User)))
        return TLevel_Decision::Set_Aside;
    return Rights_Admit_Only_Trusted(Level.Rights, Running_User) ? TLevel_Decision::Keep : TLevel_Decision::Reset;
}

bool Rights_Are_Trusted(const TFolder_Rights& Rights, const std::string& Running_User) {
    return Only_Trusted_Write(Rights, Running_User, Dangerous_Rights);
}

bool Earlier_Level_Usable(const TLevel_Found& Level, const std::string& Running_User) {
    return Level.Exists && Level.Folder && !Level.Reparse_Point && Level.Rights_Read &&
           Owner_Is_Trusted(Level.Rights.Owner, Running_User);
}

TAudit_Key_Decision Decide_Audit_Key(const TAudit_Key_Found& Key, const std::string& Running_User) {
    if (!Key.Rights_Read) return TAudit_Key_Decision::Refuse;
    if (!Owner_Is_Trusted(Key.Rights.Owner, Running_User) ||
        Gives_Others(Key.Rights, Running_User, Key_Writing_Rights) ||
        Gives_Others(Key.Rights, Running_User, Key_Value_Rights, true))
        return TAudit_Key_Decision::Untrusted;
    return Rights_Admit_Only_Trusted(Key.Rights, Running_User) ? TAudit_Key_Decision::Keep : TAudit_Key_Decision::Reset;
}

TTrail_Decision Decide_Trail(const TTrail_Found& Trail, const std::string& Running_User) {
    if (!Trail.Exists) return TTrail_Decision::Make;
    if (!Trail.Rights_Read) return TTrail_Decision::Refuse;
    if (!Owner_Is_Trusted(Trail.Rights.Owner, Running_User)) return TTrail_Decision::Set_Aside_Foreign;
    // A right to write revoked now would not revoke a handle opened before: what is in it stays
    // someone else's, so it is set aside rather than reset.
    if (!Rights_Are_Trusted(Trail.Rights, Running_User)) return TTrail_Decision::Set_Aside_Users;
    if (!Trail.Marked && !Trail.Empty) return TTrail_Decision::Set_Aside_Users;
    return Rights_Admit_Only_Trusted(Trail.Rights, Running_User) ? TTrail_Decision::Keep : TTrail_Decision::Reset;
}

bool Earlier_Lock_Hold_Counts(const TFolder_Rights& Rights, bool Rights_Read, const std::string& Running_User) {
    return !Rights_Read || !Gives_Others(Rights, Running_User, Holding_Rights, true);
}
