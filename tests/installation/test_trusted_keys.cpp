/*
 * Answers the questions about trusted keys and unsigned packages from variables that a test can
 * set.
 */
#include "tests/installation/test_trusted_keys.h"

#include "setup/trust/trusted_keys.h"

std::vector<std::string_view> Test_Key_Lines;
bool Test_Asks_About_Unsigned = false;

const std::string_view Test_Key_Line = PARVEL_TEST_KEY_LINE;

std::span<const std::string_view> Trusted_Key_Lines() {
    return Test_Key_Lines;
}

bool Ask_About_Unsigned_Package() {
    return Test_Asks_About_Unsigned;
}
