// Windows: the date format of any locale, not only the user's, so that it can be checked.
#pragma once

#include <cstdint>

// Date_Format from the short date format and the date separator of the locale Locale_Id (an
// LCID). When the locale gives either of them not, Date_Format takes the fixed form and the
// result is false.
bool Init_Date_Format_For_Locale(uint32_t Locale_Id);
