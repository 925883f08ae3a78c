#include "setup/field/installation_lock.h"

#include <windows.h>

TInstallation_Lock::TInstallation_Lock(unsigned Wait_Seconds, const std::function<void()>& Waiting) {
    m_Mutex.Reset(CreateMutexW(nullptr, FALSE, Installation_Lock_Name));
    if (!m_Mutex.Valid()) {
        // Access denied: the mutex exists and another user's process holds a handle to it (an
        // elevated script that waited on it and is still open); that alone is no running
        // installation. Whether one runs, the wait tells, which SYNCHRONIZE allows.
        if (GetLastError() != ERROR_ACCESS_DENIED) {
            // No lock to be had here, which must not stop the installation.
            m_Held = true;
            return;
        }
        // With SYNCHRONIZE alone the mutex cannot be released: it is then let go at the end of
        // the process, and the next run finds it abandoned.
        m_Mutex.Reset(OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, Installation_Lock_Name));
        if (!m_Mutex.Valid()) m_Mutex.Reset(OpenMutexW(SYNCHRONIZE, FALSE, Installation_Lock_Name));
        // Not even that: it cannot be told whether an installation runs, so it is taken as running.
        if (!m_Mutex.Valid()) return;
    }
    DWORD result = WaitForSingleObject(m_Mutex.Get(), 0);
    if (result == WAIT_TIMEOUT && Wait_Seconds > 0) {
        if (Waiting) Waiting();
        result = WaitForSingleObject(m_Mutex.Get(), Wait_Seconds * 1000);
    }
    m_Owned = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    m_Held = m_Owned;
    m_Abandoned = result == WAIT_ABANDONED;
}

TInstallation_Lock::~TInstallation_Lock() {
    if (m_Owned) ReleaseMutex(m_Mutex.Get());
}
