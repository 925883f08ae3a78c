// Which stored sequences of the rollback guard belong to the folders a package writes into. The
// store names each folder by its key (its final path upper-cased, ending with "\"), so that every
// spelling of one folder meets one entry; entries stored by earlier versions under the spelling
// that was typed still count, through the key of the folder they name, and move to that key.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TStored_Sequence {
    std::u16string Name; // the value's name in the store: a folder key, or a typed spelling
    uint64_t Sequence = 0;
};

struct TSequence_Lookup {
    uint64_t Highest = 0;  // the highest sequence stored for any of the folders; 0 for none
    std::u16string Folder; // the key of the folder that holds it
    // Entries met under another spelling: to be kept under Folder_Key (Name is the old spelling).
    struct TRewrite {
        std::u16string Name;
        std::u16string Folder_Key;
        uint64_t Sequence = 0;
    };
    std::vector<TRewrite> Rewrites;
};

// Looks up Folder_Keys among Stored. An entry counts for a folder when its name is the folder's
// key, or when Key_Of (the key of the folder a stored name points to now; empty when there is
// none) gives that key; the latter is to be rewritten.
TSequence_Lookup Look_Up_Sequences(const std::vector<std::u16string>& Folder_Keys,
                                   const std::vector<TStored_Sequence>& Stored,
                                   const std::function<std::u16string(const std::u16string&)>& Key_Of);
