// An installation on the in-memory file system: an application package (safety copies by rename
// and by copy, a replaced file, a new file in a new folder, old safety copies to erase), a
// server package whose first target is marked "#" (the next RQ_nnnn.Exe, two surplus versions
// to remove, a data file in the copy list), or a package that names things twice (an old file
// and a new one in a new folder each written twice, a file copied twice, a file on both lists),
// whose later lines, written ahead, must follow what the earlier ones will have made. Runs the
// installation and the start's recovery as the installer does, and ends them where a test says.
#pragma once

#include "setup/transaction/journal_registration.h"
#include "setup/transaction/sequence_store.h"
#include "setup/transaction/transaction.h"
#include "tests/transaction/memory_file_system.h"

#include <map>
#include <string>
#include <utility>

enum class TPackage_Kind { Application, Server, Repeated };

// The rollback guard's store beside the disk in memory: a folder's key is its path upper-cased
// while it exists on the disk.
class TMemory_Sequence_Store : public TSequence_Store {
  public:
    explicit TMemory_Sequence_Store(TMemory_File_System& Disk) : m_Disk(Disk) {}
    // (key id, folder key) -> sequence
    std::map<std::pair<std::u16string, std::u16string>, uint64_t> Stored;

    std::u16string Folder_Key(const std::u16string& Directory) override;
    uint32_t Raise(const std::u16string& Key_Id, const std::u16string& Folder_Key,
                   uint64_t Sequence) override;

  private:
    TMemory_File_System& m_Disk;
};

class TInstallation_Fixture {
  public:
    explicit TInstallation_Fixture(TPackage_Kind Kind);
    ~TInstallation_Fixture();
    TInstallation_Fixture(const TInstallation_Fixture&) = delete;
    TInstallation_Fixture& operator=(const TInstallation_Fixture&) = delete;

    // The old installation on the disk (and the journal's folder), nothing else.
    void Lay_Out_Old();
    // One installing run in a new process with these cuts; false when the process was ended.
    // Installed tells the run's result.
    bool Install(std::vector<TCut> Cuts = {}, bool* Installed = nullptr);
    // The next start's recovery in a new process; false when the process was ended.
    bool Recover(std::vector<TCut> Cuts = {});
    bool Journal_Exists() const;

    // A new process's transaction over the disk, the registrations beside its journals and the
    // store: what the installer makes at each start.
    TTransaction New_Transaction();

    TMemory_File_System Disk;
    TFile_Journal_Registration Registration{Disk};
    TMemory_Sequence_Store Sequences{Disk};
    static const std::u16string Journal_Folder;
    // The package's key id and sequence, and what the store holds once it is installed.
    static const std::u16string Key_Id;
    static constexpr uint64_t Sequence = 42;
    decltype(TMemory_Sequence_Store::Stored) Stored_When_Installed() const;
    // The files an undisturbed run writes: the new files and the safety copies made by copying.
    unsigned Files_Written() const;

  private:
    void Set_Package();
    TRun_Sequence m_Run_Sequence;
    TPackage_Kind m_Kind;
};
