#include "tools/dates/date_format.h"

#include <ctime>

namespace {

std::tm Local_Time(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return local;
}

} // namespace

// A host has no regional date settings of its own worth following: the unit's fixed form.
void Init_Date_Format() {
    Derive_Date_Format(u"dd.MM.yyyy", u'.');
}

TCivil_Date Local_Today() {
    const std::tm local = Local_Time(std::time(nullptr));
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

double Now_Date_Time() {
    const std::tm local = Local_Time(std::time(nullptr));
    return Encode_Date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec) / 86400.0;
}
