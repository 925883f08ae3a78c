// The record's "File before" lines: each target file's digest as it was before the run, the
// files on the copy list hashed by their safety copies' read (each read once), every other file
// read once before the first change.
#include "package/update_package.h"
#include "setup/installation/files_before.h"
#include "setup/installation/installation_plan_names.h"
#include "setup/installation/installation_run.h"
#include "setup/transaction/transaction.h"
#include "setup/trust/file_digests.h"
#include "tests/installation/recording_operator.h"
#include "tests/transaction/installation_fixture.h"
#include "tests/transaction/memory_file_system.h"
#include "tools/dates/date_format.h"
#include "tools/texts/language_text.h"
#include "tools/texts/utf8_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

const std::u16string Before_Folder = u"C:\\PRG\\";
const std::u16string& Before_Journal = TInstallation_Fixture::Journal_Folder;

std::span<const uint8_t> Span_Of(const std::string& Text) {
    return {reinterpret_cast<const uint8_t*>(Text.data()), Text.size()};
}

class Files_Before : public ::testing::Test {
  protected:
    void SetUp() override {
        Current_Language = u'E';
        Disk.Put_Folder(Before_Journal);
        Disk.Put_Folder(Before_Folder);
    }
    // Installs one new content over every target, as Install_Package notes and runs it.
    void Install(const std::vector<std::u16string>& Targets, const std::u16string& Renames,
                 const std::u16string& Copies) {
        Update_Package = TUpdate_Package{};
        Update_Package.Title = u"FILES BEFORE";
        Update_Package.Package_Mode = u'U';
        Update_Package.File_Count = static_cast<int32_t>(Targets.size());
        Update_Package.Rename_List = Renames;
        Update_Package.Copy_List = Copies;
        Package_Buffer.Allocate();
        std::memcpy(Package_Buffer.Data(), "new", 3);
        for (size_t k = 0; k < Targets.size(); ++k) {
            Update_Package.Target_Files[k + 1] = Targets[k];
            Update_Package.Block_Length[k + 1] = k == 0 ? 3 : 0;
        }
        TTransaction transaction(Disk, Registration, Sequences, Before_Journal);
        ASSERT_EQ(transaction.Begin(Update_Package.Title, Renames, Copies), 0u);
        TInstallation_Run run(transaction);
        run.Before.Note(Update_Package, Operator);
        EXPECT_TRUE(Run_Installation(run, Operator));
        run.Before.Note_Owed(Operator);
    }
    std::vector<std::u16string> Lines_Before() const {
        std::vector<std::u16string> lines;
        for (const std::u16string& note : Operator.Notes)
            if (note.starts_with(u"File before: ")) lines.push_back(note);
        return lines;
    }
    TMemory_File_System Disk;
    TFile_Journal_Registration Registration{Disk};
    TMemory_Sequence_Store Sequences{Disk};
    TRecording_Operator Operator;
};

std::u16string Line_Before(const std::u16string& Name, const std::string& Old) {
    return u"File before: " + Before_Folder + Name + u"  -  " +
           (Old.empty() ? u"new file" : Bytes_Digest_Text(Span_Of(Old)));
}

TEST_F(Files_Before, EachOldFileIsHashedOnceAndItsDigestIsTheOldContents) {
    // A rename of anything but a target file might move a target away under another spelling:
    // then every file is read before the first change, its copy reading it again.
    struct Case {
        const char* What;
        bool Rename_Other;
        size_t Copied_Reads; // how often the copied file is read whole
    };
    for (const Case& c : {Case{"renames only targets", false, 1}, Case{"renames another file", true, 2}}) {
        SCOPED_TRACE(c.What);
        Disk = TMemory_File_System{};
        SetUp();
        Operator = TRecording_Operator{};
        const std::string renamed = "old renamed program", copied(700 * 1024, 'c'),
                          free = "old file on no list", kept = "old kept library";
        Disk.Put_File(Before_Folder + u"RENAMED.Exe", renamed);
        Disk.Put_File(Before_Folder + u"COPIED.Dll", copied);
        Disk.Put_File(Before_Folder + u"FREE.Txt", free);
        Disk.Put_File(Before_Folder + u"KEPT.Dll", kept);
        Disk.Put_File(Before_Folder + u"OTHER.Dat", "other");
        // Today's safety copy of KEPT.Dll is there already: no copy reads it.
        Disk.Put_File(Safety_Copy_Name(Before_Folder + u"KEPT.Dll"), "the first copy of the day");

        Install({Before_Folder + u"RENAMED.Exe", Before_Folder + u"COPIED.Dll", Before_Folder + u"FREE.Txt",
                 Before_Folder + u"KEPT.Dll", Before_Folder + u"NEW.Dll"},
                Before_Folder + u"RENAMED.Exe" + (c.Rename_Other ? u"^" + Before_Folder + u"OTHER.Dat" : u""),
                // Spelled in other case on the list: the same file.
                Before_Folder + u"copied.dll^" + Before_Folder + u"KEPT.Dll^" + Before_Folder + u"NEW.Dll");

        std::vector<std::u16string> lines = Lines_Before();
        std::sort(lines.begin(), lines.end());
        std::vector<std::u16string> expected = {
            Line_Before(u"RENAMED.Exe", renamed), Line_Before(u"COPIED.Dll", copied),
            Line_Before(u"FREE.Txt", free), Line_Before(u"KEPT.Dll", kept), Line_Before(u"NEW.Dll", "")};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(Disk.Bytes_Of(Safety_Copy_Name(Before_Folder + u"COPIED.Dll")), copied);
        EXPECT_EQ(Disk.Bytes_Read(Before_Folder + u"COPIED.Dll"), c.Copied_Reads * copied.size());
        EXPECT_EQ(Disk.Bytes_Read(Before_Folder + u"FREE.Txt"), free.size());
        EXPECT_EQ(Disk.Bytes_Read(Before_Folder + u"KEPT.Dll"), kept.size());
        EXPECT_EQ(Disk.Bytes_Read(Safety_Copy_Name(Before_Folder + u"RENAMED.Exe")) +
                      Disk.Bytes_Read(Before_Folder + u"RENAMED.Exe"),
                  renamed.size());
    }
}

TEST_F(Files_Before, AFileOnTheCopyListTwiceOrTwiceATargetHasItsLinesOnce) {
    const std::string old = "old data";
    Disk.Put_File(Before_Folder + u"DATA.Ini", old);
    Install({Before_Folder + u"DATA.Ini", Before_Folder + u"DATA.Ini"}, {},
            Before_Folder + u"DATA.Ini^" + Before_Folder + u"DATA.Ini");
    // One line per target as before, both with the old contents, the file read once.
    EXPECT_EQ(Lines_Before(),
              (std::vector<std::u16string>{Line_Before(u"DATA.Ini", old), Line_Before(u"DATA.Ini", old)}));
    EXPECT_EQ(Disk.Bytes_Read(Before_Folder + u"DATA.Ini"), old.size());
}

TEST_F(Files_Before, ACopyThatFailsHalfWayLeavesTheLineToAReadOfItsOwn) {
    const std::string old(600 * 1024, 'o');
    Disk.Put_File(Before_Folder + u"BIG.Dat", old);
    // The copy's read fails past its first block; "Yes" to going on without it. The file read
    // again for its line fails there too, and the line says so rather than give a digest.
    Disk.Read_Fails_From[Before_Folder + u"BIG.Dat"] = 300 * 1024;
    Operator.Default_Answer = TAnswer::Yes;
    Install({Before_Folder + u"BIG.Dat"}, {}, Before_Folder + u"BIG.Dat");
    EXPECT_EQ(Lines_Before(), (std::vector<std::u16string>{u"File before: " + Before_Folder +
                                                           u"BIG.Dat  -  not readable, system error 30"}));
}

TEST_F(Files_Before, ARunThatEndsBeforeItsCopiesReadsTheOwedFilesAfter) {
    const std::string old = "old data", free = "free";
    Disk.Put_File(Before_Folder + u"DATA.Ini", old);
    Disk.Put_File(Before_Folder + u"FREE.Txt", free);
    Update_Package = TUpdate_Package{};
    Update_Package.Package_Mode = u'U';
    Update_Package.File_Count = 2;
    Update_Package.Target_Files[1] = Before_Folder + u"DATA.Ini";
    Update_Package.Target_Files[2] = Before_Folder + u"FREE.Txt";
    Update_Package.Copy_List = Before_Folder + u"DATA.Ini";
    TFiles_Before before(Disk);
    before.Note(Update_Package, Operator);
    // Only the file on no list so far; the copy's line is owed until the run ends.
    EXPECT_EQ(Lines_Before(), std::vector<std::u16string>{Line_Before(u"FREE.Txt", free)});
    before.Note_Owed(Operator);
    EXPECT_EQ(Lines_Before(),
              (std::vector<std::u16string>{Line_Before(u"FREE.Txt", free), Line_Before(u"DATA.Ini", old)}));
    // Owed once: a second end notes nothing more.
    before.Note_Owed(Operator);
    EXPECT_EQ(Lines_Before().size(), 2u);
}

} // namespace
