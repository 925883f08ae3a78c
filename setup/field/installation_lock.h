// One installation of a kind at a time on a computer: a file held open without sharing for the
// whole run. An elevated run's lock is ParvelSetup.lock in the installer's own folder, which only
// SYSTEM and Administrators may open, so that no standard user can take or hold it (the named
// mutex of earlier versions could be held by anyone); an unelevated run's lies beside its own
// journal in the user's local application data. The two kinds do not exclude each other: an
// unelevated run can only change what its user may change anyway, keeps its journal and its
// rollback store apart, and an elevated run never acts on the user's journal.
//
// While the folder where earlier versions kept theirs exists (and is an administrator's), an
// elevated run holds that lock too: an earlier exe holding it is another run (6). A hold on one
// that others may open proves nothing (Earlier_Lock_Hold_Counts): the run goes on without it, and
// says so (Earlier_Note).
//
// The lock fails closed: a run goes on only when it holds the file. Another run of the same kind
// holding it ends this one with 6; a lock that cannot be taken for any other reason (its folder
// refused, a link in its place, a system error) with 3, and the record says which.
#pragma once

#include "winui/unique_handle.h"

#include <functional>
#include <string>

inline constexpr const char16_t* Installation_Lock_Name = u"ParvelSetup.lock";

// How the attempt to take the lock ended.
enum class TLock_State {
    Owned,               // this run holds the file
    Held_By_Another_Run, // another run of the same kind holds it, also after waiting
    Refused,             // its folder cannot be used, or the file is not what its path names
    System_Error         // any other failure, with the system's code
};

class TInstallation_Lock {
  public:
    // Takes the lock of this run's kind, waiting up to Wait_Seconds for another run that holds it
    // to end (Waiting hears of it before the wait begins).
    explicit TInstallation_Lock(unsigned Wait_Seconds = 0, const std::function<void()>& Waiting = {});
    TInstallation_Lock(const TInstallation_Lock&) = delete;
    TInstallation_Lock& operator=(const TInstallation_Lock&) = delete;
    bool Held() const { return m_State == TLock_State::Owned; }
    TLock_State State() const { return m_State; }
    // The system's code of the failure that decided State (0 when owned or held by another run).
    unsigned long Error() const { return m_Error; }
    // The lock's file, and why it was refused (Refused).
    const std::u16string& Path() const { return m_Path; }
    const std::u16string& Refusal() const { return m_Refusal; }
    // Why the earlier versions' lock was not held, when it was held by someone else; else empty.
    const std::u16string& Earlier_Note() const { return m_Earlier_Note; }

  private:
    // One attempt: true when the file is held, else m_State and m_Error say why.
    bool Try();

    // While the folder of earlier versions exists: their lock too, so that an earlier exe started
    // from another channel does not run at the same time as this one.
    bool Take_Earlier_Lock();

    winui::File_Handle m_File;
    winui::File_Handle m_Earlier_File;
    std::u16string m_Path;
    std::u16string m_Refusal;
    std::u16string m_Earlier_Note;
    TLock_State m_State = TLock_State::System_Error;
    unsigned long m_Error = 0;
};

// Why the lock is not this run's, for the record ("Lock: ..."): names the file and the cause.
std::u16string Lock_Refusal_Line(const TInstallation_Lock& Lock);

// The message for the operator (English and German) when the lock is refused or cannot be taken
// (another run holding it keeps its own text).
std::u16string Lock_Refusal_Message(const TInstallation_Lock& Lock);
