#include "setup/installation/transaction.h"

#include "tools/texts/number_text.h"

#include <ctime>

// The host runs the transaction in its tests only, which give the journal a folder.
std::u16string Default_Journal_Folder() {
    return u"C:\\ProgramData\\Parvel\\Setup\\";
}

std::u16string Journal_Local_Time() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return Int_To_Fixed(local.tm_year + 1900, 4) + u"-" + Int_To_Fixed(local.tm_mon + 1, 2) + u"-" +
           Int_To_Fixed(local.tm_mday, 2) + u" " + Int_To_Fixed(local.tm_hour, 2) + u":" +
           Int_To_Fixed(local.tm_min, 2) + u":" + Int_To_Fixed(local.tm_sec, 2);
}
