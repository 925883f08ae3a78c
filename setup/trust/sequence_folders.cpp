#include "setup/trust/sequence_folders.h"

#include <algorithm>

TSequence_Lookup Look_Up_Sequences(const std::vector<std::u16string>& Folder_Keys,
                                   const std::vector<TStored_Sequence>& Stored,
                                   const std::function<std::u16string(const std::u16string&)>& Key_Of) {
    TSequence_Lookup lookup;
    auto is_folder = [&](const std::u16string& Key) {
        return !Key.empty() && std::find(Folder_Keys.begin(), Folder_Keys.end(), Key) != Folder_Keys.end();
    };
    for (const TStored_Sequence& entry : Stored) {
        std::u16string key = entry.Name;
        if (!is_folder(key)) {
            // Another spelling, or another folder: what the name points to now decides.
            key = Key_Of(entry.Name);
            if (!is_folder(key)) continue;
            lookup.Rewrites.push_back({entry.Name, key, entry.Sequence});
        }
        if (entry.Sequence > lookup.Highest) {
            lookup.Highest = entry.Sequence;
            lookup.Folder = key;
        }
    }
    return lookup;
}
