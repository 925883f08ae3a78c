#include "tools/files/file_helpers.h"

#include "tools/texts/error_proc.h"
#include "winui/unique_handle.h"
#include "winui/wide_text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

using winui::Wide;

bool Is_Directory(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Exists(const std::u16string& path) {
    return GetFileAttributesW(Wide(path)) != INVALID_FILE_ATTRIBUTES;
}

void Make_Directory(const std::u16string& path) {
    ASSERT_TRUE(CreateDirectoryW(Wide(path), nullptr)) << Narrow(path);
}

void Make_File(const std::u16string& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    const winui::File_Handle file(
        CreateFileW(Wide(path), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr));
    ASSERT_TRUE(file.Valid()) << Narrow(path);
}

// A drive letter that names no drive here.
std::u16string Missing_Drive() {
    const DWORD drives = GetLogicalDrives();
    for (char16_t letter = u'Q'; letter > u'D'; --letter)
        if ((drives & (1u << (letter - u'A'))) == 0) return std::u16string{letter, u':', u'\\'};
    return {};
}

std::vector<std::u16string> reported;

void Record_Error(const std::u16string& text) {
    reported.push_back(text);
}

// Each test works in a fresh folder of its own inside the temporary folder, Root (ending with
// "\"), and records what goes to Error_Proc.
class FileHelpers : public testing::Test {
  protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1];
        ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
        const std::string folder = "parvel-files-" + std::to_string(GetCurrentProcessId()) + "-" +
                                   testing::UnitTest::GetInstance()->current_test_info()->name();
        Root = reinterpret_cast<const char16_t*>(temp);
        Root += std::u16string(folder.begin(), folder.end());
        Root += u"\\";
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(Root), ignored); // left by a crashed run
        Make_Directory(Root);
        saved_error_proc_ = Error_Proc;
        Error_Proc = Record_Error;
        reported.clear();
    }
    void TearDown() override {
        Error_Proc = saved_error_proc_;
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(Root), ignored);
    }

    std::u16string Root;

  private:
    TError_Proc saved_error_proc_ = nullptr;
};

TEST_F(FileHelpers, ForcePathCreatesTheMissingLevels) {
    Make_Directory(Root + u"Data");
    struct Case {
        std::u16string path;
        bool result;
        std::vector<std::u16string> directories; // must exist afterwards
        std::vector<std::u16string> absent;      // must not exist afterwards
    } const cases[] = {
        {Root + u"Data\\New\\Sub\\file.txt",
         true,
         {Root + u"Data\\New", Root + u"Data\\New\\Sub"},
         {Root + u"Data\\New\\Sub\\file.txt"}},
        {Root + u"Data\\Plain", true, {Root + u"Data\\Plain"}, {}},
        {Root + u"Data\\Set.2", true, {}, {Root + u"Data\\Set.2"}}, // a file name: only Data\ is ensured
        {Root + u"Data\\Deep\\er\\", true, {Root + u"Data\\Deep\\er"}, {}},
        {Root + u"Data\\New", true, {Root + u"Data\\New"}, {}}, // exists already
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Force_Path(c.path), c.result) << Narrow(c.path);
        for (const auto& directory : c.directories)
            EXPECT_TRUE(Is_Directory(directory)) << Narrow(directory);
        for (const auto& path : c.absent)
            EXPECT_FALSE(Exists(path)) << Narrow(path);
    }
    EXPECT_TRUE(reported.empty());
}

// A dot in a directory name of a path that ends with "\" used to cut the path to a parent, so
// the directories under it were never made and a later file write there failed.
TEST_F(FileHelpers, ForcePathKeepsDirectoryNamesWithDots) {
    const std::u16string cases[] = {
        Root + u"Program Files\\Measure 2.1\\",
        Root + u"Data\\Set.2\\",
        Root + u"v1.0\\v2.0\\Files\\",
    };
    for (const auto& directory : cases) {
        EXPECT_TRUE(Force_Path(directory)) << Narrow(directory);
        EXPECT_TRUE(Is_Directory(directory)) << Narrow(directory);
    }
    // A file under such a directory: the directory is made, the file name is not.
    const std::u16string file = Root + u"Data\\Set.3\\Deeper\\file.txt";
    EXPECT_TRUE(Force_Path(file));
    EXPECT_TRUE(Is_Directory(Root + u"Data\\Set.3\\Deeper"));
    EXPECT_FALSE(Exists(file));
    EXPECT_TRUE(reported.empty());
}

TEST_F(FileHelpers, ForcePathWithoutDirectory) {
    struct Case {
        std::u16string path;
        std::vector<std::u16string> messages;
    } const cases[] = {
        {u"", {}}, {u"readme.txt", {u"No path specified!"}}, // a file name alone
    };
    for (const auto& c : cases) {
        reported.clear();
        EXPECT_TRUE(Force_Path(c.path)) << Narrow(c.path);
        EXPECT_EQ(reported, c.messages) << Narrow(c.path);
    }
    EXPECT_FALSE(Exists(u"readme.txt"));
}

TEST_F(FileHelpers, ForcePathFailsWhereALevelCannotBeMade) {
    Make_File(Root + u"blocker");
    const std::u16string missing_drive = Missing_Drive();
    ASSERT_FALSE(missing_drive.empty());
    const std::u16string cases[] = {
        Root + u"blocker\\sub\\", // a file in the way
        missing_drive,            // a root that does not exist
        missing_drive + u"New\\Sub\\file.txt",
    };
    for (const auto& path : cases)
        EXPECT_FALSE(Force_Path(path)) << Narrow(path);
    EXPECT_TRUE(reported.empty()); // no message: the caller's file write reports the failure
}

TEST_F(FileHelpers, ForcePathOnAnExistingDirectoryCreatesNothing) {
    Make_Directory(Root + u"Data");
    Make_File(Root + u"Data\\one.txt");
    const size_t before = Find_Entries(Root + u"Data\\*.*").size();
    EXPECT_TRUE(Force_Path(Root + u"Data\\"));
    EXPECT_TRUE(Force_Path(Root + u"Data\\two.txt"));
    EXPECT_EQ(Find_Entries(Root + u"Data\\*.*").size(), before);
}

TEST_F(FileHelpers, FileExistsFindsEveryKindOfEntry) {
    Make_Directory(Root + u"Dir");
    Make_Directory(Root + u"Empty");
    Make_File(Root + u"Dir\\plain.txt");
    Make_File(Root + u"Dir\\hidden.dat", FILE_ATTRIBUTE_HIDDEN);
    Make_File(Root + u"Dir\\system.dat", FILE_ATTRIBUTE_SYSTEM);
    Make_File(Root + u"Dir\\RQ_0007.Exe");
    Make_Directory(Root + u"Dir\\Hidden Dir");
    SetFileAttributesW(Wide(Root + u"Dir\\Hidden Dir"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);
    struct Case {
        std::u16string name;
        bool exists;
    } const cases[] = {
        {Root + u"Dir\\plain.txt", true},    {Root + u"Dir", true}, // a directory name
        {Root + u"Dir\\hidden.dat", true},   {Root + u"Dir\\system.dat", true},
        {Root + u"Dir\\Hidden Dir", true},   {Root + u"Dir\\RQ*.Exe", true}, // a mask that matches one file
        {Root + u"Dir\\*.*", true},          {Root + u"Empty\\*.*", true},   // "." and ".." count
        {Root + u"Dir\\*.bak", false},                                       // a mask that matches nothing
        {Root + u"Dir\\missing.txt", false}, {Root + u"Missing\\*.*", false},
        {Missing_Drive() + u"*.*", false},   {u"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(File_Exists(c.name), c.exists) << Narrow(c.name);
}

TEST_F(FileHelpers, FindEntriesGivesNamesAndAttributes) {
    Make_Directory(Root + u"Dir");
    Make_File(Root + u"Dir\\a.txt");
    Make_File(Root + u"Dir\\b.txt", FILE_ATTRIBUTE_HIDDEN);
    Make_File(Root + u"Dir\\c.log");
    Make_Directory(Root + u"Dir\\Sub.txt");

    std::vector<TFound_Entry> found = Find_Entries(Root + u"Dir\\*.txt");
    // Search order is the file system's; compare sorted by code unit (capitals first).
    std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.Name < y.Name; });
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].Name, u"Sub.txt");
    EXPECT_NE(found[0].Attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(found[1].Name, u"a.txt");
    EXPECT_EQ(found[1].Attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(found[2].Name, u"b.txt");
    EXPECT_NE(found[2].Attributes & FILE_ATTRIBUTE_HIDDEN, 0u);

    const std::vector<TFound_Entry> all = Find_Entries(Root + u"Dir\\*.*");
    EXPECT_EQ(all.size(), 6u); // with "." and ".."
    EXPECT_TRUE(Find_Entries(Root + u"Dir\\*.bak").empty());
    EXPECT_TRUE(Find_Entries(Root + u"Missing\\*.*").empty());
}

} // namespace
