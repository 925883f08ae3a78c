// Where the rollback guard keeps its sequences, as one small interface for the transaction, which
// stores a run's sequence with its commit: the registry in the installer (installed_sequences.h),
// one in memory for tests that end the "process" anywhere.
#pragma once

#include <cstdint>
#include <string>

class TSequence_Store {
  public:
    virtual ~TSequence_Store() = default;
    // The key of Directory's folder (its final path upper-cased, ending with "\"); empty when
    // it cannot be opened.
    virtual std::u16string Folder_Key(const std::u16string& Directory) = 0;
    // Raises the sequence stored for Key_Id and the folder Folder_Key to Sequence (a higher one
    // stays). The system's code, 0 on success.
    virtual uint32_t Raise(const std::u16string& Key_Id, const std::u16string& Folder_Key,
                           uint64_t Sequence) = 0;
};
