#include "setup/transaction/journal_registration.h"

#include "setup/transaction/file_system.h"

namespace {

const std::u16string Extension = u".registration";

} // namespace

uint32_t TFile_Journal_Registration::Register(TJournal_Owner, const std::u16string& Path,
                                              const TMac_Key& Key) {
    TOpen_File file(m_Files);
    // As the registry's key: made new or not at all.
    uint32_t code = m_Files.Open_For_Writing(Path + Extension, TOpen_Mode::Create_New, file.Receiver());
    if (code != 0) return code;
    code = m_Files.Write(file.Id(), Key.data(), Key.size());
    if (code == 0) code = m_Files.Flush(file.Id());
    const uint32_t closed = file.Close();
    if (code == 0) code = closed;
    if (code != 0) m_Files.Delete(Path + Extension);
    return code;
}

std::optional<TMac_Key> TFile_Journal_Registration::Key(TJournal_Owner, const std::u16string& Path) {
    TOpen_File file(m_Files);
    if (m_Files.Open_For_Reading(Path + Extension, file.Receiver()) != 0) return std::nullopt;
    TMac_Key key{};
    size_t read = 0;
    if (m_Files.Read(file.Id(), key.data(), key.size(), read) != 0 || read != key.size()) return std::nullopt;
    return key;
}

void TFile_Journal_Registration::Unregister(TJournal_Owner, const std::u16string& Path) {
    m_Files.Delete(Path + Extension);
}

std::vector<std::u16string> TFile_Journal_Registration::Registered(TJournal_Owner,
                                                                   const std::u16string& Folder) {
    std::vector<std::u16string> paths;
    for (const TFolder_Entry& entry : m_Files.List(Folder + u"*" + Extension))
        paths.push_back(Folder + entry.Name.substr(0, entry.Name.size() - Extension.size()));
    return paths;
}
