// Which stored sequences of the rollback guard belong to the folders a package writes into. The
// store names each folder by its key (its final path upper-cased, ending with "\", taken when the
// sequence is stored) behind a mark that no path holds, so that every spelling of one folder meets
// one entry and a stored name is never resolved again: what a name leads to now (a folder made
// again as a link to another) never moves an entry. Entries of earlier versions, stored without
// the mark (a final path, or the spelling that was typed), are carried over once under the key
// their spelling alone gives, never through the file system.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TStored_Sequence {
    std::u16string Name; // the value's name in the store: a marked folder key, or an earlier name
    uint64_t Sequence = 0;
};

// The value's name under which a folder key is stored.
std::u16string Stored_Name(const std::u16string& Folder_Key);

struct TSequence_Lookup {
    uint64_t Highest = 0;  // the highest sequence stored for any of the folders; 0 for none
    std::u16string Folder; // the key of the folder that holds it
    // Earlier versions' entries: to be kept under Stored_Name(Folder_Key) (Name is the old name).
    struct TRewrite {
        std::u16string Name;
        std::u16string Folder_Key;
        uint64_t Sequence = 0;
    };
    std::vector<TRewrite> Rewrites;
};

// Looks up Folder_Keys (the final paths of the folders a package writes into) among Stored. A
// marked entry counts for a folder when its key is the folder's. An unmarked one (an earlier
// version's) is carried over to Spelled_Key of its name (the key its spelling alone gives, without
// opening anything; empty when it gives none, and the entry is left as it is) and counts as that.
TSequence_Lookup Look_Up_Sequences(const std::vector<std::u16string>& Folder_Keys,
                                   const std::vector<TStored_Sequence>& Stored,
                                   const std::function<std::u16string(const std::u16string&)>& Spelled_Key);
