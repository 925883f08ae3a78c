/*
 * Keeps journal registrations in the registry, one subkey per journal, with the MAC key and the
 * path as its values. Register_Journal makes the subkey; lookups and removal find it again through
 * Name_Of, so all must derive the name alike. Upper-casing cannot be turned back, so
 * Registered_Journals reads the path from its value, not from the name. Handles live within one
 * call, and the class at the end puts the functions behind TJournal_Registration.
 */
#include "setup/transaction/journal_registration.h"

#include "setup/places/own_folder.h"

#include "winui/unique_handle.h"
#include "winui/wide_text.h"

#include <windows.h>


namespace {

using winui::Registry_Key;
using winui::Wide;

constexpr const wchar_t* List_Key = L"SOFTWARE\\Parvel\\Setup\\Journals";

HKEY Root(TJournal_Owner Owner) {
    return Owner == TJournal_Owner::Machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// A registration's name: the path upper-cased (Windows compares paths so), "\" as "*", which no
// path holds and a key name may.
std::u16string Name_Of(const std::u16string& Path) {
    std::u16string name = Path;
    if (!name.empty())
        CharUpperBuffW(reinterpret_cast<wchar_t*>(name.data()), static_cast<DWORD>(name.size()));
    // A backslash would split the name into nested subkeys; this way the path is one level:
    // C:\Data\Run.journal gives C:*DATA*RUN.JOURNAL.
    for (char16_t& c : name)
        if (c == u'\\') c = u'*';
    return name;
}

// An invalid key stands for any failure, a missing list included; callers then report no
// registration or an empty list.
Registry_Key Open_List(TJournal_Owner Owner, REGSAM Access) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(Root(Owner), List_Key, 0, Access | KEY_WOW64_32KEY, &opened) != ERROR_SUCCESS)
        return Registry_Key();
    return Registry_Key(opened);
}

uint32_t Register_Journal(TJournal_Owner Owner, const std::u16string& Path, const TMac_Key& Key) {
    // The machine's list made with its rights, or set right, before anything goes in; the
    // registrations below inherit them.
    if (Owner == TJournal_Owner::Machine) Own_Key(TOwn_Key_Name::Journals);
    HKEY created = nullptr;
    LONG code = RegCreateKeyExW(Root(Owner), List_Key, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS | KEY_WOW64_32KEY, nullptr, &created,
                                nullptr);
    Registry_Key list(code == ERROR_SUCCESS ? created : nullptr);
    if (code != ERROR_SUCCESS) return static_cast<uint32_t>(code);
    HKEY entry_key = nullptr;
    DWORD disposition = 0;
    // Creating and opening are one call, and the disposition tells which happened: of two runs
    // registering the same path, only one sees REG_CREATED_NEW_KEY and goes on to write.
    code = RegCreateKeyExW(list.Get(), Wide(Name_Of(Path)), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &entry_key, &disposition);
    if (code != ERROR_SUCCESS) return static_cast<uint32_t>(code);
    Registry_Key entry(entry_key);
    // A registration that is there already belongs to a journal that waits (or is stale, which
    // the start removes): never this run's to replace.
    if (disposition != REG_CREATED_NEW_KEY) return ERROR_ALREADY_EXISTS;
    // The size is in bytes and counts the closing zero: a path of 20 characters is stored as 42
    // bytes.
    code = RegSetValueExW(entry.Get(), L"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(Path.c_str()),
                          static_cast<DWORD>((Path.size() + 1) * sizeof(char16_t)));
    if (code == ERROR_SUCCESS)
        code = RegSetValueExW(entry.Get(), L"Key", 0, REG_BINARY, Key.data(), static_cast<DWORD>(Key.size()));
    // Begin_Transaction creates the journal file after this returns, so the key is flushed first;
    // a journal that outlived a power cut without its key could not be verified.
    if (code == ERROR_SUCCESS) code = RegFlushKey(entry.Get());
    if (code != ERROR_SUCCESS) {
        // A deleted key lives on until its last handle is closed, so this one goes first. A
        // half-made registration left behind would answer ERROR_ALREADY_EXISTS to the next try.
        entry.Reset();
        RegDeleteKeyW(list.Get(), Wide(Name_Of(Path)));
    }
    return static_cast<uint32_t>(code);
}

// The machine's registration of Path, its list checked first (Own_Key); none for a user's.
Registry_Key Machine_Registration(TJournal_Owner Owner, const std::u16string& Path) {
    if (Owner != TJournal_Owner::Machine) return Registry_Key();
    Own_Key(TOwn_Key_Name::Journals);
    Registry_Key list = Open_List(Owner, KEY_ENUMERATE_SUB_KEYS);
    HKEY opened = nullptr;
    if (!list.Valid() ||
        RegOpenKeyExW(list.Get(), Wide(Name_Of(Path)), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &opened) != ERROR_SUCCESS)
        return Registry_Key();
    return Registry_Key(opened);
}

bool Registration_Doubtful(TJournal_Owner Owner, const std::u16string& Path) {
    Registry_Key entry = Machine_Registration(Owner, Path);
    return entry.Valid() && Key_Marked_Doubtful(entry.Get());
}

std::optional<TMac_Key> Registered_Journal_Key(TJournal_Owner Owner, const std::u16string& Path) {
    Registry_Key list = Open_List(Owner, KEY_ENUMERATE_SUB_KEYS);
    if (!list.Valid()) return std::nullopt;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(list.Get(), Wide(Name_Of(Path)), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &opened) !=
        ERROR_SUCCESS)
        return std::nullopt;
    Registry_Key entry(opened);
    TMac_Key key{};
    DWORD type = 0, size = static_cast<DWORD>(key.size());
    // size goes in as the room in key and comes back as the bytes stored. A longer value fails
    // with ERROR_MORE_DATA, a shorter one on the size check, so a partly filled key is never
    // returned.
    if (RegQueryValueExW(entry.Get(), L"Key", nullptr, &type, key.data(), &size) != ERROR_SUCCESS ||
        type != REG_BINARY || size != key.size())
        return std::nullopt;
    return key;
}

void Unregister_Journal(TJournal_Owner Owner, const std::u16string& Path) {
    Registry_Key list = Open_List(Owner, KEY_ENUMERATE_SUB_KEYS | DELETE);
    if (!list.Valid()) return;
    const std::u16string name = Name_Of(Path);
    HKEY opened = nullptr;
    if (RegOpenKeyExW(list.Get(), Wide(name), 0, KEY_SET_VALUE | KEY_WOW64_32KEY, &opened) == ERROR_SUCCESS) {
        Registry_Key entry(opened);
        // The values go before the subkey: should deleting the subkey fail, what stays holds no
        // MAC key and is not listed.
        RegDeleteValueW(entry.Get(), L"Key");
        RegDeleteValueW(entry.Get(), L"Path");
    }
    RegDeleteKeyW(list.Get(), Wide(name));
}

// Folder is ignored: the owner's whole list comes back. The paths are gathered before the caller
// acts on them, because unregistering during the enumeration would shift the indexes and skip
// entries.
std::vector<std::u16string> Registered_Journals(TJournal_Owner Owner, const std::u16string&) {
    std::vector<std::u16string> paths;
    Registry_Key list = Open_List(Owner, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE);
    if (!list.Valid()) return paths;
    for (DWORD index = 0;; ++index) {
        wchar_t name[512];
        DWORD length = 512;
        if (RegEnumKeyExW(list.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        wchar_t path[1024] = {};
        // One character less than the zeroed buffer holds, so the text ends in a zero even when
        // the stored value has none.
        DWORD size = sizeof path - sizeof(wchar_t), type = 0;
        HKEY opened = nullptr;
        if (RegOpenKeyExW(list.Get(), name, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &opened) != ERROR_SUCCESS)
            continue;
        Registry_Key entry(opened);
        if (RegQueryValueExW(entry.Get(), L"Path", nullptr, &type, reinterpret_cast<BYTE*>(path), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ)
            paths.emplace_back(reinterpret_cast<const char16_t*>(path));
    }
    return paths;
}

class TRegistry_Journal_Registration : public TJournal_Registration {
  public:
    uint32_t Register(TJournal_Owner Owner, const std::u16string& Path, const TMac_Key& Key) override {
        return Register_Journal(Owner, Path, Key);
    }
    std::optional<TMac_Key> Key(TJournal_Owner Owner, const std::u16string& Path) override {
        return Registered_Journal_Key(Owner, Path);
    }
    bool Doubtful(TJournal_Owner Owner, const std::u16string& Path) override {
        return Registration_Doubtful(Owner, Path);
    }
    std::u16string Set_Aside_As(TJournal_Owner Owner, const std::u16string& Path) override {
        Registry_Key entry = Machine_Registration(Owner, Path);
        return entry.Valid() ? Registration_Set_Aside_As(entry.Get()) : std::u16string();
    }
    void Unregister(TJournal_Owner Owner, const std::u16string& Path) override {
        Unregister_Journal(Owner, Path);
    }
    std::vector<std::u16string> Registered(TJournal_Owner Owner, const std::u16string& Folder) override {
        return Registered_Journals(Owner, Folder);
    }
};

} // namespace

TJournal_Registration& Platform_Journal_Registration() {
    // Made on the first call and kept until the process ends, so the reference stays valid; the
    // object holds no state.
    static TRegistry_Journal_Registration registration;
    return registration;
}
