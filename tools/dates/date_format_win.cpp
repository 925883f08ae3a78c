#include "tools/dates/date_format.h"
#include "tools/dates/date_format_win.h"

#include <windows.h>

#include <string>

namespace {

// The locale's value of Type; empty when the locale does not give it.
std::u16string Locale_Value(LCID locale, LCTYPE type) {
    wchar_t buffer[128];
    const int length = GetLocaleInfoW(locale, type, buffer, static_cast<int>(std::size(buffer)));
    if (length <= 1) return {};
    // The length counts the terminating zero.
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(length - 1));
}

double Date_Time_Of(const SYSTEMTIME& time) {
    return Encode_Date(time.wYear, time.wMonth, time.wDay) +
           (time.wHour * 3600.0 + time.wMinute * 60.0 + time.wSecond + time.wMilliseconds / 1000.0) / 86400.0;
}

} // namespace

bool Init_Date_Format_For_Locale(uint32_t Locale_Id) {
    const std::u16string short_format = Locale_Value(Locale_Id, LOCALE_SSHORTDATE);
    const std::u16string separator = Locale_Value(Locale_Id, LOCALE_SDATE);
    // Without a separator the derived order would be written with a zero character between the
    // parts; the fixed form is the sound choice then.
    if (short_format.empty() || separator.empty()) {
        Derive_Date_Format(u"", u'.');
        return false;
    }
    Derive_Date_Format(short_format, separator[0]);
    return true;
}

void Init_Date_Format() {
    Init_Date_Format_For_Locale(LOCALE_USER_DEFAULT);
}

TCivil_Date Local_Today() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay};
}

double Now_Date_Time() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return Date_Time_Of(now);
}
