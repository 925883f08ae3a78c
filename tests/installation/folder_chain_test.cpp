// The record's folders checked level by level and the rename through a handle, on real folders.
// Links are planted from the Linux side in the end-to-end rows (record_under_link,
// planted_journal_folder): a Windows program under Wine makes none, and opens none as itself.
#include "setup/places/folder_chain.h"
#include "setup/places/own_folder.h"
#include "setup/places/exact_file.h"
#include "setup/places/setup_places.h"
#include "tests/installation/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Missing levels are made inside levels that were checked, and every level is held so that
// nobody renames it while the record is opened; a file in a level's place is no folder.
TEST(Folder_Chain, MakesAndHoldsEachLevel) {
    Temp_Folder folder;
    const std::string user = Running_User_Sid();
    {
        TFolder_Chain chain = Open_Folder_Chain(folder / u"a\\b\\c", true, &user);
        EXPECT_TRUE(chain.Refusal.empty()) << Narrow(chain.Refusal);
        EXPECT_EQ(chain.Error, 0u);
        EXPECT_TRUE(chain.Local);
        ASSERT_TRUE(Exists(folder / u"a\\b\\c"));
        EXPECT_FALSE(MoveFileW(Wide(folder / u"a\\b"), Wide(folder / u"a\\moved")));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    EXPECT_TRUE(MoveFileW(Wide(folder / u"a\\b"), Wide(folder / u"a\\moved")));
    // Without Make nothing is made; a file where a level should be is refused by its code.
    EXPECT_EQ(Open_Folder_Chain(folder / u"x\\y", false, &user).Error, static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(Exists(folder / u"x"));
    Write_File(folder / u"afile", "a file");
    EXPECT_NE(Open_Folder_Chain(folder / u"afile\\sub", true, &user).Error, 0u);
    EXPECT_FALSE(Exists(folder / u"afile\\sub"));
    // What this system shows for the drive's root, which is followed, not judged (the report
    // names it: under Wine the running user owns every root, and its final path is the deepest
    // drive letter that maps onto it).
    const std::u16string root = folder.Path().substr(0, 3);
    HANDLE handle = CreateFileW(Wide(root), READ_CONTROL | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION information{};
    GetFileInformationByHandle(handle, &information);
    std::printf("drive root %s: final path %s, owner %s, attributes 0x%lx\n", Narrow(root).c_str(),
                Narrow(Final_Path(handle)).c_str(), Owner_Sid_Of(handle).c_str(),
                static_cast<unsigned long>(information.dwFileAttributes));
    CloseHandle(handle);
}

// A level found foreign is renamed through the handle that was checked, never replacing anything.
TEST(Folder_Chain, RenamesThroughTheHandleItself) {
    Temp_Folder folder;
    ASSERT_TRUE(CreateDirectoryW(Wide(folder / u"Parvel"), nullptr));
    Write_File(folder / u"Parvel\\inside.txt", "inside");
    ASSERT_TRUE(CreateDirectoryW(Wide(folder / u"Taken"), nullptr));
    HANDLE level = CreateFileW(Wide(folder / u"Parvel"), DELETE | FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    ASSERT_NE(level, INVALID_HANDLE_VALUE);
    const uint32_t taken = Rename_By_Handle(level, folder / u"Taken");
    EXPECT_TRUE(taken == ERROR_ALREADY_EXISTS || taken == ERROR_FILE_EXISTS || taken == ERROR_ACCESS_DENIED)
        << taken;
    EXPECT_EQ(Rename_By_Handle(level, folder / u"Parvel.foreign-20261217120000"), 0u);
    CloseHandle(level);
    EXPECT_FALSE(Exists(folder / u"Parvel"));
    EXPECT_EQ(Read_File(folder / u"Parvel.foreign-20261217120000\\inside.txt"), "inside");
    EXPECT_EQ(Names_In(folder / u"Taken\\"), std::vector<std::u16string>{});
}

} // namespace
