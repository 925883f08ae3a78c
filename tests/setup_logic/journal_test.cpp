// The journal's lines: what was written reads back, a line cut off by a power cut is left out,
// and a garbled line makes the journal untrustworthy instead of undoing the wrong thing. Each line
// is sealed with the system's HMAC-SHA-256 under the run's key, chained to the line before: a
// changed, removed, moved or borrowed line never verifies.
#include "setup/transaction/journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const TJournal_Entry Begin{TJournal_Kind::Begin, u"RQ5 \u00c4nderung 100%\tneu", u"2026-12-16 09:00:00",
                           u"D"};
const TJournal_Entry Renamed{
    TJournal_Kind::Renamed, u"C:\\RQ5\\DORNE.Exe", u"C:\\RQ5\\DORNE_bis_16_12_2026.Exe", {}};
const TJournal_Entry Replaced{
    TJournal_Kind::Replaced, u"C:\\RQ5\\Ma\u00df.Ini", u"C:\\RQ5\\~pv01abc.old", {}};
const TJournal_Entry Commit{TJournal_Kind::Commit, {}, {}, {}};

const TMac_Key Run_Key = [] {
    TMac_Key key{};
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(i * 7 + 1);
    return key;
}();

TJournal_Chain Chain(const TMac_Key& Key = Run_Key) {
    return TJournal_Chain(Key, Hmac_Sha256);
}

std::string Lines(std::initializer_list<TJournal_Entry> Entries, const TMac_Key& Key = Run_Key) {
    TJournal_Chain chain = Chain(Key);
    std::string text;
    for (const TJournal_Entry& entry : Entries)
        text += Journal_Line(entry, chain);
    return text;
}

TJournal_Contents Read(std::string_view Text, const TMac_Key& Key = Run_Key) {
    TJournal_Chain chain = Chain(Key);
    return Read_Journal(Text, chain);
}

// The whole lines of Text, each with its line end.
std::vector<std::string> Split(const std::string& Text) {
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = Text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(Text.substr(start, end + 2 - start));
    return lines;
}

TEST(Journal, EveryKindAndAnyTextReadsBack) {
    std::string text;
    std::vector<TJournal_Entry> written{Begin};
    for (int kind = static_cast<int>(TJournal_Kind::Lists);
         kind <= static_cast<int>(TJournal_Kind::Versions_Removed); ++kind)
        written.push_back({static_cast<TJournal_Kind>(kind), u"a\r\nb%20", u"\u20ac~x", u"\U0001F600"});
    TJournal_Chain chain = Chain();
    for (const TJournal_Entry& entry : written)
        text += Journal_Line(entry, chain);
    TJournal_Contents read = Read(text);
    EXPECT_FALSE(read.Damaged);
    EXPECT_EQ(read.Entries, written);
    EXPECT_EQ(read.Length, text.size());
}

TEST(Journal, ALineCutOffWhileWrittenIsLeftOutAndAGarbledOneIsDamage) {
    const std::string whole = Lines({Begin, Renamed, Replaced});
    const std::string last = Split(Lines({Begin, Renamed, Replaced, Commit}))[3];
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
        TJournal_Contents read = Read(c.Text);
        EXPECT_EQ(read.Entries.size(), c.Entries) << c.What;
        EXPECT_EQ(read.Damaged, c.Damaged) << c.What;
    }
    // Appending goes on at the end of the last whole line.
    EXPECT_EQ(Read(whole + last.substr(0, 5)).Length, whole.size());
}

TEST(Journal, OnlyTheRunsOwnLinesInTheirOwnOrderVerify) {
    const std::string text = Lines({Begin, Renamed, Replaced, Commit});
    const std::vector<std::string> lines = Split(text);
    TMac_Key other_key = Run_Key;
    other_key[0] ^= 1;
    const std::vector<std::string> other_run = Split(Lines({Begin, Renamed, Replaced, Commit}, other_key));
    std::string changed_mac = text;
    changed_mac[lines[0].size() + lines[1].size() - 3] ^= 1;
    std::string changed_path = text;
    changed_path[text.find("DORNE")] = 'X';
    struct Case {
        const char* What;
        std::string Text;
        size_t Entries; // read before the first line that fails
        bool Damaged;
    };
    for (const Case& c : {
             Case{"as written", text, 4, false},
             Case{"a byte of a path changed", changed_path, 1, true},
             Case{"a byte of a MAC changed", changed_mac, 1, true},
             Case{"a line removed", lines[0] + lines[2] + lines[3], 1, true},
             Case{"two lines swapped", lines[0] + lines[2] + lines[1] + lines[3], 1, true},
             Case{"a line of another run's journal", lines[0] + other_run[1] + lines[2], 1, true},
             Case{"another run's journal whole", other_run[0] + other_run[1], 0, true},
             Case{"a line written again", lines[0] + lines[1] + lines[1], 2, true},
             Case{"the old checksum instead of a MAC", "begin\tT\t2026-12-16 09:00:00\tE\t0badf00d\r\n", 0,
                  true},
         }) {
        TJournal_Contents read = Read(c.Text);
        EXPECT_EQ(read.Entries.size(), c.Entries) << c.What;
        EXPECT_EQ(read.Damaged, c.Damaged) << c.What;
    }
}

TEST(Journal, ReadingLeavesTheChainWhereTheNextLineFollows) {
    const std::string text = Lines({Begin, Renamed, Replaced, Commit});
    const std::vector<std::string> lines = Split(text);
    TJournal_Chain chain = Chain();
    // Cut off in its last line: the next line is written after the third and must follow it.
    TJournal_Contents read = Read_Journal(lines[0] + lines[1] + lines[2] + lines[3].substr(0, 9), chain);
    ASSERT_EQ(read.Entries.size(), 3u);
    EXPECT_EQ(Journal_Line(Commit, chain), lines[3]);
}

TEST(Journal, AMacThatTheSystemCannotComputeWritesNoLine) {
    TJournal_Chain failing(Run_Key,
                           [](const TMac_Key&, std::span<const uint8_t>, TMac&) { return 0xC0000001u; });
    EXPECT_EQ(Journal_Line(Begin, failing), "");
    EXPECT_EQ(failing.Status(), 0xC0000001u);
}

// The commit carries what the rollback guard keeps, through the sealed line and back; a commit of
// a package without a sequence (or of an earlier version) carries nothing.
TEST(Journal, TheCommitCarriesTheSequenceAndItsFolders) {
    const TCommitted_Sequence sequence{
        u"8F3A21C07D5E9B64", 18446744073709551615u, {u"\\\\?\\C:\\RQ5\\", u"C:\\RQ5\\HILFE 100%\\"}};
    const std::string text = Lines({Begin, Commit_Entry(sequence)});
    TJournal_Contents read = Read(text);
    ASSERT_FALSE(read.Damaged);
    ASSERT_EQ(read.Entries.size(), 2u);
    EXPECT_EQ(read.Entries[1].Kind, TJournal_Kind::Commit);
    EXPECT_EQ(Committed_Sequence(read.Entries[1]), sequence);
    EXPECT_EQ(Commit_Entry({}), Commit);
    EXPECT_FALSE(Committed_Sequence(Commit));
    for (const char16_t* number : {u"", u"12a", u"18446744073709551616"})
        EXPECT_FALSE(Committed_Sequence({TJournal_Kind::Commit, u"8F3A", number, u"C:\\RQ5\\"}));
}

// The fuzzer's seeds and findings (fuzz/read_journal_fuzzer.cpp): read as they are and, line by
// line, sealed under the run's key; what reads under that key reads nothing under another.
TEST(Journal, Fuzz_Seeds_And_Findings_Read_Or_Are_Damaged) {
    const std::filesystem::path fuzz = PARVEL_FUZZ_DIR;
    TMac_Key key{}, other{};
    key.fill(1);
    other.fill(2);
    int inputs = 0;
    for (const char* folder : {"journal_seeds", "journal_regressions"})
        for (const auto& entry : std::filesystem::directory_iterator(fuzz / folder)) {
            std::ifstream file(entry.path(), std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
            if (bytes.empty()) continue;
            ++inputs;
            const std::string_view rest = std::string_view(bytes).substr(1);
            TJournal_Chain raw(key, Hmac_Sha256);
            EXPECT_LE(Read_Journal(rest, raw).Length, rest.size()) << entry.path();
            TJournal_Chain sealing(key, Hmac_Sha256);
            std::string journal;
            for (size_t start = 0; start <= rest.size();) {
                size_t end = std::min(rest.find('\n', start), rest.size());
                journal += sealing.Sealed_Line(rest.substr(start, end - start));
                start = end + 1;
            }
            TJournal_Chain right(key, Hmac_Sha256), wrong(other, Hmac_Sha256);
            const TJournal_Contents contents = Read_Journal(journal, right);
            EXPECT_TRUE(contents.Damaged || contents.Length == journal.size()) << entry.path();
            EXPECT_TRUE(Read_Journal(journal, wrong).Entries.empty()) << entry.path();
        }
    EXPECT_GT(inputs, 0);
}

} // namespace
