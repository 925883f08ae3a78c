// The tool's entry on systems other than Windows: arguments and terminal are UTF-8 already.
#include "txepack/txepack.h"

#include <iostream>
#include <unistd.h>

int main(int Argument_Count, char** Argument_Values) {
    std::vector<std::string> Arguments(Argument_Values + 1, Argument_Values + Argument_Count);
    TTool_Console Console{std::cout, std::cerr, isatty(STDERR_FILENO) != 0};
    return Run_Txepack(Arguments, Console);
}
