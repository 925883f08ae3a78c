// What the tests' installer trusts, set by each test (the exe's come from its build).
#pragma once

#include <string_view>
#include <vector>

extern std::vector<std::string_view> Test_Key_Lines;
extern bool Test_Asks_About_Unsigned;

// The test key pair's public line (tests/keys).
extern const std::string_view Test_Key_Line;
