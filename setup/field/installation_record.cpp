/*
 * Turns the events of a run into labelled UTF-8 lines and hands them to m_Write.
 * TRecorded_Operator stands between the installation and the front end: it records each message or
 * question before passing it on, and an answer once it is back. Progress comes as one growing
 * text, of which complete lines are written at once and the unfinished rest waits in m_Progress.
 * Messages, questions and notes flush that rest first, which keeps the record in the order of
 * events.
 */
#include "setup/field/installation_record.h"

#include "setup/installation/installation_plan_names.h"
#include "tools/texts/number_text.h"
#include "tools/texts/utf8_text.h"

#include <vector>

namespace {

constexpr std::u16string_view Line_Break = u"\r\n";

std::u16string_view Action_Label(TFile_Action Action) {
    switch (Action) {
    case TFile_Action::Saved_By_Rename:
        return u"Renamed";
    case TFile_Action::Saved_By_Copy:
        return u"Copied";
    case TFile_Action::Written:
        return u"Written";
    case TFile_Action::Erased:
        return u"Erased";
    case TFile_Action::Restored:
        return u"Restored";
    }
    // Reached only by a value outside the enumeration; the line is still written, under a neutral
    // label.
    return u"File";
}

std::u16string_view Answer_Text(TAnswer Answer) {
    switch (Answer) {
    case TAnswer::Yes:
        return u"Yes";
    case TAnswer::No:
        return u"No";
    case TAnswer::Cancel:
        return u"Cancel";
    case TAnswer::Unanswerable:
        return u"none";
    }
    return u"?";
}

// The lines of a text: CR LF, a lone CR and a lone LF each end one (a path or a message from
// the system may break its lines with LF alone).
std::vector<std::u16string_view> Record_Lines(std::u16string_view Text) {
    // The pieces are views into Text and must not outlive it. "a\r\nb\nc" gives a, b and c.
    std::vector<std::u16string_view> lines;
    size_t start = 0;
    for (size_t at = 0; at < Text.size(); ++at) {
        if (Text[at] != u'\r' && Text[at] != u'\n') continue;
        lines.push_back(Text.substr(start, at - start));
        // Steps over the LF of a CR LF pair, which would otherwise count as a second, empty line.
        if (Text[at] == u'\r' && at + 1 < Text.size() && Text[at + 1] == u'\n') ++at;
        start = at + 1;
    }
    // Added even when empty: an empty text still yields one line, so its label is recorded, and a
    // text ending in a break yields an empty last line.
    lines.push_back(Text.substr(start));
    return lines;
}

} // namespace

void TInstallation_Record::Line(std::u16string_view Label, std::u16string_view Text) {
    std::u16string out(Label);
    out += u": ";
    // As wide as the label with its colon and blank: "Result: " indents further lines by 8.
    const std::u16string indent(out.size(), u' ');
    bool first = true;
    for (std::u16string_view piece : Record_Lines(Text)) {
        if (!first) out += indent;
        first = false;
        out += piece;
        out += Line_Break;
    }
    // One call for the whole entry, so its lines reach the writer together.
    m_Write(Utf16_To_Utf8(out));
}

// Time is the first parameter but Version is printed first; both have the same type, so swapped
// arguments would compile.
void TInstallation_Record::Start(std::u16string_view Time, std::u16string_view Version) {
    m_Write(Utf16_To_Utf8(u"==== Parvel Setup " + std::u16string(Version) + u", " + std::u16string(Time) +
                          u" ====\r\n"));
}

void TInstallation_Record::Progress(const std::u16string& Progress_Text) {
    // The progress text grows; a text that does not continue the last one starts anew.
    if (Progress_Text.compare(0, m_Progress.size(), m_Progress) != 0) {
        // Must run before m_Progress is replaced, or the old text's unfinished line would be lost.
        Flush_Progress();
        m_Recorded = 0;
    }
    m_Progress = Progress_Text;
    // Writes each line completed since the last call. "A\r\nB" records A and leaves m_Recorded at
    // 3; "A\r\nBC\r\n" then records BC and moves it to 7.
    for (;;) {
        size_t end = m_Progress.find(Line_Break, m_Recorded);
        if (end == std::u16string::npos) break;
        Line(u"Progress", std::u16string_view(m_Progress).substr(m_Recorded, end - m_Recorded));
        m_Recorded = end + Line_Break.size();
    }
}

void TInstallation_Record::Flush_Progress() {
    if (m_Recorded < m_Progress.size()) Line(u"Progress", std::u16string_view(m_Progress).substr(m_Recorded));
    // Moving to the end makes a second flush write nothing.
    m_Recorded = m_Progress.size();
}

// Does not flush: a progress line still being built stays pending and is recorded after this one.
void TInstallation_Record::File_Done(TFile_Action Action, const std::u16string& Path, uint32_t Code) {
    Line(Action_Label(Action),
         Path + (Code == 0 ? u"  -  OK" : u"  -  failed, system error " + Decimal_Text(Code)));
}

void TInstallation_Record::Finish(std::u16string_view Result, int Exit_Code) {
    Flush_Progress();
    Line(u"Result", Result);
    // The cast shows a negative code in its unsigned form: -1 is recorded as 4294967295.
    Line(u"Exit code", Decimal_Text(static_cast<uint32_t>(Exit_Code)));
    // The blank line parts this block from the next; TRecord_File::Put_End_Block removes it from
    // the audit trail's copy.
    m_Write("\r\n");
}

void TRecorded_Operator::Show_Progress(const std::u16string& Progress) {
    m_Record.Progress(Progress);
    m_Front_End.Show_Progress(Progress);
}

void TRecorded_Operator::Show_Message(const std::u16string& Text) {
    m_Record.Flush_Progress();
    m_Record.Line(u"Message", Text);
    m_Front_End.Show_Message(Text);
}

// Gives, for example, Yes "D:\App" followed by the answerer in brackets; an empty Entry leaves out
// the quotes.
void TRecorded_Operator::Record_Answer(TAnswer Answer, std::u16string_view Entry) {
    std::u16string text(Answer_Text(Answer));
    if (!Entry.empty()) text += u" \"" + std::u16string(Entry) + u"\"";
    m_Record.Line(u"Answer", text + u" (" + m_Front_End.Answered_By() + u")");
}

TAnswer TRecorded_Operator::Ask_Confirmation(const std::u16string& Text) {
    m_Record.Flush_Progress();
    m_Record.Line(u"Question", Text);
    TAnswer answer = m_Front_End.Ask_Confirmation(Text);
    Record_Answer(answer);
    return answer;
}

TAnswer TRecorded_Operator::Ask_Directory(const TDirectory_Question& Question, std::u16string& Entry) {
    m_Record.Flush_Progress();
    // Entry still holds the proposal here; the front end may overwrite it in the call below, so it
    // is recorded first.
    m_Record.Line(u"Question", Question.Caption + u": " + Question.Prompt + u" \"" + Entry + u"\"");
    TAnswer answer = m_Front_End.Ask_Directory(Question, Entry);
    // The entry is recorded only with Yes, since with another answer it was not chosen.
    Record_Answer(answer, answer == TAnswer::Yes ? std::u16string_view(Entry) : std::u16string_view());
    return answer;
}

TAnswer TRecorded_Operator::Ask_Files_In_Use(const std::u16string& Text) {
    m_Record.Flush_Progress();
    m_Record.Line(u"Question", Text);
    TAnswer answer = m_Front_End.Ask_Files_In_Use(Text);
    Record_Answer(answer);
    return answer;
}

// Bypasses Record_Answer, which would name the front end's answerer even for an answer nobody
// gave.
TAnswer TRecorded_Operator::Ask_Unsigned_Package(const std::u16string& Text) {
    m_Record.Flush_Progress();
    m_Record.Line(u"Question", Text);
    TAnswer answer = m_Front_End.Ask_Unsigned_Package(Text);
    // Only the window's operator answers; anywhere else the question stays unanswered.
    m_Record.Line(u"Answer",
                  std::u16string(Answer_Text(answer)) + u" (" +
                      (answer == TAnswer::Unanswerable ? std::u16string(u"nobody: no switch answers it")
                                                       : m_Front_End.Answered_By()) +
                      u")");
    return answer;
}

void TRecorded_Operator::Note(std::u16string_view Label, std::u16string_view Text) {
    m_Record.Flush_Progress();
    m_Record.Line(Label, Text);
    m_Front_End.Note(Label, Text);
}

void TRecorded_Operator::File_Done(TFile_Action Action, const std::u16string& Path, uint32_t Code) {
    m_Record.File_Done(Action, Path, Code);
    m_Front_End.File_Done(Action, Path, Code);
}
