/*
 * Tests how a short date pattern becomes an order and a separator, and how dates are then written,
 * read and counted in days. Derive_Date_Format stores its result in the global Date_Format, and
 * Date_Text and Parse_Date_Text work from it, so a test sets the format first and then checks
 * texts against it. Expected values of the parser come from Encode_Date, which has its own test
 * with fixed day numbers. The fixture puts the global back after each test.
 */
#include "tools/dates/date_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Cuts each UTF-16 unit to one char, which is enough for the ASCII patterns and dates that label
// failures here.
std::string Narrow(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

// The length is given because Order is taken as three characters, without relying on a terminating
// zero.
std::string Order_Of(const TDate_Format& format) {
    return std::string(format.Order, 3);
}

// Every test starts from, and leaves behind, the format it found.
class DateFormat : public testing::Test {
  protected:
    // Without the saving and restoring, the format derived by one test would still be set in the
    // next, and StartsAsDayMonthYearWithDot would depend on the order of the tests.
    void SetUp() override { saved_ = Date_Format; }
    void TearDown() override { Date_Format = saved_; }

  private:
    TDate_Format saved_{};
};

// SetUp only saves the format, so this sees the value that Date_Format has before anything derives
// one.
TEST_F(DateFormat, StartsAsDayMonthYearWithDot) {
    EXPECT_EQ(Date_Format.Separator, u'.');
    EXPECT_EQ(Order_Of(Date_Format), "123");
}

// Each place of Order names the field that stands there: 1 day, 2 month, 3 year, by the first
// appearance of its letter. "yy.dd.MM" gives "312", year first; it is not the list of places of
// day, month and year, which would be "231". When one of the three letters is missing, the
// separator passed in is dropped as well and "." with "123" results.
TEST_F(DateFormat, DerivesOrderFromShortFormat) {
    struct Case {
        std::u16string_view short_format;
        char16_t separator;
        char16_t expected_separator;
        const char* expected_order;
    } const cases[] = {
        {u"dd.MM.yyyy", u'.', u'.', "123"},
        {u"M/d/yyyy", u'/', u'/', "213"},
        {u"yyyy-MM-dd", u'-', u'-', "321"},
        {u"dd-MMM-yy", u'-', u'-', "123"}, // only the first M counts
        {u"MM/dd", u'/', u'.', "123"},     // no year: the fixed form
        {u"", u'/', u'.', "123"},
        {u"yyyy/MM", u'/', u'.', "123"},
        {u"D.M.Y", u'.', u'.', "123"},            // capitals count alike
        {u"'Day' d MMM yyyy", u' ', u' ', "132"}, // letters in quotes count too: the y of Day
        {u"yy.dd.MM", u'.', u'.', "312"},
    };
    for (const auto& c : cases) {
        Date_Format = {u'#', {'x', 'x', 'x'}}; // nothing of an earlier format may remain
        Derive_Date_Format(c.short_format, c.separator);
        EXPECT_EQ(Date_Format.Separator, c.expected_separator) << Narrow(c.short_format);
        EXPECT_EQ(Order_Of(Date_Format), c.expected_order) << Narrow(c.short_format);
    }
}

// Windows reads the regional settings instead (date_format_win_test). Not a skipped test there:
// GoogleTest reports a skip through OutputDebugString, whose exception the 32-bit runs under qemu
// cannot dispatch.
#ifndef _WIN32
TEST_F(DateFormat, HostInitGivesTheFixedForm) {
    // Differs from the expected form in both parts, so an Init_Date_Format that did nothing would
    // fail.
    Date_Format = {u'/', {'2', '1', '3'}};
    Init_Date_Format();
    EXPECT_EQ(Date_Format.Separator, u'.');
    EXPECT_EQ(Order_Of(Date_Format), "123");
}
#endif

// Day 2 is 1 January 1900, and 1 March follows as 2 + 31 + 28 = 61, so February 1900 has 28 days
// here. Whole day numbers are exact in a double, which is why they are compared with EXPECT_EQ.
TEST(EncodeDate, CountsDaysSinceThirtiethOfDecember1899) {
    struct Case {
        int year, month, day;
        double expected;
    } const cases[] = {
        {1899, 12, 30, 0},    {1900, 1, 1, 2},       {1900, 3, 1, 61},      {2000, 2, 29, 36585},
        {2024, 2, 29, 45351}, {2026, 12, 14, 46370}, {2099, 12, 31, 73050}, {1951, 1, 1, 18629},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Encode_Date(c.year, c.month, c.day), c.expected)
            << c.year << "-" << c.month << "-" << c.day;
}

// The plain rule of four agrees with the calendar for all years that the parser accepts, 1951 to
// 2099, because 2000 is a leap year and 1900 and 2100 lie outside.
TEST(DaysInMonth, EveryFourthYearHasTheTwentyNinthOfFebruary) {
    struct Case {
        int year, month, expected;
    } const cases[] = {
        {2026, 1, 31}, {2026, 2, 28}, {2024, 2, 29}, {2000, 2, 29},  {1951, 2, 28},  {2096, 2, 29},
        {2026, 4, 30}, {2026, 6, 30}, {2026, 9, 30}, {2026, 11, 30}, {2026, 12, 31}, {2026, 7, 31},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Days_In_Month(c.year, c.month), c.expected) << c.year << "-" << c.month;
}

// Only the order and the separator reach the text; how often a letter is repeated in the pattern
// has no effect on the digits.
TEST_F(DateFormat, DateTextFollowsTheOrder) {
    struct Case {
        std::u16string_view short_format;
        char16_t separator;
        TCivil_Date date;
        std::u16string_view expected;
    } const cases[] = {
        {u"dd.MM.yyyy", u'.', {2026, 12, 14}, u"14.12.2026"},
        {u"M/d/yyyy", u'/', {2026, 12, 14}, u"12/14/2026"},
        {u"yyyy-MM-dd", u'-', {2026, 12, 14}, u"2026-12-14"},
        {u"dd.MM.yyyy", u'.', {2026, 3, 5}, u"05.03.2026"},
        {u"yyyy-MM-dd", u'-', {2026, 3, 5}, u"2026-03-05"},
        {u"d-MMM-yy", u'-', {2026, 3, 5}, u"05-03-2026"}, // always two, two and four digits
    };
    for (const auto& c : cases) {
        Derive_Date_Format(c.short_format, c.separator);
        EXPECT_EQ(Date_Text(c.date), c.expected) << Narrow(c.short_format);
    }
}

TEST_F(DateFormat, TodayTextIsTheLocalDate) {
    Derive_Date_Format(u"yyyy-MM-dd", u'-');
    TCivil_Date before{}, after{};
    std::u16string today;
    // The text is trusted only when the day was the same before and after it was made. Comparing
    // the day alone is enough for readings moments apart.
    do { // a day may turn between the two readings of the clock
        before = Local_Today();
        today = Today_Text();
        after = Local_Today();
    } while (before.Day != after.Day);
    EXPECT_EQ(today, Date_Text(before));
    EXPECT_GE(before.Year, 2024);
    // Read after the loop, so midnight may have passed since: the upper bound is two days after
    // the start of the date, not one.
    const double now = Now_Date_Time();
    EXPECT_GE(now, Encode_Date(before.Year, before.Month, before.Day));
    EXPECT_LT(now, Encode_Date(before.Year, before.Month, before.Day) + 2);
}

// No accepted date gives this number, since the earliest, 1 January 1951, is day 18629.
constexpr double Untouched = -1;

struct Parse_Case {
    std::u16string_view text;
    bool valid;
    double expected; // Untouched: Value keeps what it held
};

// Value is checked for refused texts too, because a refusal does not always leave it untouched.
// The tolerance of 1e-9 days is under a tenth of a millisecond: it absorbs rounding in the time
// fraction but would still show an error of one second.
void Expect_Parse_Cases(const Parse_Case* first, const Parse_Case* last) {
    for (const Parse_Case* c = first; c != last; ++c) {
        double value = Untouched;
        EXPECT_EQ(Parse_Date_Text(c->text, value), c->valid) << Narrow(c->text);
        EXPECT_NEAR(value, c->expected, 1e-9) << Narrow(c->text);
    }
}

// The time becomes a fraction of a day: 13:05:07 is 47107 seconds, about 0.5452.
double At(int year, int month, int day, int hours = 0, int minutes = 0, int seconds = 0) {
    return Encode_Date(year, month, day) + (hours * 3600 + minutes * 60 + seconds) / 86400.0;
}

// Two-digit years up to 49 fall in this century and 50 upwards in the last, so "50" means 1950 and
// misses the accepted range by a year. Text straight after a four-digit year is ignored, but text
// after a blank must be a complete time with two digits in each part.
TEST_F(DateFormat, ParsesDatesOfTheDayMonthYearSystem) {
    Derive_Date_Format(u"dd.MM.yyyy", u'.');
    const Parse_Case cases[] = {
        {u"14.12.2026", true, At(2026, 12, 14)},
        {u"29.02.2024", true, At(2024, 2, 29)},
        {u"29.02.2000", true, At(2000, 2, 29)},
        {u"29.02.2023", false, Untouched},
        {u"31.04.2020", false, Untouched},
        {u"30.04.2020", true, At(2020, 4, 30)},
        {u"32.01.2020", false, Untouched},
        {u"00.01.2020", false, Untouched},
        {u"01.13.2020", false, Untouched},
        {u"1.2.03", true, At(2003, 2, 1)},
        {u"1.2.3", false, Untouched}, // one character after the second separator
        {u"01.01.49", true, At(2049, 1, 1)},
        {u"01.01.51", true, At(1951, 1, 1)},
        {u"01.01.50", false, Untouched}, // 1950 lies before 1951
        {u"31.12.2099", true, At(2099, 12, 31)},
        {u"1.1.2100", false, Untouched},
        {u"31.12.1950", false, Untouched},
        {u"12/31/2020", false, Untouched}, // read day-month-year with "/": month 31
        {u"3/4/2020", true, At(2020, 4, 3)},
        {u"3.4.2020abc", true, At(2020, 4, 3)},
        {u"a.b.2020", false, Untouched},
        {u"14122026", false, Untouched},
        {u"14.12", false, Untouched},
        {u"", false, Untouched},
        {u" \t\r\n", false, Untouched},
        {u"  14.12.2026  ", true, At(2026, 12, 14)},
        {u"14.12.2026 13:05", true, At(2026, 12, 14, 13, 5)},
        {u"14.12.2026 13:05:07", true, At(2026, 12, 14, 13, 5, 7)},
        {u"14.12.2026   00:00:59", true, At(2026, 12, 14, 0, 0, 59)},
        {u"14.12.2026 23:59", true, At(2026, 12, 14, 23, 59)},
        // A time that fails leaves the date at midnight in Value.
        {u"14.12.2026 1:05", false, At(2026, 12, 14)},
        {u"14.12.2026 13:5", false, At(2026, 12, 14)},
        {u"14.12.2026 24:00", false, At(2026, 12, 14)},
        {u"14.12.2026 12:60", false, At(2026, 12, 14)},
        {u"14.12.2026 13:05:60", false, At(2026, 12, 14)},
        {u"14.12.2026 13:05:0", false, At(2026, 12, 14)},
        {u"14.12.2026 13:05:07x", false, At(2026, 12, 14)},
        {u"14.12.2026 13.05", false, At(2026, 12, 14)},
        {u"14.12.2026 noon", false, At(2026, 12, 14)},
    };
    Expect_Parse_Cases(std::begin(cases), std::end(cases));
}

TEST_F(DateFormat, ParsesDatesOfOtherOrders) {
    Derive_Date_Format(u"yyyy-MM-dd", u'-');
    const Parse_Case year_first[] = {
        {u"2020-12-01", true, At(2020, 12, 1)},
        {u"2020-12-1", false, Untouched},
        {u"31.12.2020", true, At(2020, 12, 31)}, // no "-": the fixed day-month-year form
        {u"2020-12-01 08:30", true, At(2020, 12, 1, 8, 30)},
    };
    Expect_Parse_Cases(std::begin(year_first), std::end(year_first));

    // "31.12.2020" reads the same as under the previous format because it lacks the current
    // separator. "31/12/2020" has it, so 31 is taken as the month and refused.
    Derive_Date_Format(u"M/d/yyyy", u'/');
    const Parse_Case month_first[] = {
        {u"12/31/2020", true, At(2020, 12, 31)},
        {u"31.12.2020", true, At(2020, 12, 31)},
        {u"31/12/2020", false, Untouched},
        {u"2/29/2024 07:08:09", true, At(2024, 2, 29, 7, 8, 9)},
    };
    Expect_Parse_Cases(std::begin(month_first), std::end(month_first));
}

// What follows a separator is cut at 255 characters, the time part at 100.
TEST_F(DateFormat, LongTextsAreCut) {
    Derive_Date_Format(u"dd.MM.yyyy", u'.');
    // Both fillers are longer than their cuts: 300 against 255 and 120 against 100. In the last
    // case 97 blanks stand before the time, which thus ends 102 characters after the date and
    // loses its end, so only the date is kept.
    const std::u16string padding(300, u'x');
    const std::u16string blanks(120, u' ');
    struct Case {
        std::u16string text;
        bool valid;
        double expected;
    } const cases[] = {
        // The second separator lies behind the cut.
        {u"14." + padding + u".2026", false, Untouched},
        {u"14.12.2026" + padding + u"5", true, At(2026, 12, 14)},
        // What lies behind the cut of the time part is never looked at.
        {u"14.12.2026 13:05" + blanks + u"x", true, At(2026, 12, 14, 13, 5)},
        {u"14.12.2026  " + std::u16string(95, u' ') + u"13:05", false, At(2026, 12, 14)},
    };
    for (const auto& c : cases) {
        double value = Untouched;
        // The texts are too long to print; their lengths differ and so identify the case.
        EXPECT_EQ(Parse_Date_Text(c.text, value), c.valid) << c.text.size();
        EXPECT_NEAR(value, c.expected, 1e-9) << c.text.size();
    }
}

} // namespace
