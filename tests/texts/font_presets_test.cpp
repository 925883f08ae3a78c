/*
 * Looks up the presets for kinds 0 and 1 and compares addresses as well as values, so a lookup
 * returning a copy would fail even if face, size and plain style all matched.
 */
#include "tools/texts/font_presets.h"

#include <gtest/gtest.h>

namespace {

TEST(FontPresets, TwoPlainPresets) {
    struct Case {
        uint8_t kind;
        const TFont_Preset* expected;
        std::u16string_view face;
        int size;
    } const cases[] = {
        {0, &Standard_Font, u"System", 10},
        {1, &Fixed_Font, u"FixedSys", 9},
    };
    for (const auto& c : cases) {
        const TFont_Preset& preset = Font_Preset(c.kind);
        EXPECT_EQ(&preset, c.expected);
        EXPECT_EQ(preset.Face, c.face);
        EXPECT_EQ(preset.Size_Points, c.size);
        EXPECT_FALSE(preset.Bold || preset.Italic || preset.Underline);
    }
}

} // namespace
