// The shipped exe's own thread primitives for what libstdc++ and libgcc ask of winpthread: the
// guards of static locals, the once and the thread keys behind exception globals (emutls) and
// frame registration. winpthread's versions of these live in its thread object, which brings its
// whole thread layer along (about 28 KB of a 32-bit exe that has to stay small). These keep the
// same contracts on plain Win32: safe between threads, key destructors run at thread exit (fiber
// storage callbacks), and the thread's last error left as it was, since a throw reaches the keys
// between a failed call and the GetLastError() that builds its exception.
// Linked only into exes that start no thread of their own through winpthread: one that did would
// bring in the thread object as well, and the link would fail on the doubly defined names.
#include <windows.h>

#include <cerrno>

namespace {

// One lock and one wake-up for every guard and once: their waits are rare and short.
SRWLOCK Init_Lock = SRWLOCK_INIT;
CONDITION_VARIABLE Init_Done = CONDITION_VARIABLE_INIT;

// Keeps the thread's last error over a call into the system.
class TKeep_Last_Error {
public:
    TKeep_Last_Error() : Error(GetLastError()) {}
    ~TKeep_Last_Error() { SetLastError(Error); }
    TKeep_Last_Error(const TKeep_Last_Error&) = delete;
    TKeep_Last_Error& operator=(const TKeep_Last_Error&) = delete;

private:
    DWORD Error;
};

// Waits while another thread runs the initialisation marked by *pending, under Init_Lock.
void Wait_While_Pending(const volatile unsigned char* pending)
{
    while (*pending) {
        SleepConditionVariableSRW(&Init_Done, &Init_Lock, INFINITE, 0);
    }
}

// Ends a pending initialisation: done (its first byte set for the compiler's fast path) or given up.
void End_Guard(long long* guard, bool done)
{
    TKeep_Last_Error keep;
    auto* bytes = reinterpret_cast<unsigned char*>(guard);
    AcquireSRWLockExclusive(&Init_Lock);
    if (done) {
        __atomic_store_n(&bytes[0], 1, __ATOMIC_RELEASE);
    }
    bytes[1] = 0;
    ReleaseSRWLockExclusive(&Init_Lock);
    WakeAllConditionVariable(&Init_Done);
}

using TKey_Destructor = void (*)(void*);

// Fiber storage callbacks are stdcall and get only the value: one callback per key that has a
// destructor (the runtime makes one such key; a few spare).
constexpr LONG Destructor_Slots = 4;
TKey_Destructor Destructors[Destructor_Slots];
LONG Destructor_Slots_Taken = 0;

template <int Slot>
VOID NTAPI Run_Destructor(PVOID value)
{
    if (value) {
        Destructors[Slot](value);
    }
}

constexpr PFLS_CALLBACK_FUNCTION Destructor_Callbacks[Destructor_Slots] = {
    Run_Destructor<0>, Run_Destructor<1>, Run_Destructor<2>, Run_Destructor<3>};

} // namespace

// The generic C++ ABI guard: byte 0 set once the object is built (read inline by the compiler),
// byte 1 set while one thread builds it.
extern "C" int __cxa_guard_acquire(long long* guard)
{
    auto* bytes = reinterpret_cast<unsigned char*>(guard);
    if (__atomic_load_n(&bytes[0], __ATOMIC_ACQUIRE)) {
        return 0;
    }
    TKeep_Last_Error keep;
    AcquireSRWLockExclusive(&Init_Lock);
    Wait_While_Pending(&bytes[1]);
    const bool first = !bytes[0];
    if (first) {
        bytes[1] = 1;
    }
    ReleaseSRWLockExclusive(&Init_Lock);
    return first;
}

extern "C" void __cxa_guard_release(long long* guard)
{
    End_Guard(guard, true);
}

extern "C" void __cxa_guard_abort(long long* guard)
{
    End_Guard(guard, false);
}

// pthread_once_t is a long starting at 0: 1 while the routine runs, 2 once it has run.
extern "C" int pthread_once(long* once, void (*routine)(void))
{
    if (__atomic_load_n(once, __ATOMIC_ACQUIRE) == 2) {
        return 0;
    }
    TKeep_Last_Error keep;
    AcquireSRWLockExclusive(&Init_Lock);
    while (*once == 1) {
        SleepConditionVariableSRW(&Init_Done, &Init_Lock, INFINITE, 0);
    }
    const bool first = *once == 0;
    if (first) {
        *once = 1;
    }
    ReleaseSRWLockExclusive(&Init_Lock);
    if (first) {
        routine();
        AcquireSRWLockExclusive(&Init_Lock);
        __atomic_store_n(once, 2, __ATOMIC_RELEASE);
        ReleaseSRWLockExclusive(&Init_Lock);
        WakeAllConditionVariable(&Init_Done);
    }
    return 0;
}

extern "C" int pthread_key_create(unsigned* key, TKey_Destructor destructor)
{
    TKeep_Last_Error keep;
    PFLS_CALLBACK_FUNCTION callback = nullptr;
    if (destructor) {
        const LONG slot = InterlockedIncrement(&Destructor_Slots_Taken) - 1;
        if (slot >= Destructor_Slots) {
            return EAGAIN;
        }
        Destructors[slot] = destructor;
        callback = Destructor_Callbacks[slot];
    }
    const DWORD index = FlsAlloc(callback);
    if (index == FLS_OUT_OF_INDEXES) {
        return EAGAIN;
    }
    *key = index;
    return 0;
}

extern "C" void* pthread_getspecific(unsigned key)
{
    TKeep_Last_Error keep;
    return FlsGetValue(key);
}

extern "C" int pthread_setspecific(unsigned key, const void* value)
{
    TKeep_Last_Error keep;
    return FlsSetValue(key, const_cast<void*>(value)) ? 0 : EINVAL;
}
