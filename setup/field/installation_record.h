// The installation record: one block of UTF-8 lines (CR LF) per run, appended to a file, that
// says what the run was asked, showed, decided and did. Formatting is portable; where the lines
// go is the caller's business (a record that cannot be written changes nothing).
#pragma once

#include "setup/operator/operator.h"

#include <functional>
#include <string>
#include <string_view>

class TInstallation_Record {
  public:
    // Write receives every finished piece of the record as UTF-8 bytes.
    explicit TInstallation_Record(std::function<void(std::string_view)> Write) : m_Write(std::move(Write)) {}

    // "Label: text"; further lines of a text that has several stand under its first.
    void Line(std::u16string_view Label, std::u16string_view Text);
    // The block's first line.
    void Start(std::u16string_view Time, std::u16string_view Version);
    // The memo's text as shown: each new complete line once, the last partial one at Flush.
    void Progress(const std::u16string& Progress_Text);
    void Flush_Progress();
    void File_Done(TFile_Action Action, const std::u16string& Path, uint32_t Code);
    // The block's last lines and its end.
    void Finish(std::u16string_view Result, int Exit_Code);

  private:
    std::function<void(std::string_view)> m_Write;
    std::u16string m_Progress;
    size_t m_Recorded = 0; // how much of m_Progress is recorded (always at a line's start)
};

// A front end's operator with everything it is told and asked, and every answer with who gave
// it, written to the record as well.
class TRecorded_Operator : public TOperator {
  public:
    TRecorded_Operator(TOperator& Front_End, TInstallation_Record& Record)
        : m_Front_End(Front_End), m_Record(Record) {}

    void Show_Progress(const std::u16string& Progress) override;
    void Show_Message(const std::u16string& Text) override;
    TAnswer Ask_Confirmation(const std::u16string& Text) override;
    TAnswer Ask_Directory(const TDirectory_Question& Question, std::u16string& Entry) override;
    TAnswer Ask_Files_In_Use(const std::u16string& Text) override;
    void File_Done(TFile_Action Action, const std::u16string& Path, uint32_t Code) override;
    std::u16string Answered_By() const override { return m_Front_End.Answered_By(); }
    TAnswer Ask_Unsigned_Package(const std::u16string& Text) override;
    void Note(std::u16string_view Label, std::u16string_view Text) override;

  private:
    void Record_Answer(TAnswer Answer, std::u16string_view Entry = {});
    TOperator& m_Front_End;
    TInstallation_Record& m_Record;
};
