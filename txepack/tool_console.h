// Where the tool writes, and the codes it ends with.
#pragma once

#include <ostream>

// Exit codes of the tool.
constexpr int Exit_Ok = 0;
constexpr int Exit_Failure = 1;
constexpr int Exit_Usage = 2;

struct TTool_Console {
    std::ostream& Out;
    std::ostream& Err;
    // Progress lines only on a terminal, where "\r" redraws them.
    bool Show_Progress = false;
};
