#include "setup/installation/installation.h"

#include "package/update_package.h"
#include "setup/installation/files_in_use.h"
#include "setup/installation/installation_run.h"
#include "setup/installation/target_directory.h"
#include "tools/texts/language_text.h"
#include "tools/texts/number_text.h"

#include <exception>

namespace {

std::u16string Failure_Text() {
    return Language_Text(u"Installation not successful !!!~Installation nicht erfolgreich !!!") + u"\r\n" +
           Language_Text(u"Please clear reason of the error and try again !~Bitte Fehlerursache beseitigen "
                         u"und noch einmal versuchen !");
}

} // namespace

std::u16string Not_Restored_Text(const std::vector<TUndo_Step>& Steps) {
    std::u16string text =
        Language_Text(u"The previous version could not be restored in full:~Die vorherige Version "
                      u"konnte nicht vollst\u00e4ndig wiederhergestellt werden:");
    for (const TUndo_Step& step : Steps) {
        text += u"\r\n" + step.Path + u"  -  ";
        if (step.Old_Contents.empty())
            text += Language_Text(u"could not be removed~konnte nicht entfernt werden");
        else
            text += Language_Text(u"old contents in ~alter Inhalt in ") + step.Old_Contents;
        text += u" (" + Language_Text(u"Error No.: ~Fehler Nr.: ") + Decimal_Text(step.Code) + u")";
    }
    return text;
}

TInstall_Outcome Install_Package(TOperator& Operator) {
    TUpdate_Package& package = Update_Package;
    if (!package.Target_Files[1].empty() && package.Target_Files[1][0] == u'#') Target_Prompt = true;
    if (Target_Prompt) {
        std::u16string directory;
        TAnswer answer = Settle_First_Target(Operator, directory);
        if (answer == TAnswer::Cancel) return TInstall_Outcome::Cancelled;
        if (answer == TAnswer::Unanswerable) return TInstall_Outcome::Unanswerable;
    }
    // Everything before the first change: a run that cannot finish must not begin.
    for (;;) {
        std::vector<TFile_In_Use> in_use = Files_In_Use(package);
        if (in_use.empty()) break;
        TAnswer answer = Operator.Ask_Files_In_Use(Files_In_Use_Text(in_use));
        if (answer == TAnswer::Yes) continue;
        return answer == TAnswer::Unanswerable ? TInstall_Outcome::Files_In_Use : TInstall_Outcome::Cancelled;
    }
    std::vector<std::u16string> problems = Cannot_Install(package);
    uint32_t journal_code =
        problems.empty() ? Begin_Transaction(package.Title, package.Rename_List, package.Copy_List) : 0;
    if (journal_code != 0) problems.push_back(Journal_Error_Text(journal_code));
    if (!problems.empty()) {
        for (const std::u16string& problem : problems)
            Operator.Show_Message(problem);
        Operator.Show_Message(Failure_Text());
        return TInstall_Outcome::Failed;
    }

    bool installed = false;
    try {
        installed = Run_Installation(Operator);
    } catch (const std::exception&) {
        // Whatever broke the run, its changes go before the result is told.
        // After the commit every file is written: the next start finishes the clean-up.
        if (Transaction_Committed())
            installed = true;
        else if (Transaction_Open())
            Restore_Previous_Version(Operator);
    }
    if (installed) {
        Operator.Show_Message(
            Language_Text(u"Installation successful !~Installation erfolgreich abgeschlossen !"));
        return TInstall_Outcome::Installed;
    }
    std::u16string text = Failure_Text();
    if (!Not_Restored.empty())
        text += u"\r\n" + Not_Restored_Text(Not_Restored);
    else if (Run_Undone)
        text += u"\r\n" + Language_Text(u"The previous version was restored.~Die vorherige Version wurde "
                                        u"wiederhergestellt.");
    Operator.Show_Message(text);
    return Not_Restored.empty() ? TInstall_Outcome::Failed : TInstall_Outcome::Not_Restored;
}

TExit_Code Exit_Code_Of(TInstall_Outcome Outcome) {
    switch (Outcome) {
    case TInstall_Outcome::Installed:
        return Exit_Installed;
    case TInstall_Outcome::Failed:
        return Exit_Failed;
    case TInstall_Outcome::Not_Restored:
        return Exit_Not_Restored;
    case TInstall_Outcome::Cancelled:
        return Exit_Cancelled;
    case TInstall_Outcome::Unanswerable:
        return Exit_Usage;
    case TInstall_Outcome::Files_In_Use:
        return Exit_Files_In_Use;
    }
    return Exit_Failed;
}
