#include "setup/installation/interrupted_installation.h"

#include "setup/transaction/file_system.h"
#include "setup/installation/installation_run.h"
#include "setup/installation/target_directory.h"
#include "setup/transaction/transaction.h"
#include "tools/texts/language_text.h"

namespace {

// "An installation of PACKAGE started at TIME was interrupted" in the current language; the
// package's title is not a language text (a "~" in it must not split it).
std::u16string Interrupted(const TJournal_Summary& Journal, bool After_Commit) {
    return Language_Text(u"An installation of ~Eine Installation von ") + Journal.Package +
           Language_Text(u" started at ~, begonnen um ") + Journal.Started +
           (After_Commit
                ? Language_Text(u" was interrupted after all files were written~, wurde nach dem Schreiben "
                                u"aller Dateien unterbrochen")
                : Language_Text(u" was interrupted~, wurde unterbrochen"));
}

// The clean-up of a run that had committed, as the run itself would have done it: the files it
// named for deletion before its commit, never decided again.
void Finish_Clean_Up(TTransaction& Transaction, TOperator& Operator) {
    std::vector<std::u16string> left;
    for (const std::u16string& path : Transaction.Noted_Removals())
        if (Transaction.Files().Kind_Of(path) != TPath_Kind::None) left.push_back(path);
    Remove_Files(Transaction, left, Operator);
    Report_Clean_Up_Left(Transaction.Finish(), Operator);
    // The sequence the run could not store after its commit, stored by the finish.
    Note_Sequence_Stores(Transaction, Operator);
}

} // namespace

TRecovery Recover_Interrupted_Installation(TTransaction& Transaction, TOperator& Operator) {
    std::optional<TJournal_Summary> journal = Transaction.Unfinished_Journal();
    // A foreign journal is the start's business (set aside or noted): nothing in it is done.
    if (!journal || journal->Foreign) return TRecovery::None;
    if (!journal->Readable) {
        // Nothing is undone from a journal that cannot be trusted, and nothing is deleted.
        Operator.Note(u"Journal damaged", journal->Path + u"  -  " + journal->Damage);
        std::u16string text =
            Language_Text(u"The journal of an interrupted installation cannot be read: ~Das Journal einer "
                          u"unterbrochenen Installation kann nicht gelesen werden: ") +
            journal->Path + u"\r\n" +
            Language_Text(u"Nothing was changed. Old contents lie beside their files as ~Es wurde nichts "
                          u"ver\u00e4ndert. Alte Inhalte liegen neben ihren Dateien als ") +
            u"~pv*.old" +
            Language_Text(u" and under their safety-copy names:~ und unter ihren Sicherheitskopie-Namen:");
        for (const std::u16string& kept : journal->Kept)
            text += u"\r\n" + kept;
        Operator.Show_Message(text);
        return TRecovery::Unreadable;
    }
    Transaction.Resume();
    if (journal->Committed) {
        Finish_Clean_Up(Transaction, Operator);
        Operator.Show_Message(
            Interrupted(*journal, true) +
            Language_Text(u"; its clean-up has been finished.~; ihre Aufr\u00e4umarbeiten wurden "
                          u"beendet."));
        return TRecovery::Finished;
    }
    std::vector<TUndo_Step> not_restored;
    for (const TUndo_Step& step : Transaction.Undo()) {
        Operator.File_Done(TFile_Action::Restored, step.Path, step.Code);
        if (step.Code != 0) not_restored.push_back(step);
    }
    Note_Journal_Left(Transaction, Operator);
    if (!not_restored.empty()) {
        Operator.Show_Message(Interrupted(*journal, false) + u".\r\n" + Not_Restored_Text(not_restored));
        return TRecovery::Not_Restored;
    }
    Operator.Show_Message(
        Interrupted(*journal, false) +
        Language_Text(u"; the previous version has been restored.~; die vorherige Version wurde "
                      u"wiederhergestellt."));
    return TRecovery::Restored;
}
