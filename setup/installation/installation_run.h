// The installation run: safety copies, exchange of the program files, erasing of old copies,
// with its progress shown step by step. Every change is one of the run's transaction: a run that
// fails is undone, and only a run that wrote every file cleans up.
#pragma once

#include "setup/installation/files_before.h"
#include "setup/operator/operator.h"
#include "setup/transaction/transaction.h"

#include <string>
#include <vector>

// What a run holds lies in objects its owner holds: the transaction (transaction.h), made by
// wWinMain above every handler of the run's failures, and the start's recovery its own; the
// reading's verdict on the package (TPackage_Trust), kept by the front end that read it and
// handed to Install_Package; the run below (its progress, how it ended, the record's lines owed
// to its copies), made by the installation. What stays process-wide, and why:
// - Install_Error, Target_Prompt, First_Activation: the main unit's own flags, which the window,
//   the plan and the run read and set as that unit's code has them.
// - Update_Package and the package area: the package read, which the reading fills before any
//   run exists and the window, the plan and the run share.
// - Error_Proc's target (the reporting operator): the unit's error procedure takes no context.
// - The crash filter's prepared record and the transaction its owner registers: the filter runs
//   when the heap may be broken and is given nothing.
// - The fault points' counter (test builds): it counts a recovering start's changes together
//   with the run's, one count per process, as the fault suite numbers them.
// - The installer's own folder's held levels: held open from the start's check of the folder to the
//   process's end, so that no level can be swapped for a link meanwhile.
//
// One installation run: its changes are those of Transaction, which whoever handles the run's
// failure holds; the run itself holds what it shows and how it ended.
class TInstallation_Run {
  public:
    explicit TInstallation_Run(TTransaction& Transaction)
        : Transaction(Transaction), Before(Transaction.Files()) {}
    TInstallation_Run(const TInstallation_Run&) = delete;
    TInstallation_Run& operator=(const TInstallation_Run&) = delete;

    TTransaction& Transaction;
    // The record's "File before" lines of the run's target files.
    TFiles_Before Before;
    // The progress of the running installation; grows step by step.
    std::u16string Progress_Text;
    // Set when the run failed and was undone; Not_Restored then names every file whose undo
    // failed (empty: the previous version is whole again).
    bool Run_Undone = false;
    std::vector<TUndo_Step> Not_Restored;
};

// Runs the three steps of the plan as changes of Run's transaction (begun here unless it is open), showing
// the progress to Operator after each step and asking it whether to go on after failed safety copies. A
// failed file, a "No" to that question or a failed commit undoes the run ("4. Restoring the previous
// version"). With the first target marked "#", the server directory's old versions go after the clean-up.
// True when installed.
bool Run_Installation(TInstallation_Run& Run, TOperator& Operator);

// Undoes Run's transaction with the progress of step 4; each step is told to Operator.
void Restore_Previous_Version(TInstallation_Run& Run, TOperator& Operator);

// "The previous version could not be restored in full:" with each file and where its old
// contents lie, in the current language.
std::u16string Not_Restored_Text(const std::vector<TUndo_Step>& Steps);

// Tells Operator (and the record) of each kept-aside file that the clean-up could not delete:
// the installation stands, and the next start removes them.
void Report_Clean_Up_Left(const std::vector<TUndo_Step>& Left, TOperator& Operator);

// Tells the record of the files the undo left because they were not the run's
// (Files_Not_The_Runs), and of a journal that it could not remove (Journal_Left): what was
// undone stands, and the next start ends the journal.
void Note_Journal_Left(const TTransaction& Transaction, TOperator& Operator);

// The message when the journal in Folder cannot be begun (nothing has changed).
std::u16string Journal_Error_Text(const std::u16string& Folder, uint32_t Code);

// Tells the record where the committed run's sequence was stored (Sequence_Stores), and where
// not: without the rights to the store the guard cannot remember; the installation stands.
void Note_Sequence_Stores(const TTransaction& Transaction, TOperator& Operator);
