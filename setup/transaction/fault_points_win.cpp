/*
 * Makes one chosen change of a run fail, or ends the process around it. Fault_Before_Change counts
 * the changes, and the other two calls compare with that count, so it must be called exactly once
 * per change and before Fault_After_Change. The setting is read once, at first use, and then kept.
 */
#include "setup/transaction/fault_points.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

enum class TFault_Kind { None, Fail, End_Before, End_After, Flush_Fails };

struct TFault {
    TFault_Kind Kind = TFault_Kind::None;
    unsigned long Change = 0;
};

// PARVEL_FAULT=fail:K, end-before:K, end-after:K or flush-fails:K.
TFault Read_Fault() {
    TFault fault;
    char value[64] = {};
    DWORD length = GetEnvironmentVariableA("PARVEL_FAULT", value, sizeof value);
    // For a value that does not fit, the call returns the size it needs, so such a value counts
    // like an unset one: no fault.
    if (length == 0 || length >= sizeof value) return fault;
    const char* colon = std::strchr(value, ':');
    if (!colon) return fault;
    std::string_view kind(value, static_cast<size_t>(colon - value));
    fault.Change = std::strtoul(colon + 1, nullptr, 10);
    if (kind == "fail") fault.Kind = TFault_Kind::Fail;
    if (kind == "end-before") fault.Kind = TFault_Kind::End_Before;
    if (kind == "end-after") fault.Kind = TFault_Kind::End_After;
    if (kind == "flush-fails") fault.Kind = TFault_Kind::Flush_Fails;
    return fault;
}

const TFault& Fault() {
    static const TFault fault = Read_Fault();
    return fault;
}

unsigned long Changes = 0;

// Code 86 tells the tests that the process was ended on purpose.
[[noreturn]] void End_Now() {
    TerminateProcess(GetCurrentProcess(), 86);
    for (;;)
        Sleep(INFINITE);
}

} // namespace

uint32_t Fault_Before_Change() {
    ++Changes;
    if (Changes != Fault().Change) return 0;
    if (Fault().Kind == TFault_Kind::End_Before) End_Now();
    return Fault().Kind == TFault_Kind::Fail ? ERROR_WRITE_FAULT : 0;
}

void Fault_After_Change() {
    if (Changes == Fault().Change && Fault().Kind == TFault_Kind::End_After) End_Now();
}

// With Changes = 3, Ahead = 1 and Count = 4 the lines belong to changes 4 to 7: flush-fails:5
// hits, flush-fails:8 does not.
bool Fault_Flush_Fails(unsigned Ahead, unsigned Count) {
    return Fault().Kind == TFault_Kind::Flush_Fails && Fault().Change >= Changes + Ahead &&
           Fault().Change < Changes + Ahead + Count;
}
