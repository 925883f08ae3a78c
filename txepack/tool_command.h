// One command of the tool: its name, its line in the overview, its help and what runs it.
#pragma once

#include "txepack/tool_console.h"

#include <string>
#include <vector>

struct TTool_Command {
    const char* Name;
    const char* Summary; // "  txepack NAME ARGS   what it does\n"
    const char* Help;
    int (*Run)(const std::vector<std::string>& Arguments, TTool_Console& Console);
};
