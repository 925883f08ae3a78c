#include "tools/texts/standard_texts.h"

#include "tools/texts/language_text.h"
#include "tools/texts/refusal_beep.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Sets the language for one test and counts refusal beeps instead of sounding them.
class StandardTexts : public testing::Test {
  protected:
    void SetUp() override {
        saved_language_ = Current_Language;
        saved_beep_ = Refusal_Beep;
        beeps = 0;
        Refusal_Beep = [] { ++beeps; };
    }
    void TearDown() override {
        Current_Language = saved_language_;
        Refusal_Beep = saved_beep_;
    }

    static inline int beeps = 0;

  private:
    char16_t saved_language_ = u'D';
    TRefusal_Beep saved_beep_ = nullptr;
};

std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

TEST_F(StandardTexts, ResolvesRowsInTheCurrentLanguage) {
    struct Case {
        uint8_t code;
        char16_t language;
        const char16_t* expected;
    } const cases[] = {
        {0, u'E', u"&Yes"},
        {0, u'D', u"&Ja"},
        {0, u'F', u"&Oui"},
        {12, u'F', u"Files"}, // no French alternative: English, not German
        {12, u'R', u"Files"},
        {9, u'D', u"Beenden"},
        {125, u'E', u"Pre-decimal places"}, // the one key outside the "A" scheme
        {145, u'D', u"Grundlegende Datenbankeinstellungen"},
        {106, u'E', u"January^February^March^April^May^June^July^August^September^October^November^December"},
        {106, u'D', u"Januar^Februar^März^April^Mai^Juni^Juli^August^September^Oktober^November^Dezember"},
        {146, u'E', u"????"},
        {146, u'D', u"????"},
        {255, u'D', u"????"},
    };
    for (const auto& c : cases) {
        Current_Language = c.language;
        EXPECT_EQ(Standard_Text(c.code), std::u16string(c.expected))
            << "code " << int(c.code) << ", language " << char(c.language);
    }
    EXPECT_EQ(beeps, 0);
}

// The rows that the dialogs use are stored exactly as given, Russian in its byte form.
TEST_F(StandardTexts, DialogRowsAreStoredExactly) {
    struct Case {
        uint8_t code;
        const char16_t* stored;
    } const cases[] = {
        {0, u"A002:&Yes~&Ja~&Oui~&\u00C4\u00E0"},
        {1, u"A003:&No~&Nein~&Non~&\u00CD\u00E5\u00F2"},
        {2, u"A004:&Ok~&Ok~&Ok~\u00CE\u00EA\u00E5\u00E9"},
        {3, u"A005:&Cancel~&Abbrechen~&Annuler~\u00CE\u00F2\u00EC\u00E5\u00ED\u00E0"},
        {5, u"A007:Information~Information~Information~"
            u"\u00C8\u00ED\u00F4\u00EE\u00F0\u00EC\u00E0\u00F6\u00E8\u00FF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Stored_Standard_Text(c.code), std::u16string_view(c.stored));

    Current_Language = u'R';
    EXPECT_EQ(Standard_Text(3), u"\u00CE\u00F2\u00EC\u00E5\u00ED\u00E0"); // returned unconverted
}

// Every row carries a distinct well-formed key and resolves to a non-empty English and German
// text without a beep.
TEST_F(StandardTexts, EveryRowIsAWellFormedKeyedText) {
    std::set<std::u16string_view> keys;
    for (int code = 0; code <= 145; ++code) {
        const std::u16string_view row = Stored_Standard_Text(static_cast<uint8_t>(code));
        ASSERT_GE(row.size(), 5u) << code;
        EXPECT_EQ(row[4], u':') << code;
        const std::u16string_view key = row.substr(0, 4);
        EXPECT_TRUE(keys.insert(key).second) << "duplicate key in row " << code;
        EXPECT_TRUE(key == u"S38Z" || key[0] == u'A') << code;
        for (const char16_t language : {u'E', u'D'}) {
            Current_Language = language;
            EXPECT_FALSE(Standard_Text(static_cast<uint8_t>(code)).empty()) << code;
        }
    }
    EXPECT_EQ(Stored_Standard_Text(146), u"");
    EXPECT_EQ(beeps, 0);
}

TEST_F(StandardTexts, KeyedTextDropsTheKeyOrRefusesWithABeep) {
    struct Case {
        const char16_t* text;
        const char16_t* expected;
        bool beep;
    } const cases[] = {
        {u"A004:&Ok~&Ok~&Ok", u"&Ok", false},
        {u"XYZW:Yes~Ja", u"Ja", false}, // the key itself is not looked at
        {u"A001:", u"", false},         // exactly five characters: valid and empty
        {u"A001:~Nur", u"Nur", false},
        {u"A01:Yes~Ja", u"", true}, // ":" in the fourth place
        {u"A001", u"", true},
        {u"", u"", true},
        {u"A0011Yes~Ja", u"", true},
    };
    Current_Language = u'D';
    for (const auto& c : cases) {
        beeps = 0;
        EXPECT_EQ(Keyed_Text(c.text), std::u16string(c.expected)) << Narrow(c.text);
        EXPECT_EQ(beeps, c.beep ? 1 : 0) << Narrow(c.text);
    }
}

// Only 10000 characters behind the key count.
TEST_F(StandardTexts, KeyedTextLooksAtTenThousandCharactersOnly) {
    struct Case {
        size_t english_length;
        std::u16string_view rest;
        char16_t language;
        std::u16string expected;
    } const cases[] = {
        {10000, u"y", u'E', std::u16string(10000, u'x')},
        {9999, u"~Ja", u'D', std::u16string(9999, u'x')}, // "~" is the last one seen: German empty
        {9998, u"~Ja", u'D', u"J"},                       // the cut falls inside the German text
    };
    for (const auto& c : cases) {
        Current_Language = c.language;
        const std::u16string result =
            Keyed_Text(u"A001:" + std::u16string(c.english_length, u'x') + std::u16string(c.rest));
        EXPECT_TRUE(result == c.expected) << c.english_length << ": got " << result.size() << " characters";
    }
}

TEST_F(StandardTexts, ConfirmationTitle) {
    struct Case {
        char16_t language;
        const char16_t* expected;
    } const cases[] = {
        {u'E', u"Confirmation"},
        {u'D', u"Bestätigung"},
        {u'F', u"Confirmation"},
        {u'R', u"Confirmation"}, // no Russian alternative
    };
    for (const auto& c : cases) {
        Current_Language = c.language;
        EXPECT_EQ(Confirmation_Title(), std::u16string(c.expected));
    }
}

// The default hook is the platform's beep; calling it must be harmless.
TEST(RefusalBeep, DefaultHookIsSet) {
    ASSERT_NE(Refusal_Beep, nullptr);
    Refusal_Beep();
}

} // namespace
