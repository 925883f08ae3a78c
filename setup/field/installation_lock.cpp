#include "setup/field/installation_lock.h"

#include "tools/texts/number_text.h"

#include <windows.h>
#include <sddl.h>

namespace {

// SYSTEM and Administrators have full access; everyone may wait on the mutex (SYNCHRONIZE) and
// release it once owned (MUTEX_MODIFY_STATE), so that the run of any user, elevated or not, can
// queue behind another instead of being refused for want of rights.
constexpr const wchar_t* Lock_Security = L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100001;;;WD)";

// Between two tries to open a name held by something that is no mutex.
constexpr DWORD Poll_Ms = 250;

std::u16string Lock_Name() {
    return reinterpret_cast<const char16_t*>(Installation_Lock_Name);
}

std::u16string Code_Text(unsigned long Error) {
    return Decimal_Text(static_cast<int64_t>(Error));
}

} // namespace

TInstallation_Lock::TInstallation_Lock(unsigned Wait_Seconds,
                                       const std::function<void(TLock_State)>& Waiting) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(Wait_Seconds) * 1000;
    bool told = false;
    auto remaining = [&]() -> DWORD {
        const ULONGLONG now = GetTickCount64();
        return now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    };
    auto tell = [&](TLock_State Cause) {
        if (!told && Waiting) Waiting(Cause);
        told = true;
    };
    for (;;) {
        if (Open()) {
            DWORD result = WaitForSingleObject(m_Mutex.Get(), 0);
            if (result == WAIT_TIMEOUT && remaining() > 0) {
                tell(TLock_State::Held_By_Another_Run);
                result = WaitForSingleObject(m_Mutex.Get(), remaining());
            }
            if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) {
                m_State = TLock_State::Owned;
                m_Abandoned = result == WAIT_ABANDONED;
            } else if (result == WAIT_TIMEOUT) {
                m_State = TLock_State::Held_By_Another_Run;
            } else {
                m_State = TLock_State::System_Error;
                m_Error = GetLastError();
            }
            return;
        }
        // The name may be let go within the wait (a process that held it ends): try again.
        const DWORD left = remaining();
        if (left == 0) return;
        tell(m_State);
        Sleep(left < Poll_Ms ? left : Poll_Ms);
    }
}

bool TInstallation_Lock::Open() {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(Lock_Security, SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
        m_State = TLock_State::System_Error;
        m_Error = GetLastError();
        return false;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    // Only the rights the lock needs: a mutex made by another user's process with rights of its
    // own may still grant these.
    m_Mutex.Reset(CreateMutexExW(&attributes, Installation_Lock_Name, 0, SYNCHRONIZE | MUTEX_MODIFY_STATE));
    DWORD error = m_Mutex.Valid() ? 0 : GetLastError();
    LocalFree(descriptor);
    if (error == ERROR_ACCESS_DENIED) {
        // A mutex made by another user's process (an elevated script that waited on it and is
        // still open) may grant waiting alone; whether a run holds it, the wait tells. Owned
        // with SYNCHRONIZE only, it cannot be released: it is let go at the end of the process,
        // and the next run finds it abandoned.
        m_Mutex.Reset(OpenMutexW(SYNCHRONIZE, FALSE, Installation_Lock_Name));
        error = m_Mutex.Valid() ? 0 : GetLastError();
    }
    if (error == 0) return true;
    m_Error = error;
    m_State = error == ERROR_ACCESS_DENIED    ? TLock_State::Not_Openable
              : error == ERROR_INVALID_HANDLE ? TLock_State::Name_Of_Another_Kind
                                              : TLock_State::System_Error;
    return false;
}

TInstallation_Lock::~TInstallation_Lock() {
    if (m_State == TLock_State::Owned) ReleaseMutex(m_Mutex.Get());
}

std::u16string Lock_Refusal_Line(TLock_State State, unsigned long Error) {
    const std::u16string code = u" (system error " + Code_Text(Error) + u")";
    switch (State) {
    case TLock_State::Owned:
        return {};
    case TLock_State::Held_By_Another_Run:
        return Lock_Name() + u" is held by another run";
    case TLock_State::Not_Openable:
        return Lock_Name() + u" is held where this user may not open it" + code +
               u"; it may be no installation: a person must look";
    case TLock_State::Name_Of_Another_Kind:
        return u"the name " + Lock_Name() + u" is taken by an object of another kind" + code +
               u", not by an installation: a person must look";
    case TLock_State::System_Error:
        break;
    }
    return Lock_Name() + u" cannot be taken" + code;
}

std::u16string Lock_Refusal_Message(TLock_State State, unsigned long Error) {
    std::u16string why, warum;
    switch (State) {
    case TLock_State::Not_Openable:
        why = u"the lock " + Lock_Name() + u" is held where this user may not open it";
        warum =
            u"die Sperre " + Lock_Name() + u" wird gehalten, wo dieser Benutzer sie nicht \u00f6ffnen darf";
        break;
    case TLock_State::Name_Of_Another_Kind:
        why = u"the name of its lock " + Lock_Name() + u" is taken by an object that is no lock";
        warum =
            u"der Name ihrer Sperre " + Lock_Name() + u" ist von einem Objekt belegt, das keine Sperre ist";
        break;
    default:
        why = u"its lock " + Lock_Name() + u" cannot be taken (system error " + Code_Text(Error) + u")";
        warum = u"ihre Sperre " + Lock_Name() + u" kann nicht genommen werden (Systemfehler " +
                Code_Text(Error) + u")";
        break;
    }
    return u"The installation cannot begin: " + why + u". Please ask your administrator.\r\n" +
           u"Die Installation kann nicht beginnen: " + warum + u". Bitte fragen Sie Ihren Administrator.";
}
