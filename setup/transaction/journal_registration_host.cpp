#include "setup/transaction/journal_registration.h"

#include "setup/transaction/file_system.h"

namespace {

// The host's stand-in for the registry: a file beside the journal on the file system the tests
// give, so that a test's cuts and failures reach the registration as they reach the journal.
const std::u16string Extension = u".registration";

} // namespace

uint32_t Register_Journal(TJournal_Owner, const std::u16string& Path, const TMac_Key& Key) {
    TOpen_File file;
    // As the registry's key: made new or not at all.
    uint32_t code = File_System().Open_For_Writing(Path + Extension, TOpen_Mode::Create_New, file.Receiver());
    if (code != 0) return code;
    code = File_System().Write(file.Id(), Key.data(), Key.size());
    if (code == 0) code = File_System().Flush(file.Id());
    const uint32_t closed = file.Close();
    if (code == 0) code = closed;
    if (code != 0) File_System().Delete(Path + Extension);
    return code;
}

std::optional<TMac_Key> Registered_Journal_Key(TJournal_Owner, const std::u16string& Path) {
    TOpen_File file;
    if (File_System().Open_For_Reading(Path + Extension, file.Receiver()) != 0) return std::nullopt;
    TMac_Key key{};
    size_t read = 0;
    if (File_System().Read(file.Id(), key.data(), key.size(), read) != 0 || read != key.size())
        return std::nullopt;
    return key;
}

bool Registration_Doubtful(TJournal_Owner, const std::u16string&) {
    return false;
}

void Unregister_Journal(TJournal_Owner, const std::u16string& Path) {
    File_System().Delete(Path + Extension);
}

std::vector<std::u16string> Registered_Journals(TJournal_Owner, const std::u16string& Folder) {
    std::vector<std::u16string> paths;
    for (const TFolder_Entry& entry : File_System().List(Folder + u"*" + Extension))
        paths.push_back(Folder + entry.Name.substr(0, entry.Name.size() - Extension.size()));
    return paths;
}
