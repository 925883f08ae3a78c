#include "setup/field/installation_lock.h"

#include <windows.h>

TInstallation_Lock::TInstallation_Lock() {
    m_Mutex.Reset(CreateMutexW(nullptr, FALSE, Installation_Lock_Name));
    if (!m_Mutex.Valid()) {
        // Access denied: another user's run holds it. Any other failure: no lock to be had here,
        // which must not stop the installation.
        m_Held = GetLastError() != ERROR_ACCESS_DENIED;
        return;
    }
    DWORD result = WaitForSingleObject(m_Mutex.Get(), 0);
    m_Held = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

TInstallation_Lock::~TInstallation_Lock() {
    if (m_Held && m_Mutex.Valid()) ReleaseMutex(m_Mutex.Get());
}
