/*
 * Calls the preset error hook with standard error captured, expecting the text plus one newline.
 */
#include "tools/texts/error_proc.h"

#include <gtest/gtest.h>

namespace {

TEST(ErrorProc, DefaultWritesTheTextToStderr) {
    ASSERT_NE(Error_Proc, nullptr);
    testing::internal::CaptureStderr();
    Error_Proc(u"No path specified!");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "No path specified!\n");
}

} // namespace
