/*
 * Decides from flags already read, so it needs no Windows call.
 */
#include "setup/field/interactive_desktop.h"

bool Refused_For_No_Desktop(bool Shows_Window, std::optional<uint32_t> Station_Flags) {
    return Shows_Window && Station_Flags && (*Station_Flags & Station_Visible_Flag) == 0;
}
