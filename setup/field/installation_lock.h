// One installation at a time on a computer: the named mutex Global\ParvelSetup, held for the
// whole run. Rollout scripts may wait on the same name. Nothing changes the name: tests that run
// installers side by side give each a Wine prefix of its own.
#pragma once

#include "winui/unique_handle.h"

#include <functional>

inline constexpr const wchar_t* Installation_Lock_Name = L"Global\\ParvelSetup";

class TInstallation_Lock {
  public:
    // Takes the mutex Installation_Lock_Name, waiting up to Wait_Seconds for another run to end
    // (Waiting hears of it before the wait begins). One left behind by a run that died is taken
    // (Abandoned says so).
    explicit TInstallation_Lock(unsigned Wait_Seconds = 0, const std::function<void()>& Waiting = {});
    ~TInstallation_Lock();
    TInstallation_Lock(const TInstallation_Lock&) = delete;
    TInstallation_Lock& operator=(const TInstallation_Lock&) = delete;
    bool Held() const { return m_Held; }
    bool Abandoned() const { return m_Abandoned; }

  private:
    winui::Kernel_Handle m_Mutex;
    bool m_Held = false;
    bool m_Owned = false; // this run owns the mutex and releases it
    bool m_Abandoned = false;
};
