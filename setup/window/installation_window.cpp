/*
 * Runs the installation for the window's button, then closes the form with an exit code or leaves
 * it open for another try.
 */
#include "setup/window/installation_window.h"

#include "setup/installation/installation.h"
#include "tools/texts/language_text.h"

void Start_Installation_In_Window(TTransaction& Transaction, const TPackage_Trust& Trust, TForm1& Form,
                                  TOperator& Operator, TInstallation_Record& Record) {
    Record.Line(u"Start Installation", u"language " + std::u16string(1, Current_Language));
    TInstall_Outcome outcome = Install_Package(Transaction, Trust, Operator);
    // A cancelled question leaves the window open: the button can be pressed again.
    if (outcome == TInstall_Outcome::Cancelled) {
        Record.Line(u"Cancelled", u"nothing changed; the window stays open");
        return;
    }
    // Set before Close, because the form starts with Exit_Cancelled and would otherwise report a
    // finished installation as cancelled.
    Form.Exit_Code = Exit_Code_Of(outcome);
    Form.Close();
}
