/*
 * Finds the highest sequence stored for a set of folders in one pass over the entries, and lists
 * the unmarked ones for rewriting. Nothing is stored here; carrying out the rewrites is left to
 * the caller.
 */
#include "setup/trust/sequence_folders.h"

#include <algorithm>

namespace {

// No path holds it: a marked name is never taken for an earlier version's spelling.
constexpr char16_t Final_Path_Mark = u'*';

} // namespace

std::u16string Stored_Name(const std::u16string& Folder_Key) {
    return Final_Path_Mark + Folder_Key;
}

TSequence_Lookup Look_Up_Sequences(const std::vector<std::u16string>& Folder_Keys,
                                   const std::vector<TStored_Sequence>& Stored,
                                   const std::function<std::u16string(const std::u16string&)>& Spelled_Key) {
    TSequence_Lookup lookup;
    auto is_folder = [&](const std::u16string& Key) {
        return !Key.empty() && std::find(Folder_Keys.begin(), Folder_Keys.end(), Key) != Folder_Keys.end();
    };
    for (const TStored_Sequence& entry : Stored) {
        std::u16string key;
        if (!entry.Name.empty() && entry.Name.front() == Final_Path_Mark) {
            key = entry.Name.substr(1);
        } else {
            key = Spelled_Key(entry.Name);
            if (key.empty()) continue;
            // Listed whether or not the folder is among Folder_Keys, so one lookup carries over
            // the other folders' old entries as well.
            lookup.Rewrites.push_back({entry.Name, key, entry.Sequence});
        }
        // With equal sequences the first entry's folder stays, and a stored 0 names no folder.
        if (is_folder(key) && entry.Sequence > lookup.Highest) {
            lookup.Highest = entry.Sequence;
            lookup.Folder = key;
        }
    }
    return lookup;
}
