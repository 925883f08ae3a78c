#include "tools/texts/refusal_beep.h"

namespace {

// A host has no system beep worth sounding for a programming error of a caller.
void No_Beep() {}

} // namespace

TRefusal_Beep Refusal_Beep = No_Beep;
