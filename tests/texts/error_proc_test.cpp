#include "tools/texts/error_proc.h"
#include "tools/texts/utf8_text.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8Text, EncodesEveryPlaneAndReplacesLoneSurrogates) {
    struct Case {
        std::u16string text;
        std::string expected;
    } const cases[] = {
        {u"", ""},
        {u"No path specified!", "No path specified!"},
        {u"Bestätigung", "Best\xC3\xA4tigung"},
        {u"\u20AC", "\xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string{char16_t(0xD800), u'z'}, "\xEF\xBF\xBDz"},
        {std::u16string{u'a', char16_t(0xDC00)}, "a\xEF\xBF\xBD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf16_To_Utf8(c.text), c.expected);
}

TEST(ErrorProc, DefaultWritesTheTextToStderr) {
    ASSERT_NE(Error_Proc, nullptr);
    testing::internal::CaptureStderr();
    Error_Proc(u"No path specified!");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "No path specified!\n");
}

} // namespace
