// Everything the installation tells or asks the operator, as one interface: the window, the
// unattended run and the tests each answer it in their own way. The installation decides what
// is asked with which text; the front end decides how it is shown and who answers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What an answer was; which answers a question can get is said at the question.
enum class TAnswer {
    Yes,         // "Yes"; for the directory question: the entry was confirmed
    No,          // "No"
    Cancel,      // the operator cancelled the question
    Unanswerable // nobody can answer it here (an unattended run without the switch it needs)
};

// What happened to a file in the installation, for the record. Restored: a change undone (the
// old contents back, a new file removed).
enum class TFile_Action { Saved_By_Rename, Saved_By_Copy, Written, Erased, Restored };

// The target-directory question: the input dialog's caption, prompt and field length.
struct TDirectory_Question {
    std::u16string Caption;
    std::u16string Prompt;
    int Field_Length = 0;
};

class TOperator {
  public:
    virtual ~TOperator() = default;

    // The whole progress text so far, kept in view for about a second.
    virtual void Show_Progress(const std::u16string& Progress) = 0;
    virtual void Show_Message(const std::u16string& Text) = 0;
    // A yes/no question: Yes or No (or Unanswerable).
    virtual TAnswer Ask_Confirmation(const std::u16string& Text) = 0;
    // Entry holds the package's proposal on the way in and the answer on the way out (Yes):
    // Yes, Cancel or Unanswerable.
    virtual TAnswer Ask_Directory(const TDirectory_Question& Question, std::u16string& Entry) = 0;
    // Files that another program holds or that cannot be written: Yes checks again, No stops
    // (or Unanswerable).
    virtual TAnswer Ask_Files_In_Use(const std::u16string& Text) = 0;
    // A file was saved, written or erased; Code is the system's code, 0 on success.
    virtual void File_Done(TFile_Action Action, const std::u16string& Path, uint32_t Code) = 0;
    // Who gave the last answer, for the record: "operator", or the switch that answered.
    virtual std::u16string Answered_By() const = 0;
    // Whether to install a package without a signature file: Yes or No. Nobody answers it but
    // the operator in the window (no switch may), so every other front end keeps this refusal.
    virtual TAnswer Ask_Unsigned_Package(const std::u16string&) { return TAnswer::Unanswerable; }
    // A fact for the record alone (the package's digest, the signature's state); nothing shown.
    virtual void Note(std::u16string_view, std::u16string_view) {}
};
