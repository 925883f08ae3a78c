/*
 * Starts the block before anything else is added, then names the trusted test key; when there is
 * none, no Build line is written.
 */
#include "setup/exe/record_start.h"

#include "setup/field/record_file.h"
#include "setup/trust/trusted_keys.h"

void Start_Record_Block(TInstallation_Record& Record) {
    Record.Start(Local_Time_Text(), u"2.1");
    const std::string_view test_key = Trusted_Test_Key_Id();
    if (test_key.empty()) return;
    Record.Line(u"Build", u"development build; it trusts the test key " +
                              std::u16string(test_key.begin(), test_key.end()) +
                              u", whose private half is public");
}
