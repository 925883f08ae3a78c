// Fault points for test builds only (CMake option PARVEL_FAULT_POINTS, never in the shipped exe):
// the k-th change of a run fails, or the process ends at once just before or just after it, as a
// power cut would (no clean-up). Which k and which kind is read from the environment at the
// first change. Without the option both calls are empty.
#pragma once

#include <cstdint>

#ifdef PARVEL_FAULT_POINTS
// Before the change is made (its journal line is written): 0, or the code the change is to fail
// with. May end the process.
uint32_t Fault_Before_Change();
// After the change was made. May end the process.
void Fault_After_Change();
#else
inline uint32_t Fault_Before_Change() {
    return 0;
}
inline void Fault_After_Change() {}
#endif
