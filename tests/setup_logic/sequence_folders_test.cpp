// The rollback guard's lookup: one case a row, the folders a package writes into (as keys, their
// final paths now), the store, and the key each earlier version's name gives by its spelling
// alone. A stored name is never resolved through the file system: a name that leads elsewhere now
// (a folder removed and made again as a link or a junction to another) keeps what it stored for
// itself. That Windows opens the target folder through its links to take its key is shown by the
// installation suite (under Wine a link opens as its target); that a junction's name is not
// followed when it was stored only real Windows can show, where the junction is a folder of its own.
#include "setup/trust/sequence_folders.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* Name;
    std::vector<std::u16string> Folders;
    std::vector<TStored_Sequence> Stored;
    std::map<std::u16string, std::u16string> Spelled; // an earlier name -> its key (missing: none)
    uint64_t Highest;
    std::u16string Holder;
    std::vector<std::u16string> Carried; // earlier names carried over to their spelled key
};

const std::u16string Srv = u"C:\\X\\SRV\\";
const std::u16string Log = u"C:\\X\\LOG\\";
const std::u16string Old = u"C:\\OLD\\"; // stored once, removed, made again as a link to Srv

const Case Cases[] = {
    {"nothing stored", {Srv}, {}, {}, 0, {}, {}},
    {"the folder's own key", {Srv}, {{Stored_Name(Srv), 500}}, {}, 500, Srv, {}},
    {"an earlier version's final path counts and is carried over", {Srv}, {{Srv, 500}}, {{Srv, Srv}}, 500, Srv,
     {Srv}},
    {"an earlier version's typed spelling counts by its spelling and is carried over",
     {Srv},
     {{u"c:\\x\\srv\\.\\", 500}},
     {{u"c:\\x\\srv\\.\\", Srv}},
     500,
     Srv,
     {u"c:\\x\\srv\\.\\"}},
    {"a key stored for a folder that is now a link to the target does not count",
     {Srv},
     {{Stored_Name(Old), 900}},
     {},
     0,
     {},
     {}},
    {"an earlier version's name that is now a link keeps its own key",
     {Srv},
     {{Old, 900}},
     {{Old, Old}},
     0,
     {},
     {Old}},
    {"another folder does not count", {Srv}, {{Stored_Name(Log), 900}}, {}, 0, {}, {}},
    {"an earlier name that gives no key stays and does not count", {Srv}, {{u"garbage", 900}}, {}, 0, {}, {}},
    {"every folder written into is compared",
     {Srv, Log},
     {{Stored_Name(Srv), 400}, {Stored_Name(Log), 700}},
     {},
     700,
     Log,
     {}},
    {"the highest of the key and an earlier spelling",
     {Srv},
     {{Stored_Name(Srv), 400}, {u"C:\\X\\SRV.\\", 450}},
     {{u"C:\\X\\SRV.\\", Srv}},
     450,
     Srv,
     {u"C:\\X\\SRV.\\"}},
};

TEST(Sequence_Folders, AFolderMeetsItsStoredKeyAndNoStoredNameIsResolvedAgain) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::u16string> asked;
        TSequence_Lookup lookup = Look_Up_Sequences(c.Folders, c.Stored, [&](const std::u16string& Name) {
            asked.push_back(Name);
            auto found = c.Spelled.find(Name);
            return found == c.Spelled.end() ? std::u16string() : found->second;
        });
        EXPECT_EQ(lookup.Highest, c.Highest);
        EXPECT_EQ(lookup.Folder, c.Holder);
        std::vector<std::u16string> carried;
        for (const TSequence_Lookup::TRewrite& rewrite : lookup.Rewrites) {
            carried.push_back(rewrite.Name);
            EXPECT_EQ(rewrite.Folder_Key, c.Spelled.at(rewrite.Name));
        }
        EXPECT_EQ(carried, c.Carried);
        // Only earlier versions' names are spelled out, and never one that is marked.
        for (const std::u16string& name : asked)
            EXPECT_NE(name.front(), Stored_Name(u"").front()) << "a marked name was looked at again";
    }
}

} // namespace
