// For tests of single steps of a run (a write, a safety copy) outside Run_Installation: the
// journal lies in a folder of the test's own, and a transaction is open while the test runs.
#pragma once

#include "setup/transaction/transaction.h"
#include "setup/trust/installed_sequences.h"
#include "tests/installation/temp_folder.h"

// A transaction of the installer's own parts (the system's files, the registry's journal list and
// sequence store) whose journal lies in Folder.
inline TTransaction Real_Transaction(const std::u16string& Folder) {
    return TTransaction(Platform_File_System(), Platform_Journal_Registration(), Platform_Sequence_Store(),
                        Folder);
}

class TTest_Transaction {
  public:
    TTest_Transaction() {
        m_Transaction.Remove_Stale_Journal_Registrations(); // as every start does
        m_Began = m_Transaction.Begin(u"TEST", u"", u"") == 0;
    }
    ~TTest_Transaction() { Finish(); }
    TTest_Transaction(const TTest_Transaction&) = delete;
    TTest_Transaction& operator=(const TTest_Transaction&) = delete;

    bool Began() const { return m_Began; }
    const Temp_Folder& Journal() const { return m_Journal; }
    TTransaction& Transaction() { return m_Transaction; }
    // Commits and removes what was kept aside, as a run that succeeded does.
    void Finish() {
        if (!m_Transaction.Open()) return;
        m_Transaction.Commit();
        m_Transaction.Finish();
    }

  private:
    Temp_Folder m_Journal;
    TTransaction m_Transaction = Real_Transaction(m_Journal.Path());
    bool m_Began = false;
};
