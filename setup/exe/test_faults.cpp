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
    // A misuse of the standard library, which reports it through the exe's own throwing functions.
    if (fault == std::string(Point) + ":misuse")
        (void)std::string().substr(1);
    // Raised, not made by a write to address 0: Wine may have memory there.
    if (fault == std::string(Point) + ":crash")
        RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

#endif
