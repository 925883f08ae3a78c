#include "setup/installation/installation_run.h"

#include "package/update_package.h"
#include "setup/installation/copy_and_exchange.h"
#include "setup/installation/installation_plan.h"
#include "tools/texts/language_text.h"

std::u16string Progress_Text;

bool Run_Installation(TOperator& Operator) {
    TUpdate_Package& package = Update_Package;
    Install_Error = false;
    Progress_Text = u" -------------- " + Language_Text(u"Installation in progress~Installation l\u00e4uft") +
                    u" ------------------\r\n\r\n" +
                    Language_Text(u" 1. Creating safety copies~ 1. Erstellen von Sicherheitskopien") +
                    u"\r\n\r\n";
    Operator.Show_Progress(Progress_Text);

    if (package.Package_Mode == u'U') {
        Progress_Text += Make_Safety_Copies(package.Rename_List, true, true, &Operator);
        Operator.Show_Progress(Progress_Text);
        Progress_Text += Make_Safety_Copies(package.Copy_List, false, true, &Operator);
        Operator.Show_Progress(Progress_Text);
        if (Install_Error) {
            if (Operator.Ask_Confirmation(
                    Language_Text(u"Errors occured during the creation of safety copies !\r\n Go on "
                                  u"?~Bei der Erstellung von Sicherheitskopien sind Fehler "
                                  u"aufgetreten !\r\nTrotzdem fortfahren ?")) != TAnswer::Yes)
                return false;
            Install_Error = false;
        }
    }

    Progress_Text += u"\r\n" +
                     Language_Text(u" 2. Exchanging of the following program files with newer versions:~ 2. "
                                   u"Austauschen der folgenden Programmdateien durch neuere Versionen:") +
                     u"\r\n\r\n";
    Operator.Show_Progress(Progress_Text);

    int32_t position = 1;
    for (int k = 1; k <= package.File_Count && k <= Max_Package_Files; ++k) {
        bool written = Write_Block_File(package.Target_Files[k], position, package.Block_Length[k], Operator);
        if (!written) Install_Error = true;
        Progress_Text +=
            u"   - " + package.Target_Files[k] + u"    -     " +
            (written ? std::u16string(u"OK !") : Language_Text(u"ERROR !!!!~ACHTUNG FEHLER !!!!")) + u"\r\n";
        Operator.Show_Progress(Progress_Text);
        position += package.Block_Length[k];
    }

    if (!Install_Error) {
        Progress_Text +=
            u"\r\n" +
            Language_Text(
                u" 3. Erasing of no longer used files:~ 3. Nicht mehr ben\u00f6tigte Dateien l\u00f6schen") +
            u"\r\n";
        Progress_Text += Erase_Old_Safety_Copies(package.Rename_List, Operator);
        Progress_Text += Erase_Old_Safety_Copies(package.Copy_List, Operator);
        Operator.Show_Progress(Progress_Text);
    }
    return !Install_Error;
}
