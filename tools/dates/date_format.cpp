/*
 * Converts dates to text and back by one shared setting, Date_Format, which holds the separator
 * and the left-to-right order of the parts. Derive_Date_Format fills it, Date_Text writes by it
 * and Parse_Date_Text reads by it, so deriving has to come first if the regional form is to apply.
 * A parsed date becomes a day count from the difference of two ordinals, and a time behind it is
 * added as a fraction.
 */
#include "tools/dates/date_format.h"

#include "tools/texts/number_text.h"

TDate_Format Date_Format = {u'.', {'1', '2', '3'}};

namespace {

constexpr TDate_Format Fixed_Date_Format = {u'.', {'1', '2', '3'}};

// Texts behind a separator or a blank are cut like this before they are looked at.
constexpr size_t Max_Rest_Length = 255;
constexpr size_t Max_Time_Length = 100;

// Ordinal day of a proleptic Gregorian date, with 1 January 1970 as 0.
long long Days_From_Civil(long long year, int month, int day) {
    // January and February count with the year before, so a leap day is the last day of the
    // counted year.
    year -= month <= 2;
    // An era is 400 years or 146097 days. Taking off 399 first makes the division round down for
    // negative years.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long year_of_era = year - era * 400;
    // Months run from March as 0 to February as 11. For April, (153 * 1 + 2) / 5 = 31, the days of
    // March before it.
    const long long day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

// Stores a part of a date at the place that the order names for this position.
void Store_Part(char named, int value, int& day, int& month, int& year) {
    switch (named) {
    case '1':
        day = value;
        break;
    case '2':
        month = value;
        break;
    case '3':
        year = value;
        break;
    default:
        break;
    }
}

// Checks no bounds: the caller must know that first + 1 lies within text.
bool Is_Time_Digit_Pair(std::u16string_view text, size_t first) {
    return Is_Digit(text[first]) && Is_Digit(text[first + 1]);
}

int Two_Digits(std::u16string_view text, size_t first) {
    return (text[first] - u'0') * 10 + (text[first + 1] - u'0');
}

// The fraction of a day that a time hh:mm[:ss] stands for; false when it is not such a time.
bool Parse_Time(std::u16string_view text, double& fraction) {
    // The length is tested first, so the indexes after it stay in range.
    if (text.size() < 5 || text[2] != u':' || !Is_Time_Digit_Pair(text, 0) || !Is_Time_Digit_Pair(text, 3))
        return false;
    const int hours = Two_Digits(text, 0);
    const int minutes = Two_Digits(text, 3);
    if (hours > 23 || minutes > 59) return false;
    int seconds = 0;
    if (text.size() == 8) {
        if (text[5] != u':' || !Is_Time_Digit_Pair(text, 6)) return false;
        seconds = Two_Digits(text, 6);
        if (seconds > 59) return false;
    } else if (text.size() != 5) {
        return false;
    }
    // 18:00 gives 64800 / 86400 = 0.75.
    fraction = (hours * 3600 + minutes * 60 + seconds) / 86400.0;
    return true;
}

} // namespace

// Takes the first D, M and Y in the order they appear and skips all else: M/d/yyyy gives '2', '1',
// '3'. The three flags let each part in once, so Order cannot overflow.
void Derive_Date_Format(std::u16string_view Short_Format, char16_t Separator) {
    Date_Format = TDate_Format{Separator, {0, 0, 0}};
    int filled = 0;
    bool day = false, month = false, year = false;
    for (char16_t c : Short_Format) {
        c = Ascii_Upper(c);
        if (c == u'D' && !day) {
            day = true;
            Date_Format.Order[filled++] = '1';
        } else if (c == u'M' && !month) {
            month = true;
            Date_Format.Order[filled++] = '2';
        } else if (c == u'Y' && !year) {
            year = true;
            Date_Format.Order[filled++] = '3';
        }
    }
    // The fixed form replaces the given separator too, not just the order.
    if (!day || !month || !year) Date_Format = Fixed_Date_Format;
}

int Days_In_Month(int Year, int Month) {
    switch (Month) {
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        return Year % 4 == 0 ? 29 : 28;
    default:
        return 31;
    }
}

// Days_From_Civil puts 30 December 1899 at -25569, so 1 January 1970 becomes 25569.
double Encode_Date(int Year, int Month, int Day) {
    // 30 December 1899 is day 0 of the date-time value.
    return static_cast<double>(Days_From_Civil(Year, Month, Day) - Days_From_Civil(1899, 12, 30));
}

std::u16string Date_Text(const TCivil_Date& Date) {
    std::u16string text;
    for (int position = 0; position < 3; ++position) {
        switch (Date_Format.Order[position]) {
        case '1':
            text += Int_To_Fixed(Date.Day, 2);
            break;
        case '2':
            text += Int_To_Fixed(Date.Month, 2);
            break;
        case '3':
            text += Int_To_Fixed(Date.Year, 4);
            break;
        default:
            break;
        }
        // Separators stand only between parts: 5 March 2024 gives 05.03.2024 in the fixed form.
        if (position < 2) text += Date_Format.Separator;
    }
    return text;
}

std::u16string Today_Text() {
    return Date_Text(Local_Today());
}

bool Parse_Date_Text(std::u16string_view Text, double& Value) {
    const std::u16string text = Trim_Text(Text);
    if (text.empty()) return false;

    TDate_Format format = Date_Format;
    // Without the configured separator the text is read as day-month-year, split at "." or,
    // failing that, at "/". Past this block the separator is known to occur, so the search for the
    // first one succeeds.
    if (text.find(format.Separator) == std::u16string::npos) {
        // A date typed in the fixed form is understood whatever the regional settings say.
        format = Fixed_Date_Format;
        if (text.find(u'.') == std::u16string::npos) {
            if (text.find(u'/') == std::u16string::npos) return false;
            format.Separator = u'/';
        }
    }

    int day = 0, month = 0, year = 0;
    const size_t first = text.find(format.Separator);
    Store_Part(format.Order[0], Read_Int(std::u16string_view(text).substr(0, first)), day, month, year);

    // A view into the local text, which must stay unchanged while the parts are read.
    const std::u16string_view after_first = std::u16string_view(text).substr(first + 1, Max_Rest_Length);
    const size_t second = after_first.find(format.Separator);
    if (second == std::u16string_view::npos) return false;
    Store_Part(format.Order[1], Read_Int(after_first.substr(0, second)), day, month, year);
    // At least two characters must follow the second separator, so 1.2.3 is refused.
    if (after_first.size() - second - 1 < 2) return false;

    const std::u16string_view rest = after_first.substr(second + 1, Max_Rest_Length);
    const size_t blank = rest.find(u' ');
    Store_Part(format.Order[2], Read_Int(rest.substr(0, blank)), day, month, year);

    // Two-digit years: 49 becomes 2049 and 51 becomes 1951.
    if (year < 100) year += year < 50 ? 2000 : 1900;
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1951 || year > 2099) return false;
    if (day > Days_In_Month(year, month)) return false;

    Value = Encode_Date(year, month, day);
    if (blank == std::u16string_view::npos) return true;

    double fraction = 0;
    if (!Parse_Time(Trim_Text(rest.substr(blank + 1, Max_Time_Length)), fraction)) return false;
    Value += fraction;
    return true;
}
