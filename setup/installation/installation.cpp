#include "setup/installation/installation.h"

#include "package/update_package.h"
#include "setup/installation/files_before.h"
#include "setup/installation/files_in_use.h"
#include "setup/installation/installation_plan_names.h"
#include "setup/installation/installation_run.h"
#include "setup/trust/installed_sequences.h"
#include "setup/trust/package_trust.h"
#include "setup/installation/target_directory.h"
#include "tools/texts/language_text.h"
#include "tools/texts/number_text.h"

#include <algorithm>
#include <exception>

namespace {

std::u16string Failure_Text() {
    return Language_Text(u"Installation not successful !!!~Installation nicht erfolgreich !!!") + u"\r\n" +
           Language_Text(u"Please clear reason of the error and try again !~Bitte Fehlerursache beseitigen "
                         u"und noch einmal versuchen !");
}

} // namespace

namespace {

// The folders the rollback guard compares and remembers: every folder the package writes into
// (its targets' and its safety copies'), each once as typed.
std::vector<std::u16string> Folders_Written(const TUpdate_Package& Package) {
    std::vector<std::u16string> folders;
    auto add = [&](const std::u16string& File) {
        if (File.empty()) return;
        std::u16string folder = Directory_Part(File);
        for (const std::u16string& known : folders)
            if (known == folder) return;
        folders.push_back(folder);
    };
    for (int k = 1; k <= Package.File_Count && k <= Max_Package_Files; ++k)
        add(Package.Target_Files[k]);
    For_Each_List_Item(Package.Rename_List, add);
    For_Each_List_Item(Package.Copy_List, add);
    return folders;
}

// False (and the refusal shown) when a higher sequence was installed before into any folder the
// package writes into, under any key built in: an older signed package must not replace a newer
// one, whichever of the maker's keys signed either. A key dropped from the build no longer counts.
bool Not_Older_Than_Installed(const TUpdate_Package& Package, const TPackage_Trust& Trust,
                              TOperator& Operator) {
    if (!Trust.Verified) return true;
    std::vector<std::string> key_ids = Trusted_Key_Ids();
    if (std::find(key_ids.begin(), key_ids.end(), Trust.Key_Id) == key_ids.end())
        key_ids.push_back(Trust.Key_Id);
    const uint64_t installed = Installed_Sequences(key_ids, Folders_Written(Package)).Highest;
    if (Trust.Sequence >= installed) return true;
    const std::u16string ours = Decimal_Text(static_cast<int64_t>(Trust.Sequence));
    const std::u16string theirs = Decimal_Text(static_cast<int64_t>(installed));
    const std::u16string reason =
        u"it is older than the one installed (sequence " + ours + u", installed " + theirs + u")";
    Operator.Note(u"Signature", u"refused: " + reason);
    Operator.Show_Message(Not_Trusted_Text(reason, u"es ist \u00e4lter als das installierte (Folge " + ours +
                                                       u", installiert " + theirs + u")"));
    return false;
}

// What the rollback guard keeps of this run: stored by the transaction with its commit.
TRun_Sequence Run_Sequence_Of(const TUpdate_Package& Package, const TPackage_Trust& Trust) {
    TRun_Sequence sequence;
    if (!Trust.Verified) return sequence;
    for (char c : Trust.Key_Id)
        sequence.Key_Id += static_cast<char16_t>(static_cast<unsigned char>(c));
    sequence.Sequence = Trust.Sequence;
    sequence.Directories = Folders_Written(Package);
    return sequence;
}

} // namespace

TInstall_Outcome Install_Package(TTransaction& Transaction, const TPackage_Trust& Trust,
                                 TOperator& Operator) {
    TUpdate_Package& package = Update_Package;
    if (!package.Target_Files[1].empty() && package.Target_Files[1][0] == u'#') Target_Prompt = true;
    if (Target_Prompt) {
        std::u16string directory;
        TAnswer answer = Settle_First_Target(Transaction.Files(), Operator, directory);
        if (answer == TAnswer::Cancel) return TInstall_Outcome::Cancelled;
        if (answer == TAnswer::Unanswerable) return TInstall_Outcome::Unanswerable;
    }
    // Once the directory is settled, before anything changes.
    if (!Not_Older_Than_Installed(package, Trust, Operator)) return TInstall_Outcome::Not_Trusted;
    // Everything before the first change: a run that cannot finish must not begin.
    for (;;) {
        std::vector<TFile_In_Use> in_use = Files_In_Use(package);
        if (in_use.empty()) break;
        TAnswer answer = Operator.Ask_Files_In_Use(Files_In_Use_Text(in_use));
        if (answer == TAnswer::Yes) continue;
        return answer == TAnswer::Unanswerable ? TInstall_Outcome::Files_In_Use : TInstall_Outcome::Cancelled;
    }
    std::vector<std::u16string> problems = Cannot_Install(package);
    uint32_t journal_code = problems.empty()
                                ? Transaction.Begin(package.Title, package.Rename_List, package.Copy_List,
                                                    Run_Sequence_Of(package, Trust))
                                : 0;
    if (journal_code != 0) problems.push_back(Journal_Error_Text(Transaction.Journal_Folder(), journal_code));
    if (!problems.empty()) {
        for (const std::u16string& problem : problems)
            Operator.Show_Message(problem);
        Operator.Show_Message(Failure_Text());
        return TInstall_Outcome::Failed;
    }

    TInstallation_Run run(Transaction);
    run.Before.Note(package, Operator);
    bool installed = false;
    try {
        installed = Run_Installation(run, Operator);
    } catch (const std::exception&) {
        // Whatever broke the run, its changes go before the result is told.
        // After the commit every file is written: the next start finishes the clean-up.
        if (Transaction.Committed())
            installed = true;
        else if (Transaction.Open())
            Restore_Previous_Version(run, Operator);
    }
    // Only a run that ended before its safety copies still owes lines.
    run.Before.Note_Owed(Operator);
    Note_Sequence_Stores(Transaction, Operator);
    if (installed) {
        Operator.Show_Message(
            Language_Text(u"Installation successful !~Installation erfolgreich abgeschlossen !"));
        return TInstall_Outcome::Installed;
    }
    std::u16string text = Failure_Text();
    if (!run.Not_Restored.empty())
        text += u"\r\n" + Not_Restored_Text(run.Not_Restored);
    else if (run.Run_Undone)
        text += u"\r\n" + Language_Text(u"The previous version was restored.~Die vorherige Version wurde "
                                        u"wiederhergestellt.");
    Operator.Show_Message(text);
    return run.Not_Restored.empty() ? TInstall_Outcome::Failed : TInstall_Outcome::Not_Restored;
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
    case TInstall_Outcome::Not_Trusted:
        return Exit_Not_Trusted;
    }
    return Exit_Failed;
}
