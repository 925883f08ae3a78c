/*
 * Picks the journal's folder by whether the run is elevated, makes it, and gives the local time as
 * text. Path and making both go by Journal_Owner, so the folder made is the one the path names.
 */
#include "setup/transaction/transaction.h"

#include "setup/transaction/file_system.h"
#include "tools/texts/number_text.h"

#include <windows.h>

// From the system's known folder, never from an environment variable, which the caller sets.
std::u16string Default_Journal_Folder() {
    return Journal_Owner() == TJournal_Owner::Machine ? Machine_Setup_Folder() : User_Setup_Folder();
}

TJournal_Owner Journal_Owner() {
    // Asked once and kept for the process, so that later calls cannot name another owner.
    static const bool elevated = Running_Elevated();
    return elevated ? TJournal_Owner::Machine : TJournal_Owner::User;
}

TFolder_Outcome Make_Default_Journal_Folder(TFile_System& Files) {
    if (Journal_Owner() == TJournal_Owner::Machine)
        return Make_Protected_Folder(Machine_Setup_Base(), Default_Journal_Folder());
    // The user's own folder: what the user's programs may write anyway.
    TFolder_Outcome outcome;
    // An empty path is told as not found and does not reach Make_Folder_Path.
    outcome.System_Code = Default_Journal_Folder().empty()
                              ? ERROR_PATH_NOT_FOUND
                              : Make_Folder_Path(Files, Default_Journal_Folder());
    outcome.State = outcome.System_Code == 0 ? TFolder_State::Ready : TFolder_State::Failed;
    return outcome;
}

std::u16string Journal_Local_Time() {
    // Wall-clock time, which can repeat when the clocks go back.
    SYSTEMTIME now;
    GetLocalTime(&now);
    return Int_To_Fixed(now.wYear, 4) + u"-" + Int_To_Fixed(now.wMonth, 2) + u"-" +
           Int_To_Fixed(now.wDay, 2) + u" " + Int_To_Fixed(now.wHour, 2) + u":" +
           Int_To_Fixed(now.wMinute, 2) + u":" + Int_To_Fixed(now.wSecond, 2);
}
