// The Windows tool only verifies: keys are made and packages signed on the build machine.
#include "txepack/signing_commands.h"

std::span<const TTool_Command> Signing_Commands() {
    return {};
}
