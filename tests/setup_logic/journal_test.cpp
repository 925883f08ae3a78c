// The journal's lines: what was written reads back, a line cut off by a power cut is left out,
// and a garbled line makes the journal untrustworthy instead of undoing the wrong thing.
#include "setup/installation/journal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const TJournal_Entry Begin{TJournal_Kind::Begin, u"RQ5 \u00c4nderung 100%\tneu", u"2026-12-16 09:00:00",
                           u"D"};
const TJournal_Entry Renamed{
    TJournal_Kind::Renamed, u"C:\\RQ5\\DORNE.Exe", u"C:\\RQ5\\DORNE_bis_16_12_2026.Exe", {}};
const TJournal_Entry Replaced{
    TJournal_Kind::Replaced, u"C:\\RQ5\\Ma\u00df.Ini", u"C:\\RQ5\\~pv01abc.old", {}};
const TJournal_Entry Commit{TJournal_Kind::Commit, {}, {}, {}};

std::string Lines(std::initializer_list<TJournal_Entry> Entries) {
    std::string text;
    for (const TJournal_Entry& entry : Entries)
        text += Journal_Line(entry);
    return text;
}

TEST(Journal, EveryKindAndAnyTextReadsBack) {
    std::string text;
    std::vector<TJournal_Entry> written{Begin};
    for (int kind = static_cast<int>(TJournal_Kind::Lists);
         kind <= static_cast<int>(TJournal_Kind::Versions_Removed); ++kind)
        written.push_back({static_cast<TJournal_Kind>(kind), u"a\r\nb%20", u"\u20ac~x", u"\U0001F600"});
    for (const TJournal_Entry& entry : written)
        text += Journal_Line(entry);
    TJournal_Contents read = Read_Journal(text);
    EXPECT_FALSE(read.Damaged);
    EXPECT_EQ(read.Entries, written);
    EXPECT_EQ(read.Length, text.size());
}

TEST(Journal, ALineCutOffWhileWrittenIsLeftOutAndAGarbledOneIsDamage) {
    const std::string whole = Lines({Begin, Renamed, Replaced});
    const std::string last = Journal_Line(Commit);
    struct Case {
        const char* What;
        std::string Text;
        size_t Entries;
        bool Damaged;
    };
    std::string flipped = whole;
    flipped[whole.find("DORNE") + 1] ^= 1;
    for (const Case& c : {
             Case{"empty (made, nothing written yet)", "", 0, false},
             Case{"the last line cut off", whole + last.substr(0, last.size() - 3), 3, false},
             Case{"the last line without its line end", whole + last.substr(0, last.size() - 2), 3, false},
             Case{"a byte changed in a whole line", flipped, 1, true},
             Case{"not begun with its first line", Lines({Renamed, Commit}), 0, true},
             Case{"a second beginning", Lines({Begin, Renamed, Begin}), 2, true},
             Case{"lines of something else", "hello\r\n", 0, true},
         }) {
        TJournal_Contents read = Read_Journal(c.Text);
        EXPECT_EQ(read.Entries.size(), c.Entries) << c.What;
        EXPECT_EQ(read.Damaged, c.Damaged) << c.What;
    }
    // Appending goes on at the end of the last whole line.
    EXPECT_EQ(Read_Journal(whole + last.substr(0, 5)).Length, whole.size());
}

} // namespace
