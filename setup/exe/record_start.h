// The first lines of every block the exe writes to the record: the time and version, and in a
// development build that it trusts the test key, so that no record of it passes for a release's.
#pragma once

#include "setup/field/installation_record.h"

void Start_Record_Block(TInstallation_Record& Record);
