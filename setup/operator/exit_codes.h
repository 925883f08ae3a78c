// The installer's exit codes, the same with and without a window.
#pragma once

enum TExit_Code : int {
    Exit_Installed = 0,
    Exit_Not_Read = 1,        // the package could not be read; /AUDIT: the trail could not be checked (not
                              // elevated, or the trail, key or tail unreadable)
    Exit_Cancelled = 2,       // cancelled by the operator
    Exit_Failed = 3,          // the installation ran and failed, or the program could not start
    Exit_Usage = 4,           // a bad command line, or a question that no switch answers (also /VERIFY
                              // of a "#" package without /DIR)
    Exit_Files_In_Use = 5,    // target files in use (unattended)
    Exit_Already_Running = 6, // another installation is running
    Exit_Not_Trusted = 7,     // the package's signature was refused; nothing was installed
    Exit_Not_Restored = 8,    // failed, and the previous version could not be restored in full
    Exit_Not_Installed = 9    // verifying: a file of the package is missing or different, its folder
                              // (or server program) is missing, or an installation was interrupted
                              // before its commit; /AUDIT: a sealed block of the audit trail was
                              // changed, inserted, replayed, removed or moved, or the trail cut back
};

// The record's words for how a run ended.
inline const char16_t* Exit_Code_Text(TExit_Code Code) {
    switch (Code) {
    case Exit_Installed:
        return u"installed";
    case Exit_Not_Read:
        return u"the package could not be read";
    case Exit_Cancelled:
        return u"cancelled by the operator";
    case Exit_Failed:
        return u"the installation failed";
    case Exit_Usage:
        return u"usage error or a question that no switch answers";
    case Exit_Files_In_Use:
        return u"files in use";
    case Exit_Already_Running:
        return u"another installation is running";
    case Exit_Not_Trusted:
        return u"the package is not trusted";
    case Exit_Not_Restored:
        return u"failed; the previous version could not be restored in full";
    case Exit_Not_Installed:
        return u"the update is not installed";
    }
    return u"?";
}
