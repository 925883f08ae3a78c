// For tests of single steps of a run (a write, a safety copy) outside Run_Installation: the
// journal lies in a folder of the test's own, and a transaction is open while the test runs.
#pragma once

#include "setup/transaction/transaction.h"
#include "tests/installation/temp_folder.h"

class TTest_Transaction {
  public:
    TTest_Transaction() {
        Set_Journal_Folder(m_Journal.Path());
        Remove_Stale_Journal_Registrations(); // as every start does
        m_Began = Begin_Transaction(u"TEST", u"", u"") == 0;
    }
    ~TTest_Transaction() { Finish(); }
    TTest_Transaction(const TTest_Transaction&) = delete;
    TTest_Transaction& operator=(const TTest_Transaction&) = delete;

    bool Began() const { return m_Began; }
    const Temp_Folder& Journal() const { return m_Journal; }
    // Commits and removes what was kept aside, as a run that succeeded does.
    void Finish() {
        if (!Transaction_Open()) return;
        Commit_Transaction();
        Finish_Transaction();
    }

  private:
    Temp_Folder m_Journal;
    bool m_Began = false;
};
