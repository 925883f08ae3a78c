// Dates in the order and with the separator of the regional settings, and the date-time value
// (days since 30 December 1899, time of day as the fraction).
#pragma once

#include <string>
#include <string_view>

// Order holds one position per part from left to right: '1' day, '2' month, '3' year.
struct TDate_Format {
    char16_t Separator;
    char Order[3];
};

// Day-month-year with "." until Init_Date_Format has run.
extern TDate_Format Date_Format;

// Fills Date_Format once at start-up: from the regional settings on Windows, dd.MM.yyyy with "."
// elsewhere.
void Init_Date_Format();

// Date_Format from a short date format such as dd.MM.yyyy and a separator; a format that lacks
// the day, the month or the year gives the fixed form "." and day-month-year.
void Derive_Date_Format(std::u16string_view Short_Format, char16_t Separator);

struct TCivil_Date {
    int Year, Month, Day;
};

// Today's date by the local clock.
TCivil_Date Local_Today();

// The current local date and time as a date-time value.
double Now_Date_Time();

double Encode_Date(int Year, int Month, int Day);

// Days of Month (1 to 12) in Year: February has 29 in every fourth year, which within the years
// the program accepts (1951 to 2099) is the Gregorian rule.
int Days_In_Month(int Year, int Month);

// Date in display form: two-digit day and month, four-digit year, in Date_Format's order.
std::u16string Date_Text(const TCivil_Date& Date);

// Today in display form.
std::u16string Today_Text();

// True when Text holds a valid date from 1951 to 2099, optionally followed by a blank and a time
// hh:mm or hh:mm:ss. Value gets the date as soon as the date itself is valid, even when a time
// behind it fails; an empty or blank Text leaves it alone.
bool Parse_Date_Text(std::u16string_view Text, double& Value);
