#include "setup/field/record_file.h"

#include "tools/texts/number_text.h"
#include "winui/unique_handle.h"
#include "winui/wide_text.h"

#include <windows.h>

std::u16string Default_Record_Path() {
    wchar_t folder[MAX_PATH + 1] = {};
    DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    std::u16string path(reinterpret_cast<const char16_t*>(folder), length <= MAX_PATH ? length : 0);
    if (!path.empty() && path.back() != u'\\') path += u'\\';
    return path + u"ParvelSetup.log";
}

bool Append_To_Record(const std::u16string& Path, std::string_view Bytes) {
    // Appending writes go to the file's end even while another run appends too.
    winui::File_Handle file(CreateFileW(winui::Wide(Path), FILE_APPEND_DATA,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return false;
    DWORD written = 0;
    return WriteFile(file.Get(), Bytes.data(), static_cast<DWORD>(Bytes.size()), &written, nullptr) &&
           written == Bytes.size();
}

std::u16string Local_Time_Text() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return Int_To_Fixed(now.wYear, 4) + u"-" + Int_To_Fixed(now.wMonth, 2) + u"-" +
           Int_To_Fixed(now.wDay, 2) + u" " + Int_To_Fixed(now.wHour, 2) + u":" +
           Int_To_Fixed(now.wMinute, 2) + u":" + Int_To_Fixed(now.wSecond, 2);
}
