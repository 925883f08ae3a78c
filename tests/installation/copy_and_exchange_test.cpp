// Writing unpacked files over their targets, checked copies, and the erasing of old copies.
#include "package/update_package.h"
#include "setup/installation/copy_and_exchange.h"
#include "setup/transaction/transaction.h"
#include "setup/installation/installation_plan_names.h"
#include "tests/installation/recording_operator.h"
#include "tests/installation/test_transaction.h"
#include "tests/installation/held_file.h"
#include "tests/installation/temp_folder.h"
#include "tools/texts/language_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

class Exchange : public ::testing::Test {
  protected:
    void SetUp() override {
        Operator = TRecording_Operator{};
        Package_Buffer.Allocate();
        // A global that some tests switch to German, so it is set back before each test.
        Current_Language = u'E';
    }
    Temp_Folder folder;
    TRecording_Operator Operator;
    TTest_Transaction transaction;
};

void Put_Into_Buffer(int32_t Position, const std::string& Bytes) {
    // Positions in the package count from 1: position 1001 is the byte at offset 1000.
    std::memcpy(Package_Buffer.Data() + Position - 1, Bytes.data(), Bytes.size());
}

TEST_F(Exchange, WritesEachBlockFromItsPositionAndMakesTheDirectory) {
    std::string first(1000, 'a'), second(500, 'b');
    Put_Into_Buffer(1, first);
    Put_Into_Buffer(1001, second);
    // Only ONE.Exe exists beforehand, so the first write replaces a file and the second has to
    // make two folder levels for a new one.
    Write_File(folder / u"ONE.Exe", "the old program, longer than nothing");

    EXPECT_TRUE(Write_Block_File(transaction.Transaction(), folder / u"ONE.Exe", 1, 1000, Operator));
    EXPECT_TRUE(
        Write_Block_File(transaction.Transaction(), folder / u"NEW\\DEEP\\TWO.Dll", 1001, 500, Operator));

    EXPECT_EQ(Read_File(folder / u"ONE.Exe"), first);
    EXPECT_EQ(Read_File(folder / u"NEW\\DEEP\\TWO.Dll"), second);
    EXPECT_TRUE(Operator.Messages.empty());
    // The listing below comes after Finish(), so whatever the transaction left beside the targets
    // would show in it.
    transaction.Finish();
    // Nothing but the targets remains: the new files took the old ones' places.
    EXPECT_EQ(Names_In(folder.Path()), (std::vector<std::u16string>{u"NEW", u"ONE.Exe"}));
}

TEST_F(Exchange, AnUnwritableTargetKeepsTheOldFileAndLeavesNoNewOne) {
    Put_Into_Buffer(1, "new content");
    // The record gets the system's own reason (a file held open cannot be renamed aside).
    struct Case {
        const char* What;
        bool Read_Only, Held;
        uint32_t Code;
    };
    // The two cases fail for different reasons, and the code of each must reach the operator's
    // record unchanged. The length 11 passed below is that of "new content".
    for (const Case& c : {Case{"read-only", true, false, ERROR_ACCESS_DENIED},
                          Case{"held open", false, true, ERROR_SHARING_VIOLATION}}) {
        Temp_Folder target_folder;
        std::u16string target = target_folder / u"PROG.Exe";
        Write_File(target, "old program");
        if (c.Read_Only) SetFileAttributesW(Wide(target), FILE_ATTRIBUTE_READONLY);
        // Optional, so that the read-only case holds nothing: a handle there would bring a sharing
        // violation in place of the denied access.
        std::optional<THeld_File> held;
        if (c.Held) held.emplace(target);
        Operator = TRecording_Operator{};

        EXPECT_FALSE(Write_Block_File(transaction.Transaction(), target, 1, 11, Operator)) << c.What;

        // The file is held without any sharing, so it has to be let go before Read_File() can open
        // it to compare the content.
        held.reset();
        EXPECT_EQ(Operator.Files,
                  (std::vector<TRecording_Operator::TFile_Event>{{TFile_Action::Written, target, c.Code}}))
            << c.What;
        EXPECT_EQ(Read_File(target), "old program") << c.What;
        EXPECT_EQ(Names_In(target_folder.Path()), std::vector<std::u16string>{u"PROG.Exe"}) << c.What;
        EXPECT_EQ(Operator.Messages,
                  std::vector<std::u16string>{u"Impossible to open the file " + target + u" for writing !!"})
            << c.What;
    }
}

TEST_F(Exchange, ReportsInTheCurrentLanguageAndKeepsATildeInThePath) {
    Current_Language = u'D';
    // The short name PROGRA~1 must come out as it went in, with the path put into the sentence and
    // its tilde not taken for a placeholder.
    Report_Open_Error(u"C:\\PROGRA~1\\X.Exe", Operator);
    Report_Write_Error(u"C:\\PROGRA~1\\X.Exe", Operator);
    Current_Language = u'E';
    Report_Write_Error(u"C:\\X.Exe", Operator);
    EXPECT_EQ(Operator.Messages, (std::vector<std::u16string>{
                                     u"Datei C:\\PROGRA~1\\X.Exe kann nicht ge\u00f6ffnet werden !!",
                                     u"Fehler beim Schreiben der Datei C:\\PROGRA~1\\X.Exe !!",
                                     u"Error during writing the file C:\\X.Exe !!",
                                 }));
}

TEST_F(Exchange, ABlockBeyondTheBufferIsRefusedWithoutWriting) {
    // Position Package_Buffer_Size is the last byte, as positions count from 1. A length of 2
    // starts inside the buffer and ends one byte past it, so a check of the start alone would let
    // it through.
    EXPECT_FALSE(
        Write_Block_File(transaction.Transaction(), folder / u"X.Exe", Package_Buffer_Size, 2, Operator));
    EXPECT_FALSE(Exists(folder / u"X.Exe"));
    EXPECT_EQ(Operator.Messages.size(), 1u);
}

TEST_F(Exchange, ACheckedCopyHasTheWholeContent) {
    std::string content(100000, 'z');
    // Only the last byte differs from the rest, so a copy that stops short or repeats an earlier
    // part cannot pass as equal.
    content[99999] = 'e';
    Write_File(folder / u"BIG.Dat", content);
    EXPECT_EQ(Copy_File_Checked(Platform_File_System(), folder / u"BIG.Dat", folder / u"BIG_copy.Dat"), 0u);
    EXPECT_EQ(Read_File(folder / u"BIG_copy.Dat"), content);
    // A missing source gives the system's error code as the result, and no empty target may be
    // left behind.
    EXPECT_EQ(Copy_File_Checked(Platform_File_System(), folder / u"NONE.Dat", folder / u"NONE_copy.Dat"),
              static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(Exists(folder / u"NONE_copy.Dat"));
}

// Makes safety copies of PROG.Exe dated the given numbers of days ago.
std::vector<std::u16string> Make_Dated_Copies(const Temp_Folder& Folder, const std::vector<int>& Days) {
    // The names come back without the folder and in the order of Days, so that a caller finds the
    // copy of a given age at the same index. Safety_Copy_Name() follows Current_Language, which
    // must be set before the call.
    std::vector<std::u16string> names;
    for (int days : Days) {
        std::u16string path = Safety_Copy_Name(Folder / u"PROG.Exe", Days_Ago(days));
        Write_File(path, "copy");
        names.push_back(path.substr(Folder.Path().size()));
    }
    return names;
}

TEST_F(Exchange, ErasesOldCopiesButKeepsTheTwoNewestAndThoseOfTheLastWeek) {
    struct Case {
        std::vector<int> Days;
        std::vector<int> Erased; // in the order of erasing: oldest first
    };
    // Two rules protect a copy: being one of the two newest, or being from the last week. With 1,
    // 2, 3 and 20 days, 1 and 2 are the newest, 3 is recent and only 20 goes. With 10 to 40, the
    // first two stay and 40 goes before 30. With 400 and 300 there are just two copies, so age
    // does not matter.
    const Case cases[] = {
        {{1, 2, 3, 20}, {20}},
        {{10, 20, 30, 40}, {40, 30}},
        {{400, 300}, {}},
        {{20, 1000}, {}},
        {{0, 1, 6}, {}},
        // A copy of exactly a week ago at midnight is older than now minus seven days.
        {{7, 1, 2}, {7}},
    };
    for (const Case& c : cases) {
        Temp_Folder target_folder;
        Write_File(target_folder / u"PROG.Exe", "program");
        std::vector<std::u16string> names = Make_Dated_Copies(target_folder, c.Days);

        // The argument is a list separated by "^". The one at its end must not count as a further,
        // empty name.
        std::u16string report =
            Erase_Old_Safety_Copies(transaction.Transaction(), target_folder / u"PROG.Exe^", Operator);

        std::u16string expected_report;
        std::vector<std::u16string> expected_left = names;
        expected_left.push_back(u"PROG.Exe");
        for (int days : c.Erased) {
            // Turns an age back into its file name through the index shared by Days and names;
            // this needs the ages within a case to differ.
            std::u16string name = names[std::find(c.Days.begin(), c.Days.end(), days) - c.Days.begin()];
            expected_report += u"\r\n";
            expected_report += target_folder / name;
            expected_left.erase(std::find(expected_left.begin(), expected_left.end(), name));
        }
        // The names were gathered in the order of Days, while the folder listing is compared in
        // sorted order.
        std::sort(expected_left.begin(), expected_left.end());
        EXPECT_EQ(Narrow(report), Narrow(expected_report)) << c.Days.size() << " copies";
        EXPECT_EQ(Names_In(target_folder.Path()), expected_left) << Narrow(report);
    }
}

TEST_F(Exchange, LeavesCopiesOfTheOtherLanguageAndUnreadableNamesAlone) {
    // The language decides the wording of the copies' names, so these three belong to a pattern
    // that the English clean-up below does not look for.
    Current_Language = u'D';
    std::vector<std::u16string> german = Make_Dated_Copies(folder, {30, 40, 50});
    Current_Language = u'E';
    Write_File(folder / u"PROG_up_to_someday.Exe", "copy");
    Write_File(folder / u"PROG_up_to_01_13_2020.Exe", "copy");
    // The only English copy with a readable date, and still it goes: the two unreadable names
    // count towards the two that are kept.
    std::vector<std::u16string> english = Make_Dated_Copies(folder, {100});
    // English: three names, one round, and only the readable one can go.
    EXPECT_EQ(Narrow(Erase_Old_Safety_Copies(transaction.Transaction(), folder / u"PROG.Exe", Operator)),
              Narrow(u"\r\n" + folder / english[0]));
    EXPECT_TRUE(Exists(folder / german[0]) && Exists(folder / german[1]) && Exists(folder / german[2]));
    EXPECT_TRUE(Exists(folder / u"PROG_up_to_someday.Exe"));
}

TEST_F(Exchange, ErasesCopiesOfNamesWithoutADotAndInDottedDirectories) {
    Temp_Folder base;
    // The folder has a dot and README has none, so a search for the extension over the whole path
    // would split it inside the folder's name.
    std::u16string dotted = base / u"PRG.V2\\";
    CreateDirectoryW(Wide(dotted), nullptr);
    for (const std::u16string& file : {dotted + u"README", dotted + u"DORNE.Exe"}) {
        // Of three copies older than a week the two newest stay, so just the one of 30 days is
        // reported.
        for (int days : {10, 20, 30})
            Write_File(Safety_Copy_Name(file, Days_Ago(days)), "copy");
        std::u16string report = Erase_Old_Safety_Copies(transaction.Transaction(), file, Operator);
        EXPECT_EQ(Narrow(report), Narrow(u"\r\n" + Safety_Copy_Name(file, Days_Ago(30))));
    }
}

} // namespace
