// An installation on the in-memory file system: an application package (safety copies by rename
// and by copy, a replaced file, a new file in a new folder, old safety copies to erase) or a
// server package whose first target is marked "#" (the next RQ_nnnn.Exe, two surplus versions
// to remove, a data file in the copy list). Runs the installation and the start's recovery as the
// installer does, and ends them where a test says.
#pragma once

#include "tests/transaction/memory_file_system.h"

#include <string>

enum class TPackage_Kind { Application, Server };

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

    TMemory_File_System Disk;
    static const std::u16string Journal_Folder;

  private:
    void Set_Package();
    TPackage_Kind m_Kind;
};
