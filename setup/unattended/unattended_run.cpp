/*
 * Installs through Install_Package and turns its outcome into the program's exit code.
 */
#include "setup/unattended/unattended_run.h"

#include "setup/installation/installation.h"

TExit_Code Run_Unattended(TTransaction& Transaction, const TPackage_Trust& Trust, TOperator& Operator) {
    return Exit_Code_Of(Install_Package(Transaction, Trust, Operator));
}
