// The maker's commands: keygen and sign. They exist where the tool has a private key's
// cryptography (the host build); elsewhere the list is empty and the tool only verifies.
#pragma once

#include "txepack/tool_command.h"

#include <span>

std::span<const TTool_Command> Signing_Commands();
