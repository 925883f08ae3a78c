#include "setup/field/journal_state.h"

// No journal is kept yet: nothing ever waits, and no transaction is ever open.
bool Interrupted_Installation_Waiting() {
    return false;
}

bool Installation_Transaction_Open() {
    return false;
}
