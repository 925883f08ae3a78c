// The operator of an unattended run: nothing is shown and nobody waits; the questions are
// answered from the command line, or not at all.
#pragma once

#include "setup/field/command_line.h"
#include "setup/operator/operator.h"

class TUnattended_Operator : public TOperator {
  public:
    explicit TUnattended_Operator(const TCommand_Line& Line) : m_Line(Line) {}

    void Show_Progress(const std::u16string&) override {}
    void Show_Message(const std::u16string&) override {}
    // "Go on ?" after failed safety copies: /ONSAFETYERROR, else STOP.
    TAnswer Ask_Confirmation(const std::u16string& Text) override;
    // /DIR answers the first question; a question asked again (the answer was refused) or one
    // without /DIR cannot be answered.
    TAnswer Ask_Directory(const TDirectory_Question& Question, std::u16string& Entry) override;
    // Nobody is there to close the programs.
    TAnswer Ask_Files_In_Use(const std::u16string& Text) override;
    void File_Done(TFile_Action, const std::u16string&, uint32_t) override {}
    std::u16string Answered_By() const override { return m_Answered_By; }

  private:
    const TCommand_Line& m_Line;
    bool m_Directory_Used = false;
    std::u16string m_Answered_By;
};
