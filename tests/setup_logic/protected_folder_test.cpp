// Which rights make the installer's own folder untrustworthy: anyone but SYSTEM, Administrators,
// TrustedInstaller and the elevated run's own user owning it or able to write, append, delete,
// change its rights or take it over.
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

} // namespace
