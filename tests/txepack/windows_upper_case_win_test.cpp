// The upper-case table against the system's own comparison of names, for every UTF-16 unit.
#include "txepack/windows_upper_case.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

TEST(Windows_Upper_Case, Agrees_With_The_System_For_Every_Unit) {
    int Differences = 0;
    for (unsigned Value = 0; Value <= 0xFFFF; ++Value) {
        if (Value >= 0xD800 && Value < 0xE000) continue; // surrogates are not case-mapped alone
        const wchar_t Unit = static_cast<wchar_t>(Value);
        wchar_t System = Unit;
        CharUpperBuffW(&System, 1);
        const wchar_t Ours = static_cast<wchar_t>(Windows_Upper_Case(static_cast<char16_t>(Value)));
        const bool Same_Name = CompareStringOrdinal(&Unit, 1, &Ours, 1, TRUE) == CSTR_EQUAL;
        if ((System != Ours || !Same_Name) && ++Differences <= 10)
            ADD_FAILURE() << std::hex << "U+" << Value << ": system " << static_cast<unsigned>(System)
                          << ", table " << static_cast<unsigned>(Ours);
    }
    EXPECT_EQ(Differences, 0);
}

} // namespace
