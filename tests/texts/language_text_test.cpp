/*
 * Sets the global language letter, then resolves texts whose alternatives are separated by "~". D,
 * F and R take the second, third and fourth alternative. Where that one is absent or empty, or the
 * letter is unknown, the first is used, so "A~~C" gives "A" in German.
 */
#include "tools/texts/language_text.h"

#include <gtest/gtest.h>

namespace {

struct LanguageCase {
    const char16_t* text;
    char16_t language;
    const char16_t* expected;
};

TEST(LanguageText, PicksTheAlternativeOfTheCurrentLanguage) {
    const LanguageCase cases[] = {
        {u"Yes~Ja", u'E', u"Yes"},
        {u"Yes~Ja", u'D', u"Ja"},
        {u"Yes~Ja", u'F', u"Yes"},
        {u"Yes~Ja", u'R', u"Yes"},
        {u"Plain", u'D', u"Plain"},
        {u"", u'D', u""},
        {u"~Ja", u'E', u""},
        {u"~Ja", u'D', u"Ja"},
        {u"~Ja", u'F', u""}, // falls back to the empty English alternative
        {u"A~~C", u'D', u"A"},
        {u"A~~C", u'F', u"C"},
        {u"1~2~3~4~5", u'R', u"4"},
        {u"1~2~3~4~5", u'E', u"1"},
        {u"Yes~", u'D', u"Yes"},
        {u"Yes~Ja", u'd', u"Yes"}, // only the capitals select
        {u"&Yes~&Ja~&Oui~&\u00C4\u00E0", u'D', u"&Ja"},
        {u"&Yes~&Ja~&Oui~&\u00C4\u00E0", u'F', u"&Oui"},
        {u"&Yes~&Ja~&Oui~&\u00C4\u00E0", u'R', u"&\u00C4\u00E0"},
        {u"a\r\nb^c~x", u'E', u"a\r\nb^c"},
    };
    // The letter is shared by the whole program, and the test of the starting language below would
    // fail if the last case's value stayed behind.
    const char16_t saved = Current_Language;
    for (const auto& c : cases) {
        Current_Language = c.language;
        EXPECT_EQ(Language_Text(c.text), std::u16string(c.expected))
            << "language " << static_cast<char>(c.language) << ", case " << (&c - cases);
    }
    Current_Language = saved;
}

TEST(LanguageText, StartsInGerman) {
    EXPECT_EQ(Current_Language, u'D');
}

} // namespace
