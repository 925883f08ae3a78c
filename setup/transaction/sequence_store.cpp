#include "setup/transaction/sequence_store.h"

namespace {

TSequence_Store* Given = nullptr;

} // namespace

TSequence_Store& Sequence_Store() {
    return Given ? *Given : Platform_Sequence_Store();
}

void Use_Sequence_Store(TSequence_Store* Store) {
    Given = Store;
}
