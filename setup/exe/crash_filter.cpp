/*
 * Lays out a crashed run's closing lines in a static buffer beforehand; on an unhandled exception
 * the filter fills in the digits, writes the lines through the registered record and ends the
 * process. The record and the transaction are plain pointers that their owners set and put back.
 */
#include "setup/exe/crash_filter.h"

#include "setup/operator/exit_codes.h"
#include "setup/transaction/transaction.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

TRecord_File* Crash_Record = nullptr;
const TTransaction* Crash_Transaction = nullptr;

// "Exception: code 0x________ at 0x________\r\nResult: crashed\r\nExit code: _\r\n\r\n", the
// address as wide as a pointer; the filter only puts the digits in.
char Crash_Lines[128];
size_t Crash_Length = 0, Code_At = 0, Address_At = 0, Exit_At = 0;
constexpr int Address_Digits = static_cast<int>(sizeof(uintptr_t) * 2);

// Checks no bounds: the whole text must fit Crash_Lines. With 16 address digits it takes 83 of the
// 128 bytes.
void Append(std::string_view Text) {
    std::memcpy(Crash_Lines + Crash_Length, Text.data(), Text.size());
    Crash_Length += Text.size();
}

// Fills from the right and pads with zeros: 0x1F in 8 digits becomes 0000001F.
void Put_Hex(char* At, uint64_t Value, int Digits) {
    for (int k = Digits; k-- > 0; Value >>= 4)
        At[k] = "0123456789ABCDEF"[Value & 15];
}

LONG WINAPI Record_Crash(EXCEPTION_POINTERS* Info) {
    // The journal stays for the next start, which undoes or finishes what the run began.
    const TExit_Code code = Crash_Transaction && Crash_Transaction->Open() ? Exit_Not_Restored : Exit_Failed;
    if (Crash_Record) {
        const EXCEPTION_RECORD& exception = *Info->ExceptionRecord;
        Put_Hex(Crash_Lines + Code_At, static_cast<uint32_t>(exception.ExceptionCode), 8);
        Put_Hex(Crash_Lines + Address_At, reinterpret_cast<uintptr_t>(exception.ExceptionAddress), Address_Digits);
        // One character is kept for the code, so it must stay below 10.
        Crash_Lines[Exit_At] = static_cast<char>('0' + code);
        Crash_Record->Write_At_Crash(std::string_view(Crash_Lines, Crash_Length));
    }
    // Ends at once, running no destructors or exit handlers on the broken state.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

void Install_Crash_Filter() {
    Crash_Length = 0;
    Append("Exception: code 0x");
    Code_At = Crash_Length;
    Append("00000000 at 0x");
    Address_At = Crash_Length;
    for (int k = 0; k < Address_Digits; ++k)
        Append("0");
    Append("\r\nResult: crashed\r\nExit code: ");
    Exit_At = Crash_Length;
    Append("3\r\n\r\n");
    // Set last, so that the filter never meets half-made lines.
    SetUnhandledExceptionFilter(Record_Crash);
}

TRecord_File* Set_Crash_Record(TRecord_File* Record) {
    TRecord_File* previous = Crash_Record;
    Crash_Record = Record;
    return previous;
}

// Scopes nest and must end in reverse order, as each puts back the one before.
TCrash_Transaction_Scope::TCrash_Transaction_Scope(const TTransaction& Transaction) : m_Previous(Crash_Transaction) {
    Crash_Transaction = &Transaction;
}

TCrash_Transaction_Scope::~TCrash_Transaction_Scope() {
    Crash_Transaction = m_Previous;
}
