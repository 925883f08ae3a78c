#include "setup/unattended/unattended_run.h"

#include "setup/installation/installation.h"

TExit_Code Run_Unattended(TTransaction& Transaction, TOperator& Operator) {
    return Exit_Code_Of(Install_Package(Transaction, Operator));
}
