// The beep with which a malformed keyed text is refused. The platform file gives the default
// (the system's default beep on Windows, silence elsewhere); tests replace it to observe it.
#pragma once

using TRefusal_Beep = void (*)();

extern TRefusal_Beep Refusal_Beep;
