#include "setup/trust/installed_sequences.h"

#include "setup/places/exact_file.h"
#include "setup/places/own_folder.h"
#include "setup/transaction/transaction.h"
#include "winui/unique_handle.h"
#include "winui/wide_text.h"

#include <windows.h>

namespace {

constexpr const wchar_t* Store_Key = L"SOFTWARE\\Parvel\\Setup\\Installed sequences";

std::u16string Key_Path(std::string_view Key_Id) {
    std::u16string path(reinterpret_cast<const char16_t*>(Store_Key));
    path += u'\\';
    for (char c : Key_Id)
        path += static_cast<char16_t>(static_cast<unsigned char>(c));
    return path;
}

// An elevated run's store is the machine's; an unelevated run's is the user's own hive, which a
// standard user can write (and the machine's not), beside its journal (setup_places.h).
HKEY Store_Root() {
    if (Journal_Owner() != TJournal_Owner::Machine) return HKEY_CURRENT_USER;
    // Made with its rights, or set right with what others could have stored in it dropped.
    Own_Key(TOwn_Key_Name::Sequences);
    return HKEY_LOCAL_MACHINE;
}

// Windows compares paths without regard to case: C:\RQ5\ and c:\rq5\ are one directory.
std::u16string Folder_Key_Case(std::u16string Text) {
    if (!Text.empty())
        CharUpperBuffW(reinterpret_cast<wchar_t*>(Text.data()), static_cast<DWORD>(Text.size()));
    return Text;
}

bool Read_Sequence(HKEY Key, const std::u16string& Name, uint64_t& Sequence) {
    DWORD type = 0, size = sizeof Sequence;
    return RegQueryValueExW(Key, winui::Wide(Name), nullptr, &type, reinterpret_cast<BYTE*>(&Sequence),
                            &size) == ERROR_SUCCESS &&
           type == REG_QWORD && size == sizeof Sequence;
}

// Every sequence stored under Key: a value per folder.
std::vector<TStored_Sequence> Stored_Sequences(HKEY Key) {
    std::vector<TStored_Sequence> stored;
    std::vector<wchar_t> name(32768); // a value name's longest
    for (DWORD index = 0;; ++index) {
        DWORD name_length = static_cast<DWORD>(name.size());
        uint64_t sequence = 0;
        DWORD type = 0, size = sizeof sequence;
        LONG code = RegEnumValueW(Key, index, name.data(), &name_length, nullptr, &type,
                                  reinterpret_cast<BYTE*>(&sequence), &size);
        if (code == ERROR_NO_MORE_ITEMS) break;
        if (code != ERROR_SUCCESS || type != REG_QWORD || size != sizeof sequence) continue;
        stored.push_back(
            {std::u16string(reinterpret_cast<const char16_t*>(name.data()), name_length), sequence});
    }
    return stored;
}

uint32_t Raise(HKEY Key, const std::u16string& Name, uint64_t Sequence) {
    uint64_t stored = 0;
    if (Read_Sequence(Key, Name, stored) && stored >= Sequence) return 0;
    return static_cast<uint32_t>(RegSetValueExW(Key, winui::Wide(Name), 0, REG_QWORD,
                                                reinterpret_cast<const BYTE*>(&Sequence), sizeof Sequence));
}

// An earlier version's name as its spelling alone makes it a key: ".\", "..\", trailing dots
// and case taken out as the system does it for any path (GetFullPathNameW opens nothing), never
// through what the name leads to on the disk.
std::u16string Spelled_Key(const std::u16string& Name) {
    if (Name.empty()) return {};
    std::vector<wchar_t> full(32768);
    const DWORD length =
        GetFullPathNameW(winui::Wide(Name), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size()) return {};
    std::u16string key(reinterpret_cast<const char16_t*>(full.data()), length);
    if (key.back() != u'\\') key += u'\\';
    return Folder_Key_Case(key);
}

} // namespace

std::u16string Sequence_Folder_Key(const std::u16string& Directory) {
    uint32_t error = 0;
    std::u16string key = Folder_Final_Path(Directory, error);
    if (key.empty()) return {};
    if (key.back() != u'\\') key += u'\\';
    return Folder_Key_Case(key);
}

TSequence_Lookup Installed_Sequences(std::span<const std::string> Key_Ids,
                                     const std::vector<std::u16string>& Directories) {
    std::vector<std::u16string> keys;
    for (const std::u16string& directory : Directories) {
        std::u16string key = Sequence_Folder_Key(directory);
        if (!key.empty()) keys.push_back(key);
    }
    TSequence_Lookup highest;
    if (keys.empty()) return highest;
    for (const std::string& key_id : Key_Ids) {
        HKEY opened = nullptr;
        // Writing too, so that entries met under an old spelling move to their key; a store that
        // can only be read still answers.
        if (RegOpenKeyExW(Store_Root(), winui::Wide(Key_Path(key_id)), 0,
                          KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_32KEY, &opened) != ERROR_SUCCESS &&
            RegOpenKeyExW(Store_Root(), winui::Wide(Key_Path(key_id)), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY,
                          &opened) != ERROR_SUCCESS)
            continue;
        winui::Registry_Key key(opened);
        TSequence_Lookup lookup = Look_Up_Sequences(keys, Stored_Sequences(key.Get()), Spelled_Key);
        for (const TSequence_Lookup::TRewrite& rewrite : lookup.Rewrites)
            if (Raise(key.Get(), Stored_Name(rewrite.Folder_Key), rewrite.Sequence) == 0)
                RegDeleteValueW(key.Get(), winui::Wide(rewrite.Name));
        if (lookup.Highest > highest.Highest) {
            highest.Highest = lookup.Highest;
            highest.Folder = lookup.Folder;
        }
        highest.Rewrites.insert(highest.Rewrites.end(), lookup.Rewrites.begin(), lookup.Rewrites.end());
    }
    return highest;
}

uint64_t Installed_Sequence(std::string_view Key_Id, const std::u16string& Directory) {
    const std::string key_id(Key_Id);
    return Installed_Sequences({&key_id, 1}, {Directory}).Highest;
}

namespace {

// The registry as the transaction's store: each folder's sequence stored with the commit.
class TRegistry_Sequence_Store final : public TSequence_Store {
  public:
    std::u16string Folder_Key(const std::u16string& Directory) override {
        return Sequence_Folder_Key(Directory);
    }
    uint32_t Raise(const std::u16string& Key_Id, const std::u16string& Folder_Key,
                   uint64_t Sequence) override {
        std::string key_id;
        for (char16_t c : Key_Id) {
            // A key id is hex: anything else is no key this installer knows.
            if (c > 0x7F) return ERROR_INVALID_NAME;
            key_id += static_cast<char>(c);
        }
        return Store_Folder_Sequence(key_id, Folder_Key, Sequence);
    }
};

} // namespace

TSequence_Store& Platform_Sequence_Store() {
    static TRegistry_Sequence_Store store;
    return store;
}

uint32_t Store_Folder_Sequence(std::string_view Key_Id, const std::u16string& Folder_Key, uint64_t Sequence) {
    HKEY created = nullptr;
    LONG code =
        RegCreateKeyExW(Store_Root(), winui::Wide(Key_Path(Key_Id)), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &created, nullptr);
    if (code != ERROR_SUCCESS) return static_cast<uint32_t>(code);
    winui::Registry_Key key(created);
    return Raise(key.Get(), Stored_Name(Folder_Key), Sequence);
}

uint32_t Store_Installed_Sequence(std::string_view Key_Id, const std::u16string& Directory,
                                  uint64_t Sequence) {
    const std::u16string folder = Sequence_Folder_Key(Directory);
    if (folder.empty()) return ERROR_PATH_NOT_FOUND;
    return Store_Folder_Sequence(Key_Id, folder, Sequence);
}
