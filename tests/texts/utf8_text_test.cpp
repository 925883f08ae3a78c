/*
 * Pins down the conversion between UTF-16 and UTF-8 in both directions. Encoding has no failure
 * result and replaces what it cannot encode, while decoding reports malformed input through its
 * return value and hands the text back through a parameter.
 */
#include "tools/texts/utf8_text.h"

#include <gtest/gtest.h>

namespace {

// Each lone surrogate becomes U+FFFD, the bytes EF BF BD, and its neighbours are kept: 0xD800
// before 'z' still gives the 'z'.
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
        {std::u16string{u'a', char16_t(0xDBFF)}, "a\xEF\xBF\xBD"},
        // A pair in the wrong order is two lone surrogates.
        {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf16_To_Utf8(c.text), c.expected);
}

// On a refusal the output holds what was decoded before the bad bytes: "a\xC3" returns false and
// leaves u"a".
TEST(Utf8Text, DecodesValidTextAndRefusesEveryMalformedForm) {
    struct Case {
        std::string utf8;
        bool valid;
        std::u16string expected;
    } const cases[] = {
        {"", true, u""},
        {"C:\\Gr\xC3\xBC\xC3\x9F"
         "e.txt",
         true, u"C:\\Grüße.txt"},
        {"\xE2\x82\xAC", true, u"\u20AC"},
        {"\xF0\x9F\x98\x80", true, u"\U0001F600"},
        {"\xF4\x8F\xBF\xBF", true, u"\U0010FFFF"},
        {"a\xC3", false, u"a"},           // cut short
        {"\xC0\xAF", false, u""},         // overlong
        {"\xE0\x80\xAF", false, u""},     // overlong
        {"\xED\xA0\x80", false, u""},     // an encoded surrogate
        {"\xF4\x90\x80\x80", false, u""}, // beyond U+10FFFF
        {"\x80", false, u""},             // a continuation byte first
        {"\xC3\x28", false, u""},         // no continuation byte
    };
    for (const auto& c : cases) {
        std::u16string text;
        EXPECT_EQ(Utf8_To_Utf16(c.utf8, text), c.valid) << c.utf8;
        EXPECT_EQ(text, c.expected) << c.utf8;
    }
}

TEST(Utf8Text, ValidTextSurvivesTheRoundTrip) {
    // U+FFFD stands here as ordinary text, and U+E000 is the first code point after the
    // surrogates.
    const std::u16string text = u"Fehler Nr.: 32 \u00A4 \U0001F600 \uFFFD \uE000";
    std::u16string back;
    ASSERT_TRUE(Utf8_To_Utf16(Utf16_To_Utf8(text), back));
    EXPECT_EQ(back, text);
}

} // namespace
