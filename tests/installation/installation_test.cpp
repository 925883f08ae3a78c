// One installation from "Start Installation" on, with the recording operator: which questions
// are asked with which texts, and what the answers do on disk.
#include "package/update_package.h"
#include "setup/installation/installation.h"
#include "setup/installation/installation_plan_names.h"
#include "setup/installation/installation_run.h"
#include "tests/installation/recording_operator.h"
#include "setup/transaction/transaction.h"
#include "tests/installation/test_transaction.h"
#include "setup/installation/target_directory.h"
#include "tests/installation/held_file.h"
#include "tests/installation/temp_folder.h"
#include "tools/texts/language_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Runs whole installations on real files. A test fills the global package, scripts the operator's
// answers, calls Install() and then compares what the operator was told with what lies on disk.
// The journal has a folder of its own, so listings of the target folder show nothing of it.
class Installation : public ::testing::Test {
  protected:
    void SetUp() override {
        Package_Buffer.Allocate();
        // The package is global: without this, the lists and further targets of an earlier test
        // would be installed again.
        Update_Package = TUpdate_Package{};
        Target_Prompt = false;
        Current_Language = u'E';
        // As every start does: a registration left by an earlier run of this folder goes.
        Real_Transaction(journal.Path()).Remove_Stale_Journal_Registrations();
    }
    // One file NEW.Exe (or First_Target), one block of "new".
    void Package(const std::u16string& First_Target) {
        // Targets and block lengths are numbered from 1, while the buffer's first byte is at
        // offset 0. Tests with more files call this first and then raise File_Count, since it is
        // set back to 1 here.
        Update_Package.File_Count = 1;
        Update_Package.Target_Files[1] = First_Target;
        std::memcpy(Package_Buffer.Data(), "new", 3);
        Update_Package.Block_Length[1] = 3;
    }
    void Hold(const std::u16string& Path, DWORD Sharing = 0) {
        // Kept in the order of the calls, so a test can let go of the file it held first by
        // erasing the first element.
        Held.emplace_back(Path, Sharing);
        ASSERT_TRUE(Held.back().Held());
    }
    // One installation with a transaction of its own, as each run of the installer has; the
    // package vouched for by no signature.
    TInstall_Outcome Install(TOperator& Operator) {
        TTransaction transaction = Real_Transaction(journal.Path());
        return Install_Package(transaction, TPackage_Trust{}, Operator);
    }
    Temp_Folder folder;
    Temp_Folder journal;
    TRecording_Operator Operator;
    // Declared last and so destroyed first: the handles are closed before the destructors of the
    // two folders run.
    std::vector<THeld_File> Held;
};

const std::u16string Success = u"Installation successful !";

TEST_F(Installation, ServerDirectoryIsAskedAgainAfterARejectedEntryAndOldVersionsGo) {
    CreateDirectoryW(Wide(folder / u"Server"), nullptr);
    // Three numbered versions are there, so the new one becomes 0010. Only the oldest, 0007, is
    // erased; 0008 and 0009 stay.
    for (const char16_t* name : {u"RQ_0007.Exe", u"RQ_0008.Exe", u"RQ_0009.Exe"})
        Write_File(folder / u"Server\\" + name, "old");
    CreateDirectoryW(Wide(folder / u"Other"), nullptr);
    // The leading "#" marks a target whose folder is asked for; the path after it gives the
    // proposal.
    Package(u"#D:\\RQ5\\Server\\RQ.Exe");
    // The first entry is an existing folder but not the server's, so it is rejected and the
    // question comes again. The second names a file inside the server folder, and its folder is
    // taken.
    Operator.Entries = {folder / u"Other", folder / u"Server\\RQ_0008.Exe"};

    EXPECT_EQ(Install(Operator), TInstall_Outcome::Installed);

    ASSERT_EQ(Operator.Directory_Questions.size(), 2u);
    EXPECT_EQ(Operator.Directory_Questions[0].Caption, u"RQ5-Server-Verzeichnis");
    EXPECT_EQ(Operator.Directory_Questions[0].Prompt,
              u"Vollst\u00e4ndige Pfadangabe zum RQ5-Server-Verzeichnis:");
    EXPECT_EQ(Operator.Directory_Questions[0].Field_Length, 60);
    // The package's proposal again, not the rejected entry.
    EXPECT_EQ(Operator.Proposals, (std::vector<std::u16string>{u"D:\\RQ5\\Server\\", u"D:\\RQ5\\Server\\"}));
    EXPECT_EQ(Operator.Messages,
              (std::vector<std::u16string>{u"Pfad zur RQ5-Server-Verzeichnis nicht korrekt !", Success}));
    const std::u16string server = folder / u"Server\\";
    EXPECT_EQ(Read_File(server + u"RQ_0010.Exe"), "new");
    EXPECT_FALSE(Exists(server + u"RQ_0007.Exe"));
    // The order matters: the new version is written before the old one is erased, so a failed
    // write would not cost an old version.
    EXPECT_EQ(Operator.Files, (std::vector<TRecording_Operator::TFile_Event>{
                                  {TFile_Action::Written, server + u"RQ_0010.Exe", 0},
                                  {TFile_Action::Erased, server + u"RQ_0007.Exe", 0},
                              }));
    // The clean-up's report follows the progress, shown once more.
    EXPECT_NE(Operator.Progress_Shown.back().find(u"\r\n" + server + u"RQ_0007.Exe"), std::u16string::npos);
}

TEST_F(Installation, ACancelledOrUnanswerableDirectoryQuestionChangesNothing) {
    struct Case {
        TAnswer Answer;
        TInstall_Outcome Outcome;
        std::vector<std::u16string> Messages;
    };
    // Both end the run at the directory question, but only a cancel gets a message; a question
    // that cannot be answered is told by the outcome alone.
    for (const Case& c : {Case{TAnswer::Cancel, TInstall_Outcome::Cancelled, {u"OK - Abbruch"}},
                          Case{TAnswer::Unanswerable, TInstall_Outcome::Unanswerable, {}}}) {
        Operator = TRecording_Operator{};
        // No entries are scripted here, so this answer is what the directory question gets.
        Operator.Default_Answer = c.Answer;
        Package(u"#C:\\DORNE4\\DORNE.Exe");
        EXPECT_EQ(Install(Operator), c.Outcome);
        ASSERT_EQ(Operator.Directory_Questions.size(), 1u);
        EXPECT_EQ(Operator.Directory_Questions[0].Caption, u"Dorne4-Verzeichnis");
        EXPECT_EQ(Operator.Directory_Questions[0].Field_Length, 30);
        EXPECT_EQ(Operator.Messages, c.Messages);
        EXPECT_TRUE(Operator.Progress_Shown.empty());
        // The target keeps its "#" and the proposed path, so another run with the same package
        // would ask again.
        EXPECT_EQ(Update_Package.Target_Files[1], u"#C:\\DORNE4\\DORNE.Exe");
    }
}

TEST_F(Installation, FilesInUseAreFoundBeforeAnythingChanges) {
    Write_File(folder / u"PROG.Exe", "old prog");
    Write_File(folder / u"DATA.Ini", "data");
    Write_File(folder / u"RENAMED.Exe", "old renamed");
    Write_File(folder / u"LOCKED.Exe", "old locked");
    Write_File(folder / u"AGAIN.Exe", "old again");
    // The name of a copy made today, which is the one the installer would want for its own copy of
    // AGAIN.Exe.
    const std::u16string again_copy = Safety_Copy_Name(folder / u"AGAIN.Exe");
    Write_File(again_copy, "first of the day");
    Package(folder / u"PROG.Exe");
    Update_Package.File_Count = 3;
    Update_Package.Target_Files[2] = folder / u"RENAMED.Exe";
    Update_Package.Target_Files[3] = folder / u"AGAIN.Exe";
    // Empty blocks will do for the second and third target, as both cases end before any file is
    // written.
    Update_Package.Block_Length[2] = 0;
    Update_Package.Block_Length[3] = 0;
    Update_Package.Copy_List = folder / u"DATA.Ini";
    Update_Package.Rename_List = folder / u"RENAMED.Exe^" + folder / u"LOCKED.Exe^" + folder / u"AGAIN.Exe";
    Hold(folder / u"PROG.Exe");
    Hold(folder / u"DATA.Ini");
    // A running program's exe is renamed aside, as the rename list intends: not in the way.
    Hold(folder / u"RENAMED.Exe", Running_Program_Sharing);
    // Held without delete sharing, a file cannot be renamed either.
    Hold(folder / u"LOCKED.Exe");
    // Today's safety copy exists, so the running exe would have to be replaced in place.
    Hold(folder / u"AGAIN.Exe", Running_Program_Sharing);

    struct Case {
        // Taken from the front, one for each question about files in use.
        std::deque<TAnswer> Answers;
        TInstall_Outcome Outcome;
        size_t Questions;
    };
    // No ends the run at the first question. Yes has the files checked again; they are still held,
    // so a second question comes, and leaving that one unanswerable gives Files_In_Use instead of
    // Cancelled.
    for (const Case& c : {Case{{TAnswer::No}, TInstall_Outcome::Cancelled, 1},
                          Case{{TAnswer::Yes, TAnswer::Unanswerable}, TInstall_Outcome::Files_In_Use, 2}}) {
        Operator = TRecording_Operator{};
        Operator.Answers = c.Answers;
        EXPECT_EQ(Install(Operator), c.Outcome);
        ASSERT_EQ(Operator.Questions.size(), c.Questions);
        const std::u16string& question = Operator.Questions[0];
        // A search backwards from position 0 can match only at the start, so this tests that the
        // question begins with the sentence.
        EXPECT_EQ(question.rfind(u"These files are in use or cannot be written:\r\n", 0), 0u)
            << Narrow(question);
        EXPECT_NE(question.find(folder / u"PROG.Exe  -  in use by another program"), std::u16string::npos);
        EXPECT_NE(question.find(folder / u"DATA.Ini  -  in use by another program"), std::u16string::npos);
        EXPECT_NE(question.find(folder / u"LOCKED.Exe  -  in use by another program"), std::u16string::npos);
        EXPECT_NE(question.find(folder / u"AGAIN.Exe  -  in use by another program"), std::u16string::npos);
        // The exe that is merely running must not be listed, or the user would be asked to close a
        // program that can be renamed aside.
        EXPECT_EQ(question.find(u"RENAMED"), std::u16string::npos);
        EXPECT_TRUE(Operator.Progress_Shown.empty());
        EXPECT_TRUE(Operator.Messages.empty());
        // The same six files as before the run: no safety copy was added and no new file begun.
        EXPECT_EQ(Names_In(folder.Path()),
                  (std::vector<std::u16string>{u"AGAIN.Exe", again_copy.substr(folder.Path().size()),
                                               u"DATA.Ini", u"LOCKED.Exe", u"PROG.Exe", u"RENAMED.Exe"}));
    }

    Current_Language = u'D';
    SetFileAttributesW(Wide(folder / u"DATA.Ini"), FILE_ATTRIBUTE_NORMAL);
    // PROG.Exe was held first, so this lets it go. Only the read-only attribute set below then
    // stands in the way, and the reason in the question changes from "in use" to denied access.
    Held.erase(Held.begin());
    SetFileAttributesW(Wide(folder / u"PROG.Exe"), FILE_ATTRIBUTE_READONLY);
    Operator = TRecording_Operator{};
    // With No as the standing answer the run ends after one question, although other files are
    // still held.
    Operator.Default_Answer = TAnswer::No;
    Install(Operator);
    ASSERT_EQ(Operator.Questions.size(), 1u);
    EXPECT_NE(Operator.Questions[0].find(folder /
                                         u"PROG.Exe  -  kann nicht geschrieben werden (Zugriff verweigert)"),
              std::u16string::npos)
        << Narrow(Operator.Questions[0]);
    EXPECT_NE(Operator.Questions[0].find(u"Diese Programme schlie\u00dfen und erneut pr\u00fcfen ?"),
              std::u16string::npos);
}

TEST_F(Installation, EveryFileSavedWrittenAndErasedIsTold) {
    Write_File(folder / u"PROG.Exe", "old prog");
    Write_File(folder / u"DATA.Ini", "data");
    // All three are older than a week. The installation adds a copy of today before it cleans up,
    // so the two newest are today's and that of 10 days, and both 30 and 20 go.
    for (int days : {10, 20, 30})
        Write_File(Safety_Copy_Name(folder / u"DATA.Ini", Days_Ago(days)), "copy");
    Package(folder / u"PROG.Exe");
    Update_Package.Rename_List = folder / u"PROG.Exe";
    // A listed file that does not exist is passed over: it gives no event and no message, and the
    // installation still succeeds.
    Update_Package.Copy_List = folder / u"DATA.Ini^" + folder / u"MISSING.Ini";

    EXPECT_EQ(Install(Operator), TInstall_Outcome::Installed);

    // The events in the order of the work: old files are saved first, then the new one is written
    // under the name the rename left free, and old copies are erased last, oldest first.
    EXPECT_EQ(Operator.Files,
              (std::vector<TRecording_Operator::TFile_Event>{
                  {TFile_Action::Saved_By_Rename, folder / u"PROG.Exe", 0},
                  {TFile_Action::Saved_By_Copy, folder / u"DATA.Ini", 0},
                  {TFile_Action::Written, folder / u"PROG.Exe", 0},
                  {TFile_Action::Erased, Safety_Copy_Name(folder / u"DATA.Ini", Days_Ago(30)), 0},
                  {TFile_Action::Erased, Safety_Copy_Name(folder / u"DATA.Ini", Days_Ago(20)), 0},
              }));
    EXPECT_EQ(Operator.Messages, std::vector<std::u16string>{Success});
}

TEST(Exit_Code_Of, EachOutcomeHasItsCode) {
    // Zero stands for a finished installation alone; each other outcome has a code of its own, so
    // a caller can tell a cancel from a failure.
    EXPECT_EQ(Exit_Code_Of(TInstall_Outcome::Installed), 0);
    EXPECT_EQ(Exit_Code_Of(TInstall_Outcome::Failed), 3);
    EXPECT_EQ(Exit_Code_Of(TInstall_Outcome::Cancelled), 2);
    EXPECT_EQ(Exit_Code_Of(TInstall_Outcome::Unanswerable), 4);
    EXPECT_EQ(Exit_Code_Of(TInstall_Outcome::Files_In_Use), 5);
}

} // namespace
