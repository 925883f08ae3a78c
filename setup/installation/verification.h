// Whether a package is installed: every target file compared byte for byte with the package's
// content. Nothing changes on disk: no safety copy, no folder, no question that waits.
#pragma once

#include "setup/operator/operator.h"
#include "setup/transaction/file_system.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

enum class TVerify_Outcome {
    Installed,     // every target is there and equal
    Not_Installed, // a target is missing, different or cannot be read
    Unanswerable   // the target directory of a "#" package is not given
};

// Receives one line per target: "Label", "PATH  -  state".
using TVerify_Report = std::function<void(std::u16string_view Label, const std::u16string& Text)>;

// Compares the targets of the package read into Update_Package and Package_Buffer. A "#" package
// settles its directory through Operator as an installation would (the unattended operator:
// /DIR); the single-program kind compares DORNE.Exe there, the server kind the highest-numbered
// RQ_nnnn.Exe.
TVerify_Outcome Verify_Package(TFile_System& Files, TOperator& Operator, const TVerify_Report& Report);
