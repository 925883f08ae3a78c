/*
 * Runs Verify_Package on the platform's file system, passes its lines on to the record and maps
 * its outcome to an exit code.
 */
#include "setup/unattended/verify_run.h"

#include "setup/installation/verification.h"

TExit_Code Verify_Installed(TOperator& Operator, TInstallation_Record& Record) {
    TVerify_Outcome outcome = Verify_Package(
        Platform_File_System(), Operator,
        [&](std::u16string_view Label, const std::u16string& Text) { Record.Line(Label, Text); });
    switch (outcome) {
    case TVerify_Outcome::Installed:
        return Exit_Installed;
    case TVerify_Outcome::Not_Installed:
        return Exit_Not_Installed;
    case TVerify_Outcome::Unanswerable:
        return Exit_Usage;
    }
    // Reached only by a value outside the three cases, which then counts as not installed.
    return Exit_Not_Installed;
}
