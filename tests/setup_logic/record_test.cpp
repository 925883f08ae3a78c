// The installation record and the unattended operator, with the recording operator as the
// front end: what is written, in which words, and who answered.
#include "setup/field/installation_record.h"
#include "tests/installation/recording_operator.h"
#include "setup/unattended/unattended_operator.h"

#include <gtest/gtest.h>

namespace {

// Drives the recorded operator as an installation would and compares the written text character
// for character. Calls go to Operator, which passes them to Front_End and writes them, with the
// front end's answers, through Record into Written. Members are built in declaration order, so
// Written exists before the record's sink can append to it, and Front_End and Record exist before
// Operator receives them. The later tests need no fixture: one feeds single texts to a record, the
// other puts questions to an unattended operator whose command line may or may not hold the
// answer.
struct Record_Test : ::testing::Test {
    std::string Written;
    TInstallation_Record Record{[this](std::string_view Bytes) { Written += Bytes; }};
    TRecording_Operator Front_End;
    TRecorded_Operator Operator{Front_End, Record};
};

TEST_F(Record_Test, WritesEachProgressLineOnceAndEveryMessageQuestionAndFile) {
    Record.Start(u"2026-12-16 05:10:00", u"2.1");
    // The last line has no line break yet, so it is held back; the next call completes it to " 1.
    // Creating safety copies", and that is what gets written.
    Operator.Show_Progress(u" -- Installation in progress --\r\n\r\n 1. Creating");
    Operator.Show_Progress(u" -- Installation in progress --\r\n\r\n 1. Creating safety copies\r\n\r\n");
    // The last argument decides the wording: 32 is written as "failed, system error 32", 0 further
    // down as "OK".
    Operator.File_Done(TFile_Action::Saved_By_Copy, u"C:\\PRG\\DATA.Ini", 32);
    Front_End.Default_Answer = TAnswer::No;
    EXPECT_EQ(Operator.Ask_Confirmation(u"Errors occured !\r\n Go on ?"), TAnswer::No);
    // Repeats the previous text and adds an empty line and a file name without a line break. The
    // name waits until the message below, so it lands after the Erased entry.
    Operator.Show_Progress(
        u" -- Installation in progress --\r\n\r\n 1. Creating safety copies\r\n\r\n\r\nC:\\RQ_0007.Exe");
    Operator.File_Done(TFile_Action::Erased, u"C:\\RQ_0007.Exe", 0);
    Operator.Show_Message(u"Installation not successful !!!\r\nPlease clear reason");
    Record.Finish(u"the installation failed", 3);

    EXPECT_EQ(Written, "==== Parvel Setup 2.1, 2026-12-16 05:10:00 ====\r\n"
                       "Progress:  -- Installation in progress --\r\n"
                       "Progress: \r\n"
                       "Progress:  1. Creating safety copies\r\n"
                       "Progress: \r\n"
                       "Copied: C:\\PRG\\DATA.Ini  -  failed, system error 32\r\n"
                       "Question: Errors occured !\r\n"
                       "           Go on ?\r\n"
                       "Answer: No (test)\r\n"
                       "Progress: \r\n"
                       "Erased: C:\\RQ_0007.Exe  -  OK\r\n"
                       "Progress: C:\\RQ_0007.Exe\r\n"
                       "Message: Installation not successful !!!\r\n"
                       "         Please clear reason\r\n"
                       "Result: the installation failed\r\n"
                       "Exit code: 3\r\n"
                       "\r\n");
    // The front end saw everything the record saw.
    EXPECT_EQ(Front_End.Progress_Shown.size(), 3u);
    EXPECT_EQ(Front_End.Messages.size(), 1u);
    EXPECT_EQ(Front_End.Files.size(), 2u);
}

TEST_F(Record_Test, TextsBeyondAsciiAreUtf8AndADirectoryAnswerNamesItsEntry) {
    Front_End.Entries = {u"D:\\Me\u00df"};
    // The path passed in is quoted in the Question line as the proposal; the answer then replaces
    // it.
    std::u16string entry = u"D:\\RQ5\\";
    EXPECT_EQ(
        Operator.Ask_Directory({u"RQ5-Server-Verzeichnis", u"Vollst\u00e4ndige Pfadangabe:", 60}, entry),
        TAnswer::Yes);
    EXPECT_EQ(entry, u"D:\\Me\u00df");
    EXPECT_EQ(Written, "Question: RQ5-Server-Verzeichnis: Vollst\xC3\xA4ndige Pfadangabe: \"D:\\RQ5\\\"\r\n"
                       "Answer: Yes \"D:\\Me\xC3\x9F\" (test)\r\n");
}

TEST(Installation_Record, EveryLineBreakOfATextStaysALineBreak) {
    struct Case {
        std::u16string Text;
        std::string Written;
    };
    // CR LF, a lone LF and a lone CR count as one break apiece, so LF followed by CR LF makes two
    // and leaves an empty middle line. Continuation lines are indented by the width of "M: ",
    // three blanks, even when the text ends in a break.
    const Case cases[] = {
        {u"one", "M: one\r\n"},
        {u"C:\\A\nB.Exe", "M: C:\\A\r\n   B.Exe\r\n"},
        {u"a\r\nb", "M: a\r\n   b\r\n"},
        {u"a\rb", "M: a\r\n   b\r\n"},
        {u"a\n\nb", "M: a\r\n   \r\n   b\r\n"},
        {u"a\n\r\nb", "M: a\r\n   \r\n   b\r\n"},
        {u"a\r\n", "M: a\r\n   \r\n"},
    };
    for (const Case& c : cases) {
        std::string written;
        TInstallation_Record record([&](std::string_view Bytes) { written += Bytes; });
        record.Line(u"M", c.Text);
        EXPECT_EQ(written, c.Written) << c.Written;
    }
}

TEST(Unattended_Operator, AnswersFromTheCommandLineOrNotAtAll) {
    TCommand_Line line;
    TUnattended_Operator unattended(line);
    std::u16string entry = u"D:\\RQ5\\";
    EXPECT_EQ(unattended.Ask_Directory({}, entry), TAnswer::Unanswerable);
    // Answered_By speaks for the question asked last, so it is read before the next one is put.
    EXPECT_EQ(unattended.Answered_By(), u"unattended, no /DIR");
    EXPECT_EQ(unattended.Ask_Confirmation(u"Go on ?"), TAnswer::No);
    EXPECT_EQ(unattended.Answered_By(), u"default of /ONSAFETYERROR: STOP");
    EXPECT_EQ(unattended.Ask_Files_In_Use(u"in use"), TAnswer::Unanswerable);

    line.Directory_Given = true;
    // The blanks around the path must be gone from the entry handed back.
    line.Directory = u"  E:\\Server  ";
    line.Safety_Error_Given = true;
    line.On_Safety_Error = TAnswer::Yes;
    TUnattended_Operator answering(line);
    EXPECT_EQ(answering.Ask_Directory({}, entry), TAnswer::Yes);
    EXPECT_EQ(entry, u"E:\\Server");
    EXPECT_EQ(answering.Answered_By(), u"switch /DIR");
    // Asked again: the answer was refused, and no other is there.
    EXPECT_EQ(answering.Ask_Directory({}, entry), TAnswer::Unanswerable);
    EXPECT_EQ(answering.Ask_Confirmation(u"Go on ?"), TAnswer::Yes);
    EXPECT_EQ(answering.Answered_By(), u"switch /ONSAFETYERROR");
}

} // namespace
