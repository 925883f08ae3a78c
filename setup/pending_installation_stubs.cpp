// Stand-ins for the installation's handlers until the real ones land: the first activation
// shows the file-open dialog and stops there.
#include "setup/installation_plan.h"
#include "setup/main_form.h"
#include "setup/update_package_window.h"

bool Read_Package() {
    Form1->OpenDialog1->Set_Filter(u"E-Mail-Datei (*.TXE)|*.TXE");
    Form1->OpenDialog1->Set_FilterIndex(1);
    Form1->OpenDialog1->Set_InitialDir(u"c:\\");
    Form1->OpenDialog1->Execute();
    return false;
}

void Build_Plan_Text() {}

void TForm1::Button2Click() {}
