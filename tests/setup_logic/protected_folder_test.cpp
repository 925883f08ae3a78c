// Which rights make the installer's own folder untrustworthy: anyone but SYSTEM, Administrators,
// TrustedInstaller and the elevated run's own user owning it or able to write, append, delete,
// change its rights or take it over; and what a run does with a level of that folder as found.
#include "setup/places/protected_folder.h"

#include <gtest/gtest.h>

namespace {

const std::string System = "S-1-5-18";
const std::string Administrators = "S-1-5-32-544";
const std::string Users = "S-1-5-32-545";
const std::string Everyone = "S-1-1-0";
const std::string Trusted_Installer = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
const std::string Running_User = "S-1-5-21-0-0-0-1000";
const std::string Other_User = "S-1-5-21-0-0-0-1001";

constexpr uint32_t Full = 0x1F01FF;
constexpr uint32_t Read_Access = 0x1200A9;

TFolder_Rights Protected() {
    return {Administrators,
            true,
            {{true, System, Full}, {true, Administrators, Full}, {true, Users, Read_Access}}};
}

TFolder_Rights With(TAccess_Entry Entry, std::string Owner = Administrators) {
    TFolder_Rights rights = Protected();
    rights.Owner = std::move(Owner);
    rights.Entries.push_back(std::move(Entry));
    return rights;
}

TEST(Protected_Folder, RightsThatLetOthersWriteAreNotTrusted) {
    struct Case {
        const char* What;
        TFolder_Rights Rights;
        bool Trusted;
    };
    TFolder_Rights no_list = Protected();
    no_list.Has_Entries = false;
    // What Wine shows for every folder: the running user owns it, full control for it and SYSTEM.
    TFolder_Rights wine{Running_User,
                        true,
                        {{true, Running_User, Full}, {true, System, Full}, {true, Everyone, Read_Access}}};
    for (const Case& c : {
             Case{"as the installer makes it", Protected(), true},
             Case{"owned by Users", With({true, Users, Read_Access}, Users), false},
             Case{"owned by another user", With({true, Users, Read_Access}, Other_User), false},
             Case{"owned by TrustedInstaller", With({true, Trusted_Installer, Full}, Trusted_Installer),
                  true},
             Case{"owned by the running elevated user", With({true, Running_User, Full}, Running_User), true},
             Case{"as Wine shows every folder", wine, true},
             Case{"no list of rights at all", no_list, false},
             Case{"Users may write (add files)", With({true, Users, 0x2}), false},
             Case{"Users may append (add folders)", With({true, Users, 0x4}), false},
             Case{"Users may delete", With({true, Users, 0x10000}), false},
             Case{"Users may delete what is inside", With({true, Users, 0x40}), false},
             Case{"Users may change the rights", With({true, Users, 0x40000}), false},
             Case{"Users may take ownership", With({true, Users, 0x80000}), false},
             Case{"Everyone has generic write", With({true, Everyone, 0x40000000}), false},
             Case{"another user has generic all", With({true, Other_User, 0x10000000}), false},
             Case{"Users may read and list", With({true, Users, Read_Access}), true},
             Case{"Users may change attributes only", With({true, Users, 0x100}), true},
             Case{"a deny entry for Users' writing", With({false, Users, Full}), true},
             Case{"an inherited entry letting Users make files", With({true, Users, 0x6, true}), false},
             Case{"an inherited entry for SYSTEM", With({true, System, Full, true}), true},
             Case{"CREATOR OWNER (only those who may make things get it)",
                  With({true, "S-1-3-0", Full, true}), true},
             Case{"TrustedInstaller may write", With({true, Trusted_Installer, Full}), true},
         }) {
        EXPECT_EQ(Rights_Are_Trusted(c.Rights, Running_User), c.Trusted) << c.What;
    }
    // An unelevated run trusts nobody but the system's own: a folder of its user is not protected.
    EXPECT_FALSE(Rights_Are_Trusted(wine, ""));
    EXPECT_FALSE(Rights_Are_Trusted(With({true, Running_User, Full}), ""));
}

// What an elevated run does with its own folder as it finds it. Wine keeps no rights and shows
// every level owned by the running user with Everyone reading (the "as Wine shows it" rows: the
// installer's own folder is reset on every run there, which changes nothing); a link cannot be
// opened as itself under Wine (it opens what the link leads to), so there a planted link is
// refused with 3 (the end-to-end row planted_journal_folder) and setting it aside is shown only
// here. A folder made by someone else before the installer is set aside under Wine too (the
// end-to-end row own_folder_made_first, recorded and unrecorded), and one with another identity
// recorded whose journal waits is taken as the installer's and its journal recovered (the row
// own_folder_replaced_journal). Only real Windows shows the rest: owners, entries, the identity
// (volume serial and file id) that NTFS keeps, the rename through the link's own handle, and a
// folder with a waiting journal set aside because others may write there (its registration then
// waits for a person).
TEST(Protected_Folder, WhatARunDoesWithALevelOfItsOwnFolder) {
    struct Case {
        const char* What;
        TLevel_Found Level;
        TLevel_Decision Decision;
    };
    auto level = [](TFolder_Rights Rights) {
        TLevel_Found found;
        found.Exists = true;
        found.Rights = std::move(Rights);
        return found;
    };
    const TFolder_Rights own{Administrators, true, {{true, System, Full}, {true, Administrators, Full}}};
    TLevel_Found missing;
    TLevel_Found link = level(own);
    link.Reparse_Point = true;
    TLevel_Found users_link = level(With({true, Users, Full}, Other_User));
    users_link.Reparse_Point = true;
    TLevel_Found unreadable = level({});
    unreadable.Rights_Read = false;
    TLevel_Found users_file = level(With({true, Users, Full}, Other_User));
    users_file.Folder = false;
    TLevel_Found own_file = level(own);
    own_file.Folder = false;
    TFolder_Rights no_list = own;
    no_list.Has_Entries = false;
    const TFolder_Rights wine{Running_User,
                              true,
                              {{true, Running_User, Full}, {true, System, Full}, {true, Everyone, Read_Access}}};
    const TFolder_Rights new_item = With({true, Users, 0x6, true});
    // Not the folder whose identity the installer recorded, or none recorded; Before: an earlier
    // build that kept no record prepared the folder at this name.
    auto other = [&](TFolder_Rights Rights) {
        TLevel_Found found = level(std::move(Rights));
        found.Identity = TLevel_Identity::Other;
        found.Prepared_Before = true;
        return found;
    };
    auto unrecorded = [&](TFolder_Rights Rights, bool Before) {
        TLevel_Found found = level(std::move(Rights));
        found.Identity = TLevel_Identity::Unrecorded;
        found.Prepared_Before = Before;
        return found;
    };
    // A journal registration that only administrators could write names a journal in it.
    auto journal = [](TLevel_Found Found) {
        Found.Journal_Registered = true;
        return Found;
    };
    TLevel_Found other_link = other(own);
    other_link.Reparse_Point = true;
    TLevel_Found other_file = other(own);
    other_file.Folder = false;
    for (const Case& c : {
             Case{"missing", missing, TLevel_Decision::Make},
             Case{"as the installer makes it", level(own), TLevel_Decision::Keep},
             Case{"made by SYSTEM", level({System, true, {{true, System, Full}, {true, Administrators, Full}}}),
                  TLevel_Decision::Keep},
             Case{"CREATOR OWNER for what administrators make inside",
                  level({Administrators, true, {{true, System, Full}, {true, "S-1-3-0", Full, true}}}),
                  TLevel_Decision::Keep},
             Case{"the installer's, Users read", level(Protected()), TLevel_Decision::Reset},
             Case{"the installer's, an administrator let Users add files", level(new_item), TLevel_Decision::Reset},
             Case{"the installer's, Everyone may list", level(With({true, Everyone, 0x1})), TLevel_Decision::Reset},
             Case{"the installer's as Wine shows it", level(wine), TLevel_Decision::Reset},
             Case{"another folder than the one it made, even with its rights", other(own), TLevel_Decision::Set_Aside},
             Case{"made first by an administrator with New-Item: Users may add files", other(new_item),
                  TLevel_Decision::Set_Aside},
             Case{"made first by someone else, as Wine shows it", other(wine), TLevel_Decision::Set_Aside},
             Case{"another folder, a link", other_link, TLevel_Decision::Set_Aside},
             Case{"another folder, a file of an administrator", other_file, TLevel_Decision::Refuse},
             Case{"no record and no earlier build, with its rights", unrecorded(own, false),
                  TLevel_Decision::Set_Aside},
             Case{"no record and no earlier build, as Wine shows it", unrecorded(wine, false),
                  TLevel_Decision::Set_Aside},
             Case{"no record, an earlier build's with its rights", unrecorded(own, true), TLevel_Decision::Keep},
             Case{"no record, an earlier build's, Users read (as Program Files hands down)",
                  unrecorded(Protected(), true), TLevel_Decision::Reset},
             Case{"no record, an earlier build's as Wine shows it", unrecorded(wine, true), TLevel_Decision::Reset},
             Case{"no record, an earlier build's, but Users may add files", unrecorded(new_item, true),
                  TLevel_Decision::Set_Aside},
             Case{"no record, an earlier build's, but Users may change its rights",
                  unrecorded(With({true, Users, 0x40000}), true), TLevel_Decision::Set_Aside},
             Case{"no record, an earlier build's, but no list of rights", unrecorded(no_list, true),
                  TLevel_Decision::Set_Aside},
             Case{"no record, an earlier build's, but owned by another user",
                  unrecorded({Other_User, true, {{true, Other_User, Full}}}, true), TLevel_Decision::Set_Aside},
             Case{"another folder, a journal registered in it, with its rights", journal(other(own)),
                  TLevel_Decision::Keep},
             Case{"another folder, a journal registered in it, Users read", journal(other(Protected())),
                  TLevel_Decision::Reset},
             Case{"another folder, a journal registered in it, as Wine shows it", journal(other(wine)),
                  TLevel_Decision::Reset},
             Case{"another folder, a journal registered in it, but Users may add files", journal(other(new_item)),
                  TLevel_Decision::Set_Aside},
             Case{"another folder, a journal registered in it, but Everyone may delete",
                  journal(other(With({true, Everyone, 0x10000}))), TLevel_Decision::Set_Aside},
             Case{"another folder, a journal registered in it, but owned by another user",
                  journal(other({Other_User, true, {{true, Other_User, Full}}})), TLevel_Decision::Set_Aside},
             Case{"another folder, a journal registered in it, but a link", journal(other_link),
                  TLevel_Decision::Set_Aside},
             Case{"no record and no earlier build, a journal registered in it", journal(unrecorded(own, false)),
                  TLevel_Decision::Keep},
             Case{"no record and no earlier build, a journal registered in it, as Wine shows it",
                  journal(unrecorded(wine, false)), TLevel_Decision::Reset},
             Case{"no record and no earlier build, a journal registered in it, but Users may add files",
                  journal(unrecorded(new_item, false)), TLevel_Decision::Set_Aside},
             Case{"no record and no earlier build, a journal registered in it, but no list of rights",
                  journal(unrecorded(no_list, false)), TLevel_Decision::Set_Aside},
             Case{"the one it made, a journal registered in it, Users may add files", journal(level(new_item)),
                  TLevel_Decision::Reset},
             Case{"no list of rights at all", level(no_list), TLevel_Decision::Reset},
             Case{"a deny entry for Users only",
                  level({Administrators, true, {{true, System, Full}, {true, Administrators, Full}, {false, Users, Full}}}),
                  TLevel_Decision::Keep},
             Case{"a link or junction planted by a user", users_link, TLevel_Decision::Set_Aside},
             Case{"a link, even of a trusted owner", link, TLevel_Decision::Set_Aside},
             Case{"a folder a user made before the first installation",
                  level({Other_User, true, {{true, Other_User, Full}}}), TLevel_Decision::Set_Aside},
             Case{"a folder owned by Users", level(With({true, Users, Read_Access}, Users)),
                  TLevel_Decision::Set_Aside},
             Case{"a file a user put in its place", users_file, TLevel_Decision::Set_Aside},
             Case{"a file of an administrator in its place", own_file, TLevel_Decision::Refuse},
             Case{"rights that cannot be read", unreadable, TLevel_Decision::Refuse},
         }) {
        EXPECT_EQ(static_cast<int>(Decide_Level(c.Level, Running_User)), static_cast<int>(c.Decision)) << c.What;
    }
    // The running user is trusted only as an elevated run's own: otherwise its folder is foreign.
    EXPECT_EQ(Decide_Level(level({Running_User, true, {{true, Running_User, Full}}}), ""),
              TLevel_Decision::Set_Aside);
}

// What an elevated run does with a registry key of its own (Setup, Journals, a journal's key,
// Installed sequences and the keys below them) as it finds it: kept, or reset with its contents not
// trusted. Others may read. Wine keeps what rights a key is given, but every key there is owned by
// the running user: the owners of Windows (an earlier product's key, a user who made it first) are
// shown only here.
TEST(Protected_Folder, WhatARunDoesWithARegistryKeyOfItsOwn) {
    constexpr uint32_t Key_All = 0xF003F, Key_Read = 0x20019;
    const TFolder_Rights own{Administrators, true, {{true, System, Key_All}, {true, Administrators, Key_All}}};
    auto with = [&](TAccess_Entry Entry, std::string Owner = Administrators) {
        TFolder_Rights rights = own;
        rights.Owner = std::move(Owner);
        rights.Entries.push_back(std::move(Entry));
        return rights;
    };
    TFolder_Rights no_list = own;
    no_list.Has_Entries = false;
    struct Case {
        const char* What;
        TFolder_Rights Rights;
        bool Read;
        TKey_Decision Decision;
    };
    for (const Case& c : {
             Case{"as the installer makes it", own, true, TKey_Decision::Keep},
             Case{"as HKLM SOFTWARE gives it: Users read", with({true, Users, Key_Read, true}), true,
                  TKey_Decision::Keep},
             Case{"owned by the running elevated user (as Wine shows it)",
                  with({true, Running_User, Key_All}, Running_User), true, TKey_Decision::Keep},
             Case{"an earlier product's key that Users may write", with({true, Users, Key_All, true}), true,
                  TKey_Decision::Reset},
             Case{"Users may set values", with({true, Users, 0x2}), true, TKey_Decision::Reset},
             Case{"Users may make subkeys", with({true, Users, 0x4}), true, TKey_Decision::Reset},
             Case{"Users may make links", with({true, Users, 0x20}), true, TKey_Decision::Reset},
             Case{"Everyone may change the rights", with({true, Everyone, 0x40000}), true, TKey_Decision::Reset},
             Case{"another user may take it over", with({true, Other_User, 0x80000}), true, TKey_Decision::Reset},
             Case{"generic write for Users", with({true, Users, 0x40000000}), true, TKey_Decision::Reset},
             Case{"owned by another user, who can grant itself access again", with({true, Users, Key_Read}, Other_User),
                  true, TKey_Decision::Reset},
             Case{"a deny entry for Users' writing", with({false, Users, Key_All}), true, TKey_Decision::Keep},
             Case{"no list of rights at all", no_list, true, TKey_Decision::Reset},
             Case{"rights that cannot be read", own, false, TKey_Decision::Reset},
         }) {
        EXPECT_EQ(Decide_Key(c.Rights, c.Read, Running_User), c.Decision) << c.What;
    }
    EXPECT_EQ(Decide_Key(with({true, Running_User, Key_All}, Running_User), true, ""), TKey_Decision::Reset);
}

// Whether a run opens the folder where earlier versions kept their journal (each level of
// <ProgramData>\Parvel\Setup as found), to take up once what the registry says waits there. It
// never makes, resets or sets aside anything there. Wine shows every owner as the running user
// and opens a link as its target (so a link there is refused by its final path under Wine): the
// owners and the link's own attributes are shown only here.
TEST(Protected_Folder, TheEarlierFolderIsOpenedOnlyWhenAnAdministratorMadeIt) {
    auto level = [](std::string Owner) {
        TLevel_Found found;
        found.Exists = true;
        found.Rights = {std::move(Owner), true, {{true, Users, 0x6, true}}};
        return found;
    };
    TLevel_Found link = level(Administrators);
    link.Reparse_Point = true;
    TLevel_Found file = level(Administrators);
    file.Folder = false;
    TLevel_Found unreadable = level(Administrators);
    unreadable.Rights_Read = false;
    struct Case {
        const char* What;
        TLevel_Found Level;
        bool Usable;
    };
    for (const Case& c : {
             Case{"made by an earlier version (Administrators), Users may add files", level(Administrators), true},
             Case{"made by SYSTEM", level(System), true},
             Case{"owned by the running elevated user (as Wine shows it)", level(Running_User), true},
             Case{"made by a user before the first installation", level(Other_User), false},
             Case{"owned by Users", level(Users), false},
             Case{"missing", TLevel_Found{}, false},
             Case{"a link or a junction", link, false},
             Case{"a file in its place", file, false},
             Case{"owner unreadable", unreadable, false},
         }) {
        EXPECT_EQ(Earlier_Level_Usable(c.Level, Running_User), c.Usable) << c.What;
    }
}

// Whether a hold on the earlier versions' lock file (an administrator's, found held) shows an
// earlier version's run (6) or proves nothing, since others may open it (the run goes on). Wine
// shows every file with Everyone's read, so there a hold never counts; only real Windows shows
// the rights that last round's version gave its lock (SYSTEM and Administrators only).
TEST(Protected_Folder, AHoldOnTheEarlierLockCountsOnlyWhenNobodyElseMayOpenIt) {
    struct Case {
        const char* What;
        TFolder_Rights Rights;
        bool Read;
        bool Counts;
    };
    const TFolder_Rights own{Administrators, true, {{true, System, Full}, {true, Administrators, Full}}};
    auto with = [&](TAccess_Entry Entry) {
        TFolder_Rights rights = own;
        rights.Entries.push_back(std::move(Entry));
        return rights;
    };
    for (const Case& c : {
             Case{"SYSTEM and Administrators only (made in a folder of its own)", own, true, true},
             Case{"Users read, handed down by ProgramData", with({true, Users, Read_Access, true}), true, false},
             Case{"Everyone reads (as Wine shows every file)", with({true, Everyone, Read_Access}), true, false},
             Case{"Users may only read its attributes and rights", with({true, Users, 0x20080}), true, true},
             Case{"Users may run it", with({true, Users, 0x20}), true, false},
             Case{"Users may delete it", with({true, Users, 0x10000}), true, false},
             Case{"Users have generic read", with({true, Users, 0x80000000}), true, false},
             Case{"an entry only for what is made inside", with({true, Users, Full, true, true}), true, true},
             Case{"a deny entry for Users", with({false, Users, Full}), true, true},
             Case{"no list of rights at all", {Administrators, false, {}}, true, false},
             Case{"rights that cannot be read", own, false, true},
         }) {
        EXPECT_EQ(Earlier_Lock_Hold_Counts(c.Rights, c.Read, Running_User), c.Counts) << c.What;
    }
}

} // namespace

namespace {

// What the sealing run does with the audit trail it finds. Only real Windows shows the rights
// themselves (Users' append right of an earlier version's trail, an owner other than the running
// user); Wine shows every file as its running user's with Everyone's read, the last case.
TEST(Protected_Folder, TheAuditTrailIsKeptResetOrSetAsideByItsOwnerRightsAndMark) {
    const TFolder_Rights own{Administrators, true, {{true, System, Full}, {true, Administrators, Full}}};
    const TFolder_Rights users_append{
        Administrators, true, {{true, System, Full}, {true, Administrators, Full}, {true, Users, 0x12008d}}};
    const auto trail = [](TFolder_Rights Rights, bool Marked = true, bool Empty = false) {
        TTrail_Found found;
        found.Exists = true;
        found.Rights = std::move(Rights);
        found.Marked = Marked;
        found.Empty = Empty;
        return found;
    };
    TTrail_Found unreadable = trail(own);
    unreadable.Rights_Read = false;
    struct Case {
        const char* What;
        TTrail_Found Found;
        TTrail_Decision Decision;
    };
    for (const Case& c : {
             Case{"missing", TTrail_Found{}, TTrail_Decision::Make},
             Case{"SYSTEM and Administrators only, marked", trail(own), TTrail_Decision::Keep},
             Case{"Users may read it", trail(Protected()), TTrail_Decision::Reset},
             Case{"Everyone may read it, inherited", trail(With({true, Everyone, Read_Access, true})),
                  TTrail_Decision::Reset},
             Case{"an earlier version's: Users may append", trail(users_append), TTrail_Decision::Set_Aside_Users},
             Case{"Users may append, even when marked", trail(users_append, true), TTrail_Decision::Set_Aside_Users},
             Case{"Everyone may write", trail(With({true, Everyone, 0x2})), TTrail_Decision::Set_Aside_Users},
             Case{"no list of rights at all", trail({Administrators, false, {}}), TTrail_Decision::Set_Aside_Users},
             Case{"admin-only but never marked: written while Users could append", trail(own, false),
                  TTrail_Decision::Set_Aside_Users},
             Case{"admin-only, empty, not marked yet", trail(own, false, true), TTrail_Decision::Keep},
             Case{"owned by a user", trail(With({true, Other_User, Full}, Other_User)),
                  TTrail_Decision::Set_Aside_Foreign},
             Case{"owned by Users", trail(With({true, Users, Read_Access}, Users)),
                  TTrail_Decision::Set_Aside_Foreign},
             Case{"rights that cannot be read", unreadable, TTrail_Decision::Refuse},
             Case{"as Wine shows it, marked",
                  trail({Running_User,
                         true,
                         {{true, Running_User, Full}, {true, System, Full}, {true, Everyone, Read_Access}}}),
                  TTrail_Decision::Reset},
         }) {
        EXPECT_EQ(static_cast<int>(Decide_Trail(c.Found, Running_User)), static_cast<int>(c.Decision)) << c.What;
    }
}

} // namespace

namespace {

// What the sealing run does with the audit key's registry key that it finds. A standard user who
// made the key first (where an earlier product left its parent writable) owns it: only real
// Windows shows that owner, and every case but the last; Wine keeps no rights on registry keys,
// ignores those given when one is made, and shows each one as the last case (Administrators own
// it, Users' generic read for its subkeys only, Administrators' all).
TEST(Protected_Folder, TheAuditKeyIsTrustedOnlyAsSystemsAndAdministratorsOwn) {
    constexpr uint32_t Key_All = 0xF003F;
    constexpr uint32_t Key_Read = 0x20019;
    const auto key = [](std::string Owner, std::vector<TAccess_Entry> More = {}) {
        TAudit_Key_Found found;
        found.Rights = {std::move(Owner), true, {{true, System, Key_All}, {true, Administrators, Key_All}}};
        for (TAccess_Entry& entry : More) found.Rights.Entries.push_back(std::move(entry));
        return found;
    };
    TAudit_Key_Found unreadable = key(Administrators);
    unreadable.Rights_Read = false;
    TAudit_Key_Found no_list = key(Administrators);
    no_list.Rights = {Administrators, false, {}};
    struct Case {
        const char* What;
        TAudit_Key_Found Found;
        TAudit_Key_Decision Decision;
    };
    std::vector<Case> cases{
        {"made by the installer", key(Administrators), TAudit_Key_Decision::Keep},
        {"owned by SYSTEM", key(System), TAudit_Key_Decision::Keep},
        {"Users may read its values: the key is a secret", key(Administrators, {{true, Users, Key_Read}}),
         TAudit_Key_Decision::Untrusted},
        {"Users may read it, inherited", key(Administrators, {{true, Users, Key_Read, true}}),
         TAudit_Key_Decision::Untrusted},
        {"Users' read only for what is made inside", key(Administrators, {{true, Users, Key_Read, false, true}}),
         TAudit_Key_Decision::Reset},
        {"a user's write right only for what is made inside", key(Administrators, {{true, Other_User, 0x2, false, true}}),
         TAudit_Key_Decision::Untrusted},
        {"Everyone is denied everything", key(Administrators, {{false, Everyone, Key_All}}), TAudit_Key_Decision::Keep},
        {"owned by the standard user who made it", key(Other_User, {{true, Other_User, Key_All}}),
         TAudit_Key_Decision::Untrusted},
        {"owned by Users", key(Users), TAudit_Key_Decision::Untrusted},
        {"no list of rights at all", no_list, TAudit_Key_Decision::Untrusted},
        {"an entry of a kind that cannot be read", key(Administrators, {{true, "unknown", 0xFFFFFFFFu}}),
         TAudit_Key_Decision::Untrusted},
        {"rights that cannot be read", unreadable, TAudit_Key_Decision::Refuse},
        {"a user's write right, inherited from the writable parent",
         key(Administrators, {{true, Users, 0x2, true}}), TAudit_Key_Decision::Untrusted},
        {"a right given to CREATOR OWNER: a template for subkeys", key(Administrators, {{true, "S-1-3-0", Key_All}}),
         TAudit_Key_Decision::Keep},
        {"as Wine shows it",
         {true, {Administrators, true, {{true, Users, 0x80000000u, false, true}, {true, Administrators, Key_All}}}},
         TAudit_Key_Decision::Reset},
    };
    // Each right that lets someone else change what the key holds or who may.
    for (const auto& [right, name] : std::initializer_list<std::pair<uint32_t, const char*>>{
             {0x2, "set a value"},
             {0x4, "make a subkey"},
             {0x20, "make a link"},
             {0x10000, "delete it"},
             {0x40000, "change its rights"},
             {0x80000, "take it over"},
             {0x40000000, "generic write"},
             {0x10000000, "generic all"}})
        cases.push_back({name, key(Administrators, {{true, Other_User, right}}), TAudit_Key_Decision::Untrusted});
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int>(Decide_Audit_Key(c.Found, Running_User)), static_cast<int>(c.Decision)) << c.What;
}

} // namespace
