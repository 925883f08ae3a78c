// Fault points for test builds only (CMake option PARVEL_FAULT_POINTS, never in the shipped exe):
// the k-th change of a run fails, or the process ends at once just before or just after it, as a
// power cut would (no clean-up), or the flush of the journal line of change k fails after its
// write (the line is on the disk; the run hears of a failure). Which k and which kind is read
// from the environment at the first change. Without the option the calls are empty.
#pragma once

#include <cstdint>

#ifdef PARVEL_FAULT_POINTS
// Before the change is made (its journal line is written): 0, or the code the change is to fail
// with. May end the process.
uint32_t Fault_Before_Change();
// After the change was made. May end the process.
void Fault_After_Change();
// After journal lines were written and flushed: true when their flush is to be told failed. The
// lines are those of the Count changes from the change Ahead after those made so far on (1 for
// lines written before their changes, 0 for the commit, which is counted before its line): a
// batch of lines written ahead fails for any change in it.
bool Fault_Flush_Fails(unsigned Ahead, unsigned Count);
#else
inline uint32_t Fault_Before_Change() {
    return 0;
}
inline void Fault_After_Change() {}
inline bool Fault_Flush_Fails(unsigned, unsigned) {
    return false;
}
#endif
