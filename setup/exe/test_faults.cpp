#include "setup/exe/test_faults.h"

#ifdef PARVEL_TEST_CRASH

#include <windows.h>

#include <stdexcept>
#include <string>

void Test_Fault(const char* Point) {
    char wanted[64] = {};
    if (!GetEnvironmentVariableA("PARVEL_TEST_CRASH", wanted, sizeof wanted)) return;
    const std::string fault(wanted);
    if (fault == std::string(Point) + ":throw")
        throw std::runtime_error(std::string("test fault at ") + Point);
    if (fault == std::string(Point) + ":crash") {
        int* volatile nowhere = nullptr;
        *nowhere = 1;
    }
}

#endif
