// The rollback guard meets a folder's entry whatever spelling stored it: one case a row, the
// folders a package writes into (as keys), the store, and where each stored name leads now.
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
    std::map<std::u16string, std::u16string> Leads_To; // stored name -> its folder's key now
    uint64_t Highest;
    std::u16string Holder;
    std::vector<std::u16string> Rewritten; // old names moved to their key
};

const std::u16string Srv = u"C:\\X\\SRV\\";
const std::u16string Log = u"C:\\X\\LOG\\";

const Case Cases[] = {
    {"nothing stored", {Srv}, {}, {}, 0, {}, {}},
    {"the folder's own key", {Srv}, {{Srv, 500}}, {}, 500, Srv, {}},
    {"a typed spelling of the folder counts and moves",
     {Srv},
     {{u"C:\\X\\SRV\\.\\", 500}},
     {{u"C:\\X\\SRV\\.\\", Srv}},
     500,
     Srv,
     {u"C:\\X\\SRV\\.\\"}},
    {"a subst letter and a junction of the same folder",
     {Srv},
     {{u"S:\\", 300}, {u"C:\\JUNCTION\\", 600}},
     {{u"S:\\", Srv}, {u"C:\\JUNCTION\\", Srv}},
     600,
     Srv,
     {u"S:\\", u"C:\\JUNCTION\\"}},
    {"another folder does not count",
     {Srv},
     {{Log, 900}, {u"C:\\X\\OTHER\\", 800}},
     {{Log, Log}, {u"C:\\X\\OTHER\\", u"C:\\X\\OTHER\\"}},
     0,
     {},
     {}},
    {"a stored folder that is gone does not count", {Srv}, {{u"C:\\GONE\\", 900}}, {}, 0, {}, {}},
    {"every folder written into is compared", {Srv, Log}, {{Srv, 400}, {Log, 700}}, {}, 700, Log, {}},
    {"the highest of the key and an old spelling",
     {Srv},
     {{Srv, 400}, {u"C:\\X\\SRV.\\", 450}},
     {{u"C:\\X\\SRV.\\", Srv}},
     450,
     Srv,
     {u"C:\\X\\SRV.\\"}},
};

TEST(Sequence_Folders, EverySpellingOfAFolderMeetsOneEntry) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.Name);
        TSequence_Lookup lookup = Look_Up_Sequences(c.Folders, c.Stored, [&](const std::u16string& Name) {
            auto found = c.Leads_To.find(Name);
            return found == c.Leads_To.end() ? std::u16string() : found->second;
        });
        EXPECT_EQ(lookup.Highest, c.Highest);
        EXPECT_EQ(lookup.Folder, c.Holder);
        std::vector<std::u16string> rewritten;
        for (const TSequence_Lookup::TRewrite& rewrite : lookup.Rewrites) {
            rewritten.push_back(rewrite.Name);
            EXPECT_EQ(rewrite.Folder_Key, c.Leads_To.at(rewrite.Name));
        }
        EXPECT_EQ(rewritten, c.Rewritten);
    }
}

} // namespace
