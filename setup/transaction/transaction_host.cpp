/*
 * Gives the transaction its platform parts on a POSIX host: a fixed journal folder and owner, that
 * folder made level by level, and the local time as text.
 */
#include "setup/transaction/transaction.h"

#include "setup/transaction/file_system.h"
#include "tools/texts/number_text.h"

#include <ctime>

// The host runs the transaction in its tests only, which give the journal a folder.
std::u16string Default_Journal_Folder() {
    return u"C:\\ProgramData\\Parvel\\Setup\\";
}

TJournal_Owner Journal_Owner() {
    return TJournal_Owner::Machine;
}

// Yields only Ready or Failed, so Begin's refusal for Not_Itself cannot arise from here.
TFolder_Outcome Make_Default_Journal_Folder(TFile_System& Files) {
    TFolder_Outcome outcome;
    outcome.System_Code = Make_Folder_Path(Files, Default_Journal_Folder());
    outcome.State = outcome.System_Code == 0 ? TFolder_State::Ready : TFolder_State::Failed;
    return outcome;
}

std::u16string Journal_Local_Time() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 give "2024-01".
    return Int_To_Fixed(local.tm_year + 1900, 4) + u"-" + Int_To_Fixed(local.tm_mon + 1, 2) + u"-" +
           Int_To_Fixed(local.tm_mday, 2) + u" " + Int_To_Fixed(local.tm_hour, 2) + u":" +
           Int_To_Fixed(local.tm_min, 2) + u":" + Int_To_Fixed(local.tm_sec, 2);
}
