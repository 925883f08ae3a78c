/*
 * Carries an installation through one transaction: safety copies, the exchange of the files, the
 * list of removals, the commit and then the deletions. Each group of changes is planned in the
 * journal and flushed before it is carried out. A failure up to the commit undoes the run, except
 * where the journal could not be begun or the commit's outcome is unknown; after the commit,
 * failures are only reported. The run object carries the progress text and the undo's result to
 * the caller, which words the final message from them.
 */
#include "setup/installation/installation_run.h"

#include "package/update_package.h"
#include "setup/installation/copy_and_exchange.h"
#include "setup/installation/installation_plan.h"
#include "setup/installation/installation_plan_names.h"
#include "setup/installation/target_directory.h"
#include "tools/texts/language_text.h"
#include "tools/texts/number_text.h"

namespace {

// The run failed: undone, and the result is false.
bool Failed_And_Undone(TInstallation_Run& Run, TOperator& Operator) {
    Restore_Previous_Version(Run, Operator);
    return false;
}

} // namespace

std::u16string Not_Restored_Text(const std::vector<TUndo_Step>& Steps) {
    std::u16string text =
        Language_Text(u"The previous version could not be restored in full:~Die vorherige Version "
                      u"konnte nicht vollst\u00e4ndig wiederhergestellt werden:");
    for (const TUndo_Step& step : Steps) {
        text += u"\r\n" + step.Path + u"  -  ";
        // Without old contents there is nothing to point the operator to: the step failed to take
        // a file away, not to bring one back.
        if (step.Old_Contents.empty())
            text += Language_Text(u"could not be removed~konnte nicht entfernt werden");
        else
            text += Language_Text(u"old contents in ~alter Inhalt in ") + step.Old_Contents;
        text += u" (" + Language_Text(u"Error No.: ~Fehler Nr.: ") + Decimal_Text(step.Code) + u")";
    }
    return text;
}

// Comes after the commit, so a file left over is told to the operator but does not turn the
// installation into a failed one.
void Report_Clean_Up_Left(const std::vector<TUndo_Step>& Left, TOperator& Operator) {
    for (const TUndo_Step& step : Left) {
        Operator.File_Done(TFile_Action::Erased, step.Path, step.Code);
        Operator.Note(u"Clean-up pending", step.Path + u"  -  could not be deleted (system error " +
                                               Decimal_Text(step.Code) + u"); the next run removes it");
    }
}

// Only notes are written here; neither kind of leftover enters Not_Restored, so the outcome stays
// as the undo's steps made it.
void Note_Journal_Left(const TTransaction& Transaction, TOperator& Operator) {
    for (const std::u16string& path : Transaction.Files_Not_The_Runs())
        Operator.Note(u"File left",
                      path + u"  -  not the file this run made (other contents): left as it lies");
    if (const std::optional<TJournal_Left>& left = Transaction.Journal_Left())
        Operator.Note(u"Journal left", left->Path + u"  -  could not be removed (system error " +
                                           Decimal_Text(left->Code) + u"); the next run ends it");
}

std::u16string Journal_Error_Text(const std::u16string& Folder, uint32_t Code) {
    return Language_Text(u"The installation journal cannot be written: ~Das Installationsjournal kann nicht "
                         u"geschrieben werden: ") +
           Folder + u"  -  " + Language_Text(u"Error No.: ~Fehler Nr.: ") + Decimal_Text(Code);
}

// Also called by Install_Package when an exception ends an uncommitted run, so it must work from
// any point of the run. It appends to the progress text reached so far.
void Restore_Previous_Version(TInstallation_Run& Run, TOperator& Operator) {
    TTransaction& Transaction = Run.Transaction;
    std::u16string& Progress_Text = Run.Progress_Text;
    Run.Run_Undone = true;
    Progress_Text +=
        u"\r\n" +
        Language_Text(u" 4. Restoring the previous version~ 4. Wiederherstellen der vorherigen Version") +
        u"\r\n\r\n";
    // A step that fails does not end the loop: the others are still shown, and the failed ones are
    // collected. One collected step is enough for Install_Package to report Not_Restored instead
    // of Failed.
    for (const TUndo_Step& step : Transaction.Undo()) {
        Progress_Text +=
            u"   - " + step.Path + u"    -     " +
            (step.Code == 0 ? std::u16string(u"OK !") : Language_Text(u"ERROR !!!!~ACHTUNG FEHLER !!!!")) +
            u"\r\n";
        Operator.File_Done(TFile_Action::Restored, step.Path, step.Code);
        if (step.Code != 0) Run.Not_Restored.push_back(step);
    }
    Operator.Show_Progress(Progress_Text);
    Note_Journal_Left(Transaction, Operator);
}

// True is returned only after the commit. Exceptions are not caught here: Install_Package asks the
// transaction whether it was committed or is still open, and finishes or undoes accordingly.
bool Run_Installation(TInstallation_Run& Run, TOperator& Operator) {
    TTransaction& Transaction = Run.Transaction;
    std::u16string& Progress_Text = Run.Progress_Text;
    TUpdate_Package& package = Update_Package;
    // Make_Safety_Copies sets this global but never clears it, so an error of an earlier run would
    // otherwise stop this one.
    Install_Error = false;
    Run.Run_Undone = false;
    Run.Not_Restored.clear();
    Progress_Text = u" -------------- " + Language_Text(u"Installation in progress~Installation l\u00e4uft") +
                    u" ------------------\r\n\r\n" +
                    Language_Text(u" 1. Creating safety copies~ 1. Erstellen von Sicherheitskopien") +
                    u"\r\n\r\n";
    Operator.Show_Progress(Progress_Text);
    // Install_Package has already begun the transaction, with the sequence to store. A transaction
    // that arrives unopened is begun here without one; if that fails nothing has changed, so there
    // is nothing to undo.
    if (!Transaction.Open()) {
        if (uint32_t code = Transaction.Begin(package.Title, package.Rename_List, package.Copy_List)) {
            Operator.Show_Message(Journal_Error_Text(Transaction.Journal_Folder(), code));
            return false;
        }
    }
    const std::u16string& first_target = package.Target_Files[1];

    if (package.Package_Mode == u'U') {
        // Every safety copy's line with one flush; a flush that fails refuses each copy, which
        // tells it as its own failure.
        Plan_Safety_Copies(Transaction, package.Rename_List, true);
        // Planned in the order in which the copies are taken below, renames first.
        Plan_Safety_Copies(Transaction, package.Copy_List, false);
        Transaction.Flush_Ahead();
        Progress_Text += Make_Safety_Copies(Transaction.Files(), &Transaction, &Run.Before,
                                            package.Rename_List, true, &Operator);
        Operator.Show_Progress(Progress_Text);
        Progress_Text += Make_Safety_Copies(Transaction.Files(), &Transaction, &Run.Before, package.Copy_List,
                                            false, &Operator);
        Operator.Show_Progress(Progress_Text);
        if (Install_Error) {
            // Only a clear Yes goes on; a question that nobody can answer undoes the run like a
            // No.
            if (Operator.Ask_Confirmation(
                    Language_Text(u"Errors occured during the creation of safety copies !\r\n Go on "
                                  u"?~Bei der Erstellung von Sicherheitskopien sind Fehler "
                                  u"aufgetreten !\r\nTrotzdem fortfahren ?")) != TAnswer::Yes)
                return Failed_And_Undone(Run, Operator);
            // Errors the operator accepted must not count further: left set, the flag would skip
            // the whole exchange and lead to the undo after it.
            Install_Error = false;
        }
    }

    Progress_Text += u"\r\n" +
                     Language_Text(u" 2. Exchanging of the following program files with newer versions:~ 2. "
                                   u"Austauschen der folgenden Programmdateien durch neuere Versionen:") +
                     u"\r\n\r\n";
    Operator.Show_Progress(Progress_Text);

    // Every file's line with one flush, as with the safety copies. The first file that fails ends
    // the exchange: what was written is undone anyway.
    Plan_Block_Files(Transaction);
    Transaction.Flush_Ahead();
    // Counts from 1 and moves on by each block's length: blocks of 100 and 50 start at 1 and 101.
    int32_t position = 1;
    for (int k = 1; k <= package.File_Count && k <= Max_Package_Files && !Install_Error; ++k) {
        bool written = Write_Block_File(Transaction, package.Target_Files[k], position,
                                        package.Block_Length[k], Operator);
        // Ends the loop through its condition, after this file's line has still been shown as
        // failed.
        if (!written) Install_Error = true;
        Progress_Text +=
            u"   - " + package.Target_Files[k] + u"    -     " +
            (written ? std::u16string(u"OK !") : Language_Text(u"ERROR !!!!~ACHTUNG FEHLER !!!!")) + u"\r\n";
        Operator.Show_Progress(Progress_Text);
        position += package.Block_Length[k];
    }
    if (Install_Error) return Failed_And_Undone(Run, Operator);
    // What the clean-up deletes is decided once, now that every new file is there, and named in
    // the journal before the commit: the clean-up and any recovery delete exactly these files.
    std::vector<std::u16string> removals = Old_Safety_Copies(Transaction.Files(), package.Rename_List);
    for (const std::u16string& path : Old_Safety_Copies(Transaction.Files(), package.Copy_List))
        removals.push_back(path);
    // Marks where the safety copies end and the old versions begin: with 3 and 2 of them, the
    // first deletion below takes items 0 to 2 and the second 3 and 4.
    const size_t safety_copies = removals.size();
    if (Target_Prompt)
        for (const std::u16string& path : Old_Versions(Transaction.Files(), Directory_Part(first_target),
                                                       std::u16string(Server_Mask), first_target))
            removals.push_back(path);
    for (const std::u16string& path : removals) {
        // A removal that cannot be noted fails the whole run: nothing is committed yet, so the new
        // files can still be taken back.
        if (uint32_t code = Transaction.Note_Removal(path)) {
            Operator.Show_Message(Journal_Error_Text(Transaction.Journal_Folder(), code));
            Install_Error = true;
            return Failed_And_Undone(Run, Operator);
        }
    }
    uint32_t code = 0;
    // The outcome decides whether an undo is allowed; code only supplies the number for the
    // message.
    switch (Transaction.Commit(code)) {
    case TCommit_Outcome::Committed:
        break;
    case TCommit_Outcome::Not_Committed:
        Operator.Show_Message(Journal_Error_Text(Transaction.Journal_Folder(), code));
        Install_Error = true;
        return Failed_And_Undone(Run, Operator);
    case TCommit_Outcome::Unknown:
        // Neither undone nor finished: the next start goes by the journal on the disk.
        Operator.Show_Message(Journal_Error_Text(Transaction.Journal_Folder(), code));
        Install_Error = true;
        Run.Run_Undone = true;
        // The journal folder stands in as the step's path and as its old contents, so the final
        // message leads the operator there and the outcome becomes Not_Restored.
        Run.Not_Restored.push_back({Transaction.Journal_Folder(), Transaction.Journal_Folder(), code});
        return false;
    }

    Progress_Text +=
        u"\r\n" +
        Language_Text(
            u" 3. Erasing of no longer used files:~ 3. Nicht mehr ben\u00f6tigte Dateien l\u00f6schen") +
        u"\r\n";
    // The first deletion of old files comes only now: before the commit an undo might still have
    // been needed.
    Progress_Text +=
        Remove_Files(Transaction, {removals.begin(), removals.begin() + safety_copies}, Operator);
    Operator.Show_Progress(Progress_Text);
    if (Target_Prompt) {
        Progress_Text +=
            Remove_Files(Transaction, {removals.begin() + safety_copies, removals.end()}, Operator);
        Operator.Show_Progress(Progress_Text);
    }
    // Old contents that cannot go now stay in the journal: the next start removes them.
    Report_Clean_Up_Left(Transaction.Finish(), Operator);
    // Files that could not be deleted do not matter here: the new version is in place and
    // committed.
    return true;
}

// Runs after success and failure alike, with a note for each store the transaction reports. A
// folder whose sequence was not stored is noted with its code and leaves the outcome unchanged.
void Note_Sequence_Stores(const TTransaction& Transaction, TOperator& Operator) {
    for (const TSequence_Stored& stored : Transaction.Sequence_Stores())
        Operator.Note(u"Installed sequence", stored.Code == 0
                                                 ? Decimal_Text(static_cast<int64_t>(stored.Sequence)) +
                                                       u" for " + stored.Folder + u" remembered"
                                                 : u"not remembered for " + stored.Folder +
                                                       u", system error " + Decimal_Text(stored.Code));
}
