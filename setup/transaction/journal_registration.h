// The registry's list of the journals this installer wrote, each with the run's own MAC key:
// HKLM\SOFTWARE\Parvel\Setup\Journals (the 32-bit view, which both builds share) for an elevated
// run, HKCU's for an unelevated one. Only SYSTEM and Administrators can read or write the machine's
// list, so nobody else can learn a key or register a journal of their own. A run registers its
// journal before its first line and removes the registration after its last. A transaction is
// given its registration as it is given its file system: the host's tests give a stand-in.
#pragma once

#include "setup/places/setup_places.h"
#include "setup/transaction/file_system.h"
#include "signature/message_authentication.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TJournal_Registration {
  public:
    virtual ~TJournal_Registration() = default;
    // Registers Path's journal with Key only when it has no registration yet (one that is there
    // is left as it is: ERROR_ALREADY_EXISTS, the host's stand-in ERROR_FILE_EXISTS). The
    // system's code, 0 on success.
    virtual uint32_t Register(TJournal_Owner Owner, const std::u16string& Path, const TMac_Key& Key) = 0;
    // The key Path's journal was registered with; none when it was not (or cannot be read).
    virtual std::optional<TMac_Key> Key(TJournal_Owner Owner, const std::u16string& Path) = 0;
    // Path's registration lay under a list that others could write (own_folder.h, Own_Key): its
    // key may be anybody's, so its journal is never acted on (the host's stand-in knows none).
    virtual bool Doubtful(TJournal_Owner Owner, const std::u16string& Path) = 0;
    // Where Path's journal went when its folder was set aside with it (own_folder.h: others could
    // write there, so the journal may be theirs): the journal's path in the folder set aside, which
    // waits for a person; empty when it was not (the host's stand-in knows none).
    virtual std::u16string Set_Aside_As(TJournal_Owner Owner, const std::u16string& Path) = 0;
    virtual void Unregister(TJournal_Owner Owner, const std::u16string& Path) = 0;
    // Every registered journal's path (the host's stand-in knows only those in Folder).
    virtual std::vector<std::u16string> Registered(TJournal_Owner Owner, const std::u16string& Folder) = 0;
};

// The registry's list, in the installer only.
TJournal_Registration& Platform_Journal_Registration();

// The host's stand-in for the registry, for its tests: a file beside each journal on the file
// system the test gives, so that the test's cuts and failures reach the registration as they
// reach the journal.
class TFile_Journal_Registration : public TJournal_Registration {
  public:
    explicit TFile_Journal_Registration(TFile_System& Files) : m_Files(Files) {}
    uint32_t Register(TJournal_Owner Owner, const std::u16string& Path, const TMac_Key& Key) override;
    std::optional<TMac_Key> Key(TJournal_Owner Owner, const std::u16string& Path) override;
    bool Doubtful(TJournal_Owner, const std::u16string&) override { return false; }
    std::u16string Set_Aside_As(TJournal_Owner, const std::u16string&) override { return {}; }
    void Unregister(TJournal_Owner Owner, const std::u16string& Path) override;
    std::vector<std::u16string> Registered(TJournal_Owner Owner, const std::u16string& Folder) override;

  private:
    TFile_System& m_Files;
};
