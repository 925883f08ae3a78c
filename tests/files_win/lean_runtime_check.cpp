// The shipped exe's own thread primitives (tools/runtime), linked into this runner as into the
// exe: static locals, exception globals and thread keys from threads that race. A plain runner:
// GoogleTest starts threads through winpthread, which cannot share an exe with these.
#include <windows.h>

#include <pthread.h>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

namespace {

// A plain int, changed without interlocking. Expect() therefore runs on a worker thread only where
// Run_Threads() starts a single one and the main thread waits; bodies that race count with
// InterlockedIncrement and are checked after the join.
int Failures = 0;

void Expect(bool holds, const char* what, int line)
{
    if (!holds) {
        std::printf("FAIL line %d: %s\n", line, what);
        ++Failures;
    }
}

#define EXPECT_EQ(a, b) Expect((a) == (b), #a " == " #b, __LINE__)
// Unlike GoogleTest's, the ASSERT forms here only count the failure and go on with the next
// statement.
#define ASSERT_EQ(a, b) EXPECT_EQ(a, b)
#define ASSERT_NE(a, b) Expect((a) != (b), #a " != " #b, __LINE__)
// The suite name is dropped and the test becomes a plain function: names must differ across
// suites, and main() has to call each test itself.
#define TEST(suite, name) void name()

// Starts count Win32 threads on body and waits for all of them.
template <typename TBody>
void Run_Threads(int count, TBody& body)
{
    // CreateThread takes a plain WINAPI function with one void*, so the address of body travels as
    // that argument and is cast back here. All threads run the same closure, not copies of it.
    struct TStart {
        static DWORD WINAPI Run(void* body)
        {
            (*static_cast<TBody*>(body))();
            return 0;
        }
    };
    std::vector<HANDLE> threads;
    for (int i = 0; i < count; ++i) {
        HANDLE thread = CreateThread(nullptr, 0, TStart::Run, &body, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        threads.push_back(thread);
    }
    for (HANDLE thread : threads) {
        EXPECT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
        CloseHandle(thread);
    }
}

LONG Slow_Builds = 0;

struct TSlow {
    TSlow()
    {
        InterlockedIncrement(&Slow_Builds);
        Sleep(50); // the other threads arrive while this one builds
        // Ready is 0 from its initializer until this line, so a thread let through during the
        // Sleep would read 0 and be counted in seen_unready.
        Ready = 1;
    }
    LONG Ready = 0;
};

TEST(Lean_Runtime, Static_Local_Built_Once_While_Threads_Race)
{
    LONG seen_unready = 0;
    auto body = [&] {
        // One object for all eight threads, since they share the lambda's code. The first to
        // arrive builds it and the others must block here until the constructor returns.
        static TSlow slow;
        if (slow.Ready != 1)
            InterlockedIncrement(&seen_unready);
    };
    Run_Threads(8, body);
    EXPECT_EQ(Slow_Builds, 1);
    EXPECT_EQ(seen_unready, 0);
}

int Failing_Builds_Left = 1;

int Build_Or_Throw()
{
    // The old value is compared: the first call sees 1, throws and leaves 0; the second sees 0 and
    // returns 42.
    if (Failing_Builds_Left-- > 0)
        throw std::runtime_error("first build fails");
    return 42;
}

TEST(Lean_Runtime, Static_Local_Built_Again_After_Its_Build_Threw)
{
    auto get = [] {
        // An initializer that throws leaves the static unbuilt, so the next call runs it again.
        // Once it has succeeded, the third call just reads the stored 42.
        static int value = Build_Or_Throw();
        return value;
    };
    bool threw = false;
    try {
        get();
    } catch (const std::runtime_error&) {
        threw = true;
    }
    EXPECT_EQ(threw, true);
    EXPECT_EQ(get(), 42);
    EXPECT_EQ(get(), 42);
}

TEST(Lean_Runtime, A_Fresh_Threads_First_Throw_Keeps_Its_Last_Error)
{
    // The first throw of a thread creates its exception globals (a thread key): the error code
    // read for the exception after a failed call must survive that.
    LONG kept = 0;
    auto body = [&] {
        SetLastError(ERROR_SHARING_VIOLATION);
        try {
            throw std::runtime_error("failed call");
        } catch (const std::runtime_error&) {
            if (GetLastError() == ERROR_SHARING_VIOLATION)
                InterlockedIncrement(&kept);
        }
    };
    Run_Threads(4, body);
    EXPECT_EQ(kept, 4);
}

TEST(Lean_Runtime, Exceptions_In_Flight_Stay_Apart_Between_Threads)
{
    LONG right = 0;
    auto body = [&] {
        const DWORD own = GetCurrentThreadId();
        for (int i = 0; i < 200; ++i) {
            try {
                throw own;
            } catch (DWORD caught) {
                // On entering the handler the exception counts as caught, so this thread must see
                // 0 in flight, whatever the other three are throwing.
                if (caught == own && std::uncaught_exceptions() == 0)
                    InterlockedIncrement(&right);
            }
        }
    };
    Run_Threads(4, body);
    EXPECT_EQ(right, 4 * 200);
}

LONG Destroyed = 0;
void* Destroyed_Value = nullptr;

void Destroy(void* value)
{
    // Runs on the ending thread. The main thread reads the value only after waiting for that
    // thread, so a plain write is enough.
    Destroyed_Value = value;
    InterlockedIncrement(&Destroyed);
}

TEST(Lean_Runtime, A_Keys_Destructor_Runs_When_Its_Thread_Ends)
{
    pthread_key_t key;
    ASSERT_EQ(pthread_key_create(&key, Destroy), 0);
    int datum = 0;
    LONG read_back = 0;
    auto body = [&] {
        // Set before the key is used: reading and setting a thread's value must both leave the
        // last error as it was.
        SetLastError(ERROR_ACCESS_DENIED);
        EXPECT_EQ(pthread_getspecific(key), nullptr);
        EXPECT_EQ(pthread_setspecific(key, &datum), 0);
        if (pthread_getspecific(key) == &datum && GetLastError() == ERROR_ACCESS_DENIED)
            InterlockedIncrement(&read_back);
    };
    Run_Threads(1, body);
    EXPECT_EQ(read_back, 1);
    EXPECT_EQ(Destroyed, 1);
    EXPECT_EQ(Destroyed_Value, &datum);
    EXPECT_EQ(pthread_getspecific(key), nullptr); // this thread never set it
}

LONG Once_Runs = 0;

void Run_Once_Slowly()
{
    InterlockedIncrement(&Once_Runs);
    Sleep(50);
}

TEST(Lean_Runtime, Once_Runs_Its_Routine_Once_And_Others_Wait_For_It)
{
    static pthread_once_t once = PTHREAD_ONCE_INIT;
    LONG saw_it_run = 0;
    auto body = [&] {
        pthread_once(&once, Run_Once_Slowly);
        if (Once_Runs == 1)
            InterlockedIncrement(&saw_it_run);
    };
    Run_Threads(6, body);
    EXPECT_EQ(Once_Runs, 1);
    EXPECT_EQ(saw_it_run, 6);
}

} // namespace

int main()
{
    // Each test runs once per process, as the statics and counters are never reset: on a second
    // call the failing build would no longer throw and Destroyed would reach 2.
    Static_Local_Built_Once_While_Threads_Race();
    Static_Local_Built_Again_After_Its_Build_Threw();
    A_Fresh_Threads_First_Throw_Keeps_Its_Last_Error();
    Exceptions_In_Flight_Stay_Apart_Between_Threads();
    A_Keys_Destructor_Runs_When_Its_Thread_Ends();
    Once_Runs_Its_Routine_Once_And_Others_Wait_For_It();
    std::printf("%s: %d failures\n", Failures ? "FAIL" : "OK", Failures);
    return Failures ? 1 : 0;
}
