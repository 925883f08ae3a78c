/*
 * Asks Windows for the default journal folder under ProgramData and for the local time as text.
 */
#include "setup/installation/transaction.h"

#include "tools/texts/number_text.h"

#include <windows.h>

std::u16string Default_Journal_Folder() {
    wchar_t value[MAX_PATH + 1] = {};
    DWORD length = GetEnvironmentVariableW(L"ProgramData", value, MAX_PATH + 1);
    // A missing value has length 0 and one that does not fit has more than MAX_PATH; both take the
    // fixed path.
    std::u16string folder = length > 0 && length <= MAX_PATH
                                ? std::u16string(reinterpret_cast<const char16_t*>(value), length)
                                : std::u16string(u"C:\\ProgramData");
    if (folder.back() != u'\\') folder += u'\\';
    return folder + u"Parvel\\Setup\\";
}

std::u16string Journal_Local_Time() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Fixed widths make the texts sort by time.
    return Int_To_Fixed(now.wYear, 4) + u"-" + Int_To_Fixed(now.wMonth, 2) + u"-" +
           Int_To_Fixed(now.wDay, 2) + u" " + Int_To_Fixed(now.wHour, 2) + u":" +
           Int_To_Fixed(now.wMinute, 2) + u":" + Int_To_Fixed(now.wSecond, 2);
}
