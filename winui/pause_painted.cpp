#include "winui/pause_painted.h"

#include <windows.h>

// Only paint and sent messages are handled: GetMessage would also deliver the operator's clicks,
// which must not start anything while the installation runs.
void Pause_Painted(unsigned Milliseconds) {
    const ULONGLONG End = GetTickCount64() + Milliseconds;
    for (;;) {
        MSG Message{};
        // PeekMessage also answers every message sent from other threads or programs.
        while (PeekMessageW(&Message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
            DispatchMessageW(&Message);
        const ULONGLONG Now = GetTickCount64();
        if (Now >= End) return;
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(End - Now), QS_PAINT | QS_SENDMESSAGE, 0);
    }
}
