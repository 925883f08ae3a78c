// The tool's entry on Windows: wide arguments to UTF-8, and a console that shows UTF-8.
#include "tools/texts/utf8_text.h"
#include "txepack/txepack.h"

#include <windows.h>

#include <io.h>
#include <iostream>

int wmain(int Argument_Count, wchar_t** Argument_Values) {
    SetConsoleOutputCP(CP_UTF8);
    std::vector<std::string> Arguments;
    for (int k = 1; k < Argument_Count; ++k)
        Arguments.push_back(Utf16_To_Utf8(reinterpret_cast<const char16_t*>(Argument_Values[k])));
    TTool_Console Console{std::cout, std::cerr, _isatty(_fileno(stderr)) != 0};
    return Run_Txepack(Arguments, Console);
}
