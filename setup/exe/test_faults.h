// Faults that a test build can make happen on purpose: with PARVEL_TEST_CRASH the environment
// variable PARVEL_TEST_CRASH=POINT:crash makes an access violation at POINT, POINT:throw an
// exception, POINT:misuse a misuse of the standard library (a string's part past its end). The
// shipped exe is built without it and has none of this.
#pragma once

#ifdef PARVEL_TEST_CRASH
void Test_Fault(const char* Point);
#else
inline void Test_Fault(const char*) {}
#endif
