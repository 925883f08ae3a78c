/*
 * Checks on real events and files that the handle wrappers pass on ownership, close once, keep the
 * last error and report the result of closing.
 */
#include "winui/unique_handle.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Asks the system, not the wrapper. Windows may reuse a closed handle's value, so open nothing
// between closing and this check.
bool Is_Open(HANDLE Handle) {
    DWORD flags = 0;
    return GetHandleInformation(Handle, &flags) != 0;
}

TEST(UniqueHandle, ClosesAtTheEndOfItsScopeAndOnlyOnce) {
    HANDLE raw = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(raw, nullptr);
    {
        winui::Kernel_Handle first(raw);
        winui::Kernel_Handle second(std::move(first));
        EXPECT_FALSE(first.Valid());
        EXPECT_EQ(second.Get(), raw);
        winui::Kernel_Handle third;
        third = std::move(second);
        EXPECT_TRUE(Is_Open(raw));
    }
    EXPECT_FALSE(Is_Open(raw));
}

TEST(UniqueHandle, ReleasingKeepsTheCodeOfTheCallThatFailed) {
    wchar_t self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    winui::File_Handle file(CreateFileW(self, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.Valid());
    // Sets a recognisable code before the release, so a caller may release handles first and still
    // report the original failure.
    SetLastError(ERROR_SHARING_VIOLATION);
    file.Reset();
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(file.Valid());
}

TEST(UniqueHandle, CloseSaysWhetherTheSystemReleasedIt) {
    winui::Kernel_Handle none;
    // Closing an empty wrapper counts as success.
    EXPECT_TRUE(none.Close());
    HANDLE raw = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    winui::Kernel_Handle event(raw);
    EXPECT_TRUE(event.Close());
    EXPECT_FALSE(event.Valid());
    EXPECT_FALSE(Is_Open(raw));
    // A handle that failed to open is never released.
    winui::File_Handle missing(CreateFileW(L"C:\\no such folder\\x", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null, so File_Handle must treat
    // that value as empty.
    EXPECT_FALSE(missing.Valid());
    EXPECT_TRUE(missing.Close());
}

} // namespace
