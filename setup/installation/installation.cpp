#include "setup/installation/installation.h"

#include "package/update_package.h"
#include "setup/installation/files_in_use.h"
#include "setup/installation/installation_run.h"
#include "setup/installation/target_directory.h"
#include "tools/texts/language_text.h"

TInstall_Outcome Install_Package(TOperator& Operator) {
    TUpdate_Package& package = Update_Package;
    if (!package.Target_Files[1].empty() && package.Target_Files[1][0] == u'#') Target_Prompt = true;
    std::u16string directory;
    if (Target_Prompt) {
        TAnswer answer = Settle_First_Target(Operator, directory);
        if (answer == TAnswer::Cancel) return TInstall_Outcome::Cancelled;
        if (answer == TAnswer::Unanswerable) return TInstall_Outcome::Unanswerable;
    }
    // Before the first safety copy: a held file found half way would leave a mixed installation.
    for (;;) {
        std::vector<TFile_In_Use> in_use = Files_In_Use(package);
        if (in_use.empty()) break;
        TAnswer answer = Operator.Ask_Files_In_Use(Files_In_Use_Text(in_use));
        if (answer == TAnswer::Yes) continue;
        return answer == TAnswer::Unanswerable ? TInstall_Outcome::Files_In_Use : TInstall_Outcome::Cancelled;
    }

    bool installed = Run_Installation(Operator);

    if (Target_Prompt) {
        Progress_Text +=
            Remove_Old_Versions(directory, std::u16string(Server_Mask), package.Target_Files[1], Operator);
        Operator.Show_Progress(Progress_Text);
    }
    if (installed)
        Operator.Show_Message(
            Language_Text(u"Installation successful !~Installation erfolgreich abgeschlossen !"));
    else
        Operator.Show_Message(
            Language_Text(u"Installation not successful !!!~Installation nicht erfolgreich !!!") + u"\r\n" +
            Language_Text(u"Please clear reason of the error and try again !~Bitte Fehlerursache beseitigen "
                          u"und noch einmal versuchen !"));
    return installed ? TInstall_Outcome::Installed : TInstall_Outcome::Failed;
}

TExit_Code Exit_Code_Of(TInstall_Outcome Outcome) {
    switch (Outcome) {
    case TInstall_Outcome::Installed:
        return Exit_Installed;
    case TInstall_Outcome::Failed:
        return Exit_Failed;
    case TInstall_Outcome::Cancelled:
        return Exit_Cancelled;
    case TInstall_Outcome::Unanswerable:
        return Exit_Usage;
    case TInstall_Outcome::Files_In_Use:
        return Exit_Files_In_Use;
    }
    return Exit_Failed;
}
