// The package tool: build, list, verify and extract update packages.
#pragma once

#include <ostream>
#include <string>
#include <vector>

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

// Runs the tool on its arguments (UTF-8, without the program name).
int Run_Txepack(const std::vector<std::string>& Arguments, TTool_Console& Console);
