// The operator at the window: progress in Memo1 with its painted pause, messages and questions
// in boxes near the mouse pointer, the directory question in the input dialog.
#pragma once

#include "setup/window/main_form.h"
#include "setup/operator/operator.h"

class TWindow_Operator : public TOperator {
  public:
    // Proposal: when not empty, shown in the directory question instead of the package's own.
    TWindow_Operator(TForm1& Form, std::u16string Proposal) : m_Form(Form), m_Proposal(std::move(Proposal)) {}

    void Show_Progress(const std::u16string& Progress) override;
    void Show_Message(const std::u16string& Text) override;
    TAnswer Ask_Confirmation(const std::u16string& Text) override;
    TAnswer Ask_Directory(const TDirectory_Question& Question, std::u16string& Entry) override;
    TAnswer Ask_Files_In_Use(const std::u16string& Text) override;
    TAnswer Ask_Unsigned_Package(const std::u16string& Text) override;
    void File_Done(TFile_Action, const std::u16string&, uint32_t) override {}
    std::u16string Answered_By() const override { return u"operator"; }

  private:
    TForm1& m_Form;
    std::u16string m_Proposal;
};
