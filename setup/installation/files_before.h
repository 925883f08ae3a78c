// The record's "File before" lines: each target file's SHA-256 as it was before the run ("new
// file" where there was none). A file that its safety copy reads anyway is hashed by that copy, so
// that it is read once; its line follows its copy. Every other file is hashed before the first
// change. Portable: the files are read through the transaction's file system.
#pragma once

#include "setup/operator/operator.h"
#include "setup/transaction/transaction.h"

#include <memory>
#include <string>
#include <vector>

struct TUpdate_Package;
class TSha256;

// One run's lines, the target files read through Files.
class TFiles_Before {
  public:
    explicit TFiles_Before(TFile_System& Files) : m_Files(Files) {}

    // Before the run's first change: the lines of the target files that no safety copy will
    // read, and the others owed to their copies. A copy reads a file for its line only where
    // nothing of the run can change that file before: an existing file on the copy list (update
    // mode), while every entry of the rename list is itself a target file of the package (a
    // rename of anything else might move a target file away under another spelling).
    void Note(const TUpdate_Package& Package, TOperator& Operator);

    // The lines still owed once the run ended, for a run that ended before its copies (an
    // exception): the files are read now, unchanged by the run (it made no change to them
    // before their copies, and undid what it did).
    void Note_Owed(TOperator& Operator);

  private:
    friend class TCopy_Digest;
    bool Owes(const std::u16string& Path) const;
    std::vector<std::u16string> Take_Owed(const std::u16string& Path);

    TFile_System& m_Files;
    // The target files whose lines their copies owe, each as often as the package names it.
    std::vector<std::u16string> m_Owed;
};

// One safety copy's part (Make_Safety_Copies): Hash() takes what the copy reads when the line of
// Path is owed in Before (null otherwise, and without Before); Note() gives the owed line after
// the copy: the copy's digest when the copy read the whole file, else the file read now (nothing
// of the run changed it yet).
class TCopy_Digest {
  public:
    TCopy_Digest(TFiles_Before* Before, const std::u16string& Path);
    ~TCopy_Digest();
    TSha256* Hash() { return m_Hash.get(); }
    void Note(uint32_t Copy_Code, TOperator& Operator);

  private:
    TFiles_Before* m_Before;
    std::u16string m_Path;
    std::unique_ptr<TSha256> m_Hash; // only while the line is owed
};

// "SHA-256 <digest>" of the file at Path read through the transaction's file system, "new file"
// where there is none, or why it could not be read.
std::u16string File_Digest_Text(TFile_System& Files, const std::u16string& Path);
