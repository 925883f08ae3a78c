/*
 * Sounds the Windows default beep when a keyed text is refused.
 */
#include "tools/texts/refusal_beep.h"

#include <windows.h>

namespace {

void Default_Message_Beep() {
    MessageBeep(MB_OK);
}

} // namespace

TRefusal_Beep Refusal_Beep = Default_Message_Beep;
