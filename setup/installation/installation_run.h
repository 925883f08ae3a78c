// The installation run: safety copies, exchange of the program files, erasing of old copies,
// with its progress shown step by step. Every change is one of the run's transaction: a run that
// fails is undone, and only a run that wrote every file cleans up.
#pragma once

#include "setup/operator/operator.h"
#include "setup/transaction/transaction.h"

#include <string>
#include <vector>

// The progress of the running installation; grows step by step.
extern std::u16string Progress_Text;

// Set when the last run failed and was undone; Not_Restored then names every file whose undo
// failed (empty: the previous version is whole again).
extern bool Run_Undone;
extern std::vector<TUndo_Step> Not_Restored;

// Runs the three steps of the plan as changes of Transaction (begun here unless it is open), showing the
// progress to Operator after each step and asking it whether to go on after failed safety copies. A failed
// file, a "No" to that question or a failed commit undoes the run ("4. Restoring the previous version"). With
// the first target marked "#", the server directory's old versions go after the clean-up. True when
// installed.
bool Run_Installation(TTransaction& Transaction, TOperator& Operator);

// Undoes Transaction with the progress of step 4; each step is told to Operator.
void Restore_Previous_Version(TTransaction& Transaction, TOperator& Operator);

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
