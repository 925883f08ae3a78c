// The registry's list of the journals this installer wrote, each with the run's own MAC key:
// HKLM\SOFTWARE\Parvel\Setup\Journals (the 32-bit view, which both builds share) for an elevated
// run, HKCU's for an unelevated one. Only SYSTEM and Administrators can read or write the machine's
// list, so nobody else can learn a key or register a journal of their own. A run registers its
// journal before its first line and removes the registration after its last. The host keeps the
// list in memory, for its tests.
#pragma once

#include "setup/places/setup_places.h"
#include "signature/message_authentication.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Registers Path's journal with Key only when it has no registration yet (one that is there is
// left as it is: ERROR_ALREADY_EXISTS, the host's stand-in ERROR_FILE_EXISTS). The system's
// code, 0 on success.
uint32_t Register_Journal(TJournal_Owner Owner, const std::u16string& Path, const TMac_Key& Key);

// The key Path's journal was registered with; none when it was not (or cannot be read).
std::optional<TMac_Key> Registered_Journal_Key(TJournal_Owner Owner, const std::u16string& Path);

// Path's registration lay under a list that others could write (own_folder.h, Own_Key): its key
// may be anybody's, so its journal is never acted on (the host's stand-in knows none).
bool Registration_Doubtful(TJournal_Owner Owner, const std::u16string& Path);

void Unregister_Journal(TJournal_Owner Owner, const std::u16string& Path);

// Every registered journal's path (the host's stand-in knows only those in Folder).
std::vector<std::u16string> Registered_Journals(TJournal_Owner Owner, const std::u16string& Folder);
