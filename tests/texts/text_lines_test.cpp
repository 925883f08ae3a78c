/*
 * Runs Split_Lines over a table of UTF-16 texts and compares the whole vector, so empty lines
 * count as well.
 */
#include "tools/texts/text_lines.h"

#include <gtest/gtest.h>

namespace {

// A line end closing the text opens one more, empty line: u"one\r\n" gives two entries.
TEST(SplitLines, CarriageReturnEndsALineAndLineFeedIsLeftOut) {
    using Lines = std::vector<std::u16string>;
    struct Case {
        std::u16string_view text;
        Lines expected;
    } const cases[] = {
        {u"", {u""}},
        {u"one", {u"one"}},
        {u"one\r\ntwo", {u"one", u"two"}},
        {u"one\rtwo", {u"one", u"two"}},
        {u"one\ntwo", {u"onetwo"}},
        {u"one\r\n", {u"one", u""}},
        {u"\r\n\r\n", {u"", u"", u""}},
        {u"Name \u00A4 value\r\nnext", {u"Name \u00A4 value", u"next"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Split_Lines(c.text), c.expected) << std::string(c.text.begin(), c.text.end());
}

} // namespace
