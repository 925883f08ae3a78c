// The package tool: build, list, verify and extract update packages.
#pragma once

#include "txepack/tool_console.h"

#include <string>
#include <vector>

// Runs the tool on its arguments (UTF-8, without the program name).
int Run_Txepack(const std::vector<std::string>& Arguments, TTool_Console& Console);
