/*
 * Checks on Windows that order and separator come from the system's locale data. One test sends
 * named locales through Init_Date_Format_For_Locale and follows the result into Date_Text; the
 * other compares Init_Date_Format with the same reading of the user's locale. Both work on the
 * global Date_Format, which the fixture saves and restores.
 */
#include "tools/dates/date_format.h"
#include "tools/dates/date_format_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

class LocaleDateFormat : public testing::Test {
  protected:
    void SetUp() override { saved_ = Date_Format; }
    void TearDown() override { Date_Format = saved_; }

  private:
    TDate_Format saved_{};
};

// The orders come from the locale data through the same reading that the start-up uses.
TEST_F(LocaleDateFormat, GermanAndUsLocalesGiveTheirOrders) {
    struct Case {
        const wchar_t* locale_name;
        char16_t separator;
        const char* order;
        TCivil_Date date;
        std::u16string_view text;
    } const cases[] = {
        {L"de-DE", u'.', "123", {2026, 12, 14}, u"14.12.2026"},
        {L"en-US", u'/', "213", {2026, 12, 14}, u"12/14/2026"},
    };
    for (const auto& c : cases) {
        const LCID locale = LocaleNameToLCID(c.locale_name, 0);
        // LocaleNameToLCID returns 0 on failure, and the test stops before using that as a locale.
        ASSERT_NE(locale, 0u);
        ASSERT_TRUE(Init_Date_Format_For_Locale(locale));
        EXPECT_EQ(Date_Format.Separator, c.separator);
        EXPECT_EQ(std::string(Date_Format.Order, 3), c.order);
        EXPECT_EQ(Date_Text(c.date), c.text);
    }
}

TEST_F(LocaleDateFormat, StartUpReadsTheUsersLocale) {
    Date_Format = {u'#', {'x', 'x', 'x'}};
    Init_Date_Format();
    // A copy, since the next call overwrites the global.
    const TDate_Format from_start_up = Date_Format;
    Init_Date_Format_For_Locale(GetUserDefaultLCID());
    EXPECT_EQ(from_start_up.Separator, Date_Format.Separator);
    EXPECT_EQ(std::string(from_start_up.Order, 3), std::string(Date_Format.Order, 3));
    // If neither call wrote anything, both sides would hold "#" and the comparisons above would
    // pass; this line catches that.
    EXPECT_NE(Date_Format.Separator, u'#');
}

} // namespace
