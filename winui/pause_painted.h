// A pause that keeps the program's windows painted and answering.
#pragma once

// Waits Milliseconds while windows still paint and sent messages (such as WM_GETTEXT from
// another program) are answered; the operator's input waits in the queue until afterwards.
void Pause_Painted(unsigned Milliseconds);
