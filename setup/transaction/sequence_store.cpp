/*
 * Hands out the store last given, which must outlive its use, or else the platform's.
 */
#include "setup/transaction/sequence_store.h"

namespace {

TSequence_Store* Given_Store = nullptr;

} // namespace

TSequence_Store& Sequence_Store() {
    return Given_Store ? *Given_Store : Platform_Sequence_Store();
}

void Use_Sequence_Store(TSequence_Store* Store) {
    Given_Store = Store;
}
