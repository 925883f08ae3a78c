#include "setup/field/interactive_desktop.h"

#include <windows.h>

std::optional<uint32_t> Window_Station_Flags() {
    // The station's handle belongs to the process and must not be closed.
    HWINSTA station = GetProcessWindowStation();
    USEROBJECTFLAGS flags{};
    if (!station || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr))
        return std::nullopt;
    return static_cast<uint32_t>(flags.dwFlags);
}
