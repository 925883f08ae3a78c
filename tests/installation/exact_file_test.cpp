// The checked open of records and journals on real files: a new file is made, an existing one
// opened, a second name of another file (a hard link) and a path through ".." are judged by what
// they are; nothing is made where the folder is missing.
#include "setup/places/exact_file.h"
#include "tests/installation/temp_folder.h"

#include <gtest/gtest.h>

namespace {

TEST(Exact_File, OpensOnlyTheFileItsPathNames) {
    Temp_Folder folder;
    ASSERT_TRUE(CreateDirectoryW(Wide(folder / u"Sub"), nullptr));
    Write_File(folder / u"victim.txt", "victim");
    ASSERT_TRUE(CreateHardLinkW(Wide(folder / u"hard.log"), Wide(folder / u"victim.txt"), nullptr));
    Write_File(folder / u"existing.log", "old");
    struct Row {
        const char* Name;
        std::u16string Path;
        bool Opened;
        bool Created;
        std::u16string Refusal;
        uint32_t Error;
    };
    const Row rows[] = {
        {"new", folder / u"new.log", true, true, {}, 0},
        {"existing", folder / u"existing.log", true, false, {}, 0},
        {"existing through .. and another case", folder / u"Sub\\..\\EXISTING.LOG", true, false, {}, 0},
        {"hard link", folder / u"hard.log", false, false, u"its file has 2 names (a hard link)", 0},
        {"missing folder", folder / u"Missing\\x.log", false, false, {}, ERROR_FILE_NOT_FOUND},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TExact_File file = Open_Exact_File(row.Path, FILE_APPEND_DATA, FILE_SHARE_READ);
        EXPECT_EQ(file.File.Valid(), row.Opened);
        EXPECT_EQ(file.Created, row.Created);
        EXPECT_EQ(Narrow(file.Refusal), Narrow(row.Refusal));
        EXPECT_EQ(file.Error, row.Error);
    }
    EXPECT_FALSE(Exists(folder / u"Missing"));
    EXPECT_EQ(Read_File(folder / u"victim.txt"), "victim");
    // Both spellings reach one file, shown by its final path.
    const std::u16string final_path =
        Final_Path(Open_Exact_File(folder / u"new.log", FILE_APPEND_DATA, FILE_SHARE_READ).File.Get());
    EXPECT_FALSE(final_path.empty());
    EXPECT_EQ(
        Final_Path(
            Open_Exact_File(folder / u"Sub\\..\\NEW.LOG", FILE_APPEND_DATA, FILE_SHARE_READ).File.Get()),
        final_path);
}

} // namespace
