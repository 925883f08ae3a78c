// A run that would show a window needs a window station that someone sees: under a deployment
// agent or a scheduled task in session 0 every message box would wait for ever.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The bit of a window station's flags that says it is visible (WSF_VISIBLE).
inline constexpr uint32_t Station_Visible_Flag = 1;

inline constexpr std::u16string_view No_Desktop_Text = u"no interactive desktop: start it with /SILENT";

// True when the run must end before it shows anything: it would show a window and its window
// station is not visible. Flags that could not be read refuse nothing.
bool Refused_For_No_Desktop(bool Shows_Window, std::optional<uint32_t> Station_Flags);

// The flags of this process's window station; none when they cannot be read.
std::optional<uint32_t> Window_Station_Flags();
