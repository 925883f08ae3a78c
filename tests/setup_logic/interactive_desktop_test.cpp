// Which runs end at start for want of a desktop that someone sees.
#include "setup/field/interactive_desktop.h"

#include <gtest/gtest.h>

namespace {

TEST(Refused_For_No_Desktop, OnlyAWindowOnAStationNobodySeesIsRefused) {
    struct Case {
        bool Shows_Window;
        std::optional<uint32_t> Flags;
        bool Refused;
    };
    const Case cases[] = {
        {true, Station_Visible_Flag, false},
        {true, Station_Visible_Flag | 0x100, false},
        {true, 0u, true},
        {true, 0x100u, true},
        {false, 0u, false},
        {false, Station_Visible_Flag, false},
        // Flags that could not be read refuse nothing: better a box than no installation.
        {true, std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Refused_For_No_Desktop(c.Shows_Window, c.Flags), c.Refused)
            << c.Shows_Window << " " << c.Flags.value_or(99);
}

} // namespace
