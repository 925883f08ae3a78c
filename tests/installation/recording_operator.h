// An operator that shows nothing: it keeps what the installation told and asked, and answers
// as it was told to. For tests and for checking what a run decides without a window.
#pragma once

#include "setup/operator/operator.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class TRecording_Operator : public TOperator {
  public:
    struct TFile_Event {
        TFile_Action Action;
        std::u16string Path;
        uint32_t Code;
        bool operator==(const TFile_Event&) const = default;
    };

    std::vector<std::u16string> Progress_Shown;
    std::vector<std::u16string> Messages;
    std::vector<std::u16string> Questions; // confirmations and files-in-use questions
    std::vector<TDirectory_Question> Directory_Questions;
    std::vector<std::u16string> Proposals; // the entry offered with each directory question
    std::vector<TFile_Event> Files;

    // Answers given in turn; when they run out, Default_Answer (and the proposal as entry). A
    // question asked more than Max_Questions times in all is unanswerable, so that a test
    // whose answers keep the installation asking ends.
    std::deque<TAnswer> Answers;
    std::deque<std::u16string> Entries;
    TAnswer Default_Answer = TAnswer::Yes;
    static constexpr size_t Max_Questions = 20;

    // Called with each progress shown: a test can change the disk at that moment of the run.
    std::function<void(const std::u16string&)> On_Progress;

    void Show_Progress(const std::u16string& Progress) override {
        Progress_Shown.push_back(Progress);
        if (On_Progress) On_Progress(Progress);
    }
    void Show_Message(const std::u16string& Text) override { Messages.push_back(Text); }
    TAnswer Ask_Confirmation(const std::u16string& Text) override {
        Questions.push_back(Text);
        return Next_Answer();
    }
    TAnswer Ask_Directory(const TDirectory_Question& Question, std::u16string& Entry) override {
        Directory_Questions.push_back(Question);
        Proposals.push_back(Entry);
        TAnswer answer = Next_Answer();
        if (answer == TAnswer::Yes && !Entries.empty()) {
            Entry = Entries.front();
            Entries.pop_front();
        }
        return answer;
    }
    TAnswer Ask_Files_In_Use(const std::u16string& Text) override {
        Questions.push_back(Text);
        return Next_Answer();
    }
    void File_Done(TFile_Action Action, const std::u16string& Path, uint32_t Code) override {
        Files.push_back({Action, Path, Code});
    }
    std::u16string Answered_By() const override { return u"test"; }
    TAnswer Ask_Unsigned_Package(const std::u16string& Text) override {
        Questions.push_back(Text);
        return Next_Answer();
    }
    void Note(std::u16string_view Label, std::u16string_view Text) override {
        Notes.push_back(std::u16string(Label) + u": " + std::u16string(Text));
    }
    // What the record alone heard, as "Label: text".
    std::vector<std::u16string> Notes;

  private:
    TAnswer Next_Answer() {
        if (++m_Asked > Max_Questions) return TAnswer::Unanswerable;
        if (Answers.empty()) return Default_Answer;
        TAnswer answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    size_t m_Asked = 0;
};
