// The rollback guard's memory: per signing key and folder, the highest sequence installed on
// this computer; the guard compares a package with the highest of every trusted key, since one
// rising sequence serves all of a maker's keys (per key, so that a key dropped from the build no
// longer counts). Kept under HKLM\SOFTWARE\Parvel\Setup in the 32-bit view, which the 32-bit and
// the 64-bit builds share; an unelevated run keeps its own under HKCU's (it cannot write HKLM, and
// only the user's own runs go by it). A folder is known by what it is, not by its spelling: its key is its
// final path upper-cased (see sequence_folders.h), and a folder that does not exist has no entry.
#pragma once

#include "setup/trust/sequence_folders.h"
#include "setup/transaction/sequence_store.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The folder's key: its final path upper-cased, ending with "\"; empty when it cannot be opened.
std::u16string Sequence_Folder_Key(const std::u16string& Directory);

// The highest sequence stored under any of Key_Ids for any of Directories (those that exist).
// Entries stored under another spelling of one of them count, and are moved to its key. Nothing
// found, also when the store cannot be read (it then counts as empty): Highest 0.
TSequence_Lookup Installed_Sequences(std::span<const std::string> Key_Ids,
                                     const std::vector<std::u16string>& Directories);

// The highest of one key for one directory.
uint64_t Installed_Sequence(std::string_view Key_Id, const std::u16string& Directory);

// Raises the sequence stored under the folder key Folder_Key (as Sequence_Folder_Key gives it) to
// Sequence (a lower one stays). The system's code; 0 on success. The transaction's store
// (Platform_Sequence_Store) does this for each folder of a commit.
uint32_t Store_Folder_Sequence(std::string_view Key_Id, const std::u16string& Folder_Key, uint64_t Sequence);

// This store as the transaction's, which the installer gives the transaction of each run.
TSequence_Store& Platform_Sequence_Store();

// Raises the stored sequence of Directory's folder to Sequence (a lower one stays). The system's
// code; 0 on success.
uint32_t Store_Installed_Sequence(std::string_view Key_Id, const std::u16string& Directory,
                                  uint64_t Sequence);
