#include "setup/transaction/sequence_store.h"

#include <cstdio>
#include <cstdlib>

// The host runs the transaction in its tests only; one that commits a sequence gives a store.
TSequence_Store& Platform_Sequence_Store() {
    std::fputs("no sequence store given: a host test must call Use_Sequence_Store\n", stderr);
    std::abort();
}
