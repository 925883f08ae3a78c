// One installation at a time on a computer: the named mutex Global\ParvelSetup, held for the
// whole run. Rollout scripts may wait on the same name. Nothing changes the name: tests that run
// installers side by side give each a Wine prefix of its own.
//
// The lock fails closed: a run goes on only when it owns the mutex. Anything else that holds the
// name (another run, a process of a user this run may not look past, an object of another kind
// that anyone can create) ends the run with 6, and the record says which.
#pragma once

#include "winui/unique_handle.h"

#include <functional>
#include <string>

inline constexpr const wchar_t* Installation_Lock_Name = L"Global\\ParvelSetup";

// How the attempt to take the lock ended.
enum class TLock_State {
    Owned,                // this run owns the mutex
    Held_By_Another_Run,  // the mutex is owned by someone else after waiting
    Not_Openable,         // the mutex exists where this user may not even wait on it
    Name_Of_Another_Kind, // the name is held by an object that is no mutex (an event, a section)
    System_Error          // any other failure, with the system's code
};

class TInstallation_Lock {
  public:
    // Takes the mutex Installation_Lock_Name, waiting up to Wait_Seconds for whatever holds the
    // name to let it go (Waiting hears of it, with the cause, before the wait begins). One left
    // behind by a run that died is taken (Abandoned says so).
    explicit TInstallation_Lock(unsigned Wait_Seconds = 0,
                                const std::function<void(TLock_State)>& Waiting = {});
    ~TInstallation_Lock();
    TInstallation_Lock(const TInstallation_Lock&) = delete;
    TInstallation_Lock& operator=(const TInstallation_Lock&) = delete;
    bool Held() const { return m_State == TLock_State::Owned; }
    bool Abandoned() const { return m_Abandoned; }
    TLock_State State() const { return m_State; }
    // The system's code of the failure that decided State (0 when owned or held by another run).
    unsigned long Error() const { return m_Error; }

  private:
    // One attempt to open or make the mutex: true with m_Mutex valid, else m_State and m_Error
    // say why.
    bool Open();

    winui::Kernel_Handle m_Mutex;
    TLock_State m_State = TLock_State::System_Error;
    unsigned long m_Error = 0;
    bool m_Abandoned = false;
};

// Why the lock is not this run's, for the record ("Lock: ..."): names the cause and, where no
// run holds it, that a person must look.
std::u16string Lock_Refusal_Line(TLock_State State, unsigned long Error);

// The message for the operator (English and German) when State is not Held_By_Another_Run,
// which keeps its own text.
std::u16string Lock_Refusal_Message(TLock_State State, unsigned long Error);
