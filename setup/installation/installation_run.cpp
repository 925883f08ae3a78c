#include "setup/installation/installation_run.h"

#include "package/update_package.h"
#include "setup/installation/copy_and_exchange.h"
#include "setup/installation/installation_plan.h"
#include "setup/installation/installation_plan_names.h"
#include "setup/installation/target_directory.h"
#include "tools/texts/language_text.h"
#include "tools/texts/number_text.h"

std::u16string Progress_Text;
bool Run_Undone = false;
std::vector<TUndo_Step> Not_Restored;

namespace {

// The run failed: undone, and the result is false.
bool Failed_And_Undone(TOperator& Operator) {
    Restore_Previous_Version(Operator);
    return false;
}

} // namespace

std::u16string Journal_Error_Text(uint32_t Code) {
    return Language_Text(u"The installation journal cannot be written: ~Das Installationsjournal kann nicht "
                         u"geschrieben werden: ") +
           Journal_Folder() + u"  -  " + Language_Text(u"Error No.: ~Fehler Nr.: ") + Decimal_Text(Code);
}

void Restore_Previous_Version(TOperator& Operator) {
    Run_Undone = true;
    Progress_Text +=
        u"\r\n" +
        Language_Text(u" 4. Restoring the previous version~ 4. Wiederherstellen der vorherigen Version") +
        u"\r\n\r\n";
    for (const TUndo_Step& step : Undo_Transaction()) {
        Progress_Text +=
            u"   - " + step.Path + u"    -     " +
            (step.Code == 0 ? std::u16string(u"OK !") : Language_Text(u"ERROR !!!!~ACHTUNG FEHLER !!!!")) +
            u"\r\n";
        Operator.File_Done(TFile_Action::Restored, step.Path, step.Code);
        if (step.Code != 0) Not_Restored.push_back(step);
    }
    Operator.Show_Progress(Progress_Text);
}

bool Run_Installation(TOperator& Operator) {
    TUpdate_Package& package = Update_Package;
    Install_Error = false;
    Run_Undone = false;
    Not_Restored.clear();
    Progress_Text = u" -------------- " + Language_Text(u"Installation in progress~Installation l\u00e4uft") +
                    u" ------------------\r\n\r\n" +
                    Language_Text(u" 1. Creating safety copies~ 1. Erstellen von Sicherheitskopien") +
                    u"\r\n\r\n";
    Operator.Show_Progress(Progress_Text);
    if (!Transaction_Open()) {
        if (uint32_t code = Begin_Transaction(package.Title, package.Rename_List, package.Copy_List)) {
            Operator.Show_Message(Journal_Error_Text(code));
            return false;
        }
    }
    const std::u16string& first_target = package.Target_Files[1];
    if (Target_Prompt) Note_Server_Versions(Directory_Part(first_target), first_target);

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
                return Failed_And_Undone(Operator);
            Install_Error = false;
        }
    }

    Progress_Text += u"\r\n" +
                     Language_Text(u" 2. Exchanging of the following program files with newer versions:~ 2. "
                                   u"Austauschen der folgenden Programmdateien durch neuere Versionen:") +
                     u"\r\n\r\n";
    Operator.Show_Progress(Progress_Text);

    // The first file that fails ends the exchange: what was written is undone anyway.
    int32_t position = 1;
    for (int k = 1; k <= package.File_Count && k <= Max_Package_Files && !Install_Error; ++k) {
        bool written = Write_Block_File(package.Target_Files[k], position, package.Block_Length[k], Operator);
        if (!written) Install_Error = true;
        Progress_Text +=
            u"   - " + package.Target_Files[k] + u"    -     " +
            (written ? std::u16string(u"OK !") : Language_Text(u"ERROR !!!!~ACHTUNG FEHLER !!!!")) + u"\r\n";
        Operator.Show_Progress(Progress_Text);
        position += package.Block_Length[k];
    }
    if (Install_Error) return Failed_And_Undone(Operator);
    if (uint32_t code = Commit_Transaction()) {
        Operator.Show_Message(Journal_Error_Text(code));
        Install_Error = true;
        return Failed_And_Undone(Operator);
    }

    Progress_Text +=
        u"\r\n" +
        Language_Text(
            u" 3. Erasing of no longer used files:~ 3. Nicht mehr ben\u00f6tigte Dateien l\u00f6schen") +
        u"\r\n";
    Progress_Text += Erase_Old_Safety_Copies(package.Rename_List, Operator);
    Progress_Text += Erase_Old_Safety_Copies(package.Copy_List, Operator);
    Operator.Show_Progress(Progress_Text);
    if (Target_Prompt) {
        Progress_Text += Remove_Old_Versions(Directory_Part(first_target), std::u16string(Server_Mask),
                                             first_target, Operator);
        Note_Server_Versions_Removed();
        Operator.Show_Progress(Progress_Text);
    }
    // Old contents that cannot go now stay in the journal: the next start removes them.
    for (const TUndo_Step& step : Finish_Transaction())
        Operator.File_Done(TFile_Action::Erased, step.Path, step.Code);
    return true;
}
