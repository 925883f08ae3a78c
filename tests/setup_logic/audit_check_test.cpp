// The audit trail's seal and the inspector's check: every way a trail can be changed, with the
// state and the line that the check names, over trails made by the real seal (OpenSSL / CNG).
#include "setup/audit/audit_check.h"
#include "tests/setup_logic/audit_test_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

namespace {

// The key that seals and checks unless a test names another one. Key_Of(8) and Key_Of(9) stand for
// foreign or lost keys.
const TAudit_Key Key = Key_Of(7);

// Day must be one digit, as it completes "2026-12-1": Day 2 gives 2026-12-12, a date the tests
// search for. Extra goes in after the header line and must bring its own line ends; without it the
// block has 4 lines.
std::string Block_Text(int Day, std::string_view Extra = {}) {
    return "==== Parvel Setup 2.1, 2026-12-1" + std::to_string(Day) + " 10:00:00 ====\r\n" + std::string(Extra) +
           "Command line: ParvelSetup.exe /SILENT RQ5.TXE\r\nResult: installed\r\nExit code: 0\r\n";
}

// Three sealed appends, each 6 lines: a blank one, 4 of the block, the seal (blocks at 2-6, 8-12, 14-18).
struct Sealed_Chain {
    // The number and MAC of the last block sealed. Sealed_Append moves it on, so the next block is
    // chained to it; copying a Sealed_Chain therefore gives a second chain that goes on from the
    // same point without touching the first.
    TAudit_Tail Tail;
    std::vector<std::string> Appends;
    // Appends[i] holds block i + 1 when the chain starts here. A Count of 0 leaves an empty chain
    // for tests that write their own blocks.
    explicit Sealed_Chain(int Count = 3, const TAudit_Key& With = Key) {
        for (int i = 1; i <= Count; ++i) Append(Block_Text(i), With);
    }
    std::string Append(const std::string& Block, const TAudit_Key& With = Key) {
        // Starts at 1 so that the check for 0 proves that Sealed_Append set it.
        uint32_t status = 1;
        Appends.push_back(Sealed_Append(With, Hmac_Sha256, Tail, Block, status));
        EXPECT_EQ(status, 0u);
        return Appends.back();
    }
    std::string All() const {
        std::string all;
        for (const std::string& append : Appends) all += append;
        return all;
    }
};

// The trail is source 0 and the pending file, present only if it has text, is source 1. Tail is
// the last block on record outside the trail; nullopt means that none was recorded.
TAudit_Report Check_Trail(const std::string& Trail, std::optional<TAudit_Tail> Tail, std::string Pending = {}) {
    std::vector<TAudit_Source> sources{{"ParvelSetup.log", Trail}};
    if (!Pending.empty()) sources.push_back({"ParvelSetup.pending", Pending});
    return Check_Audit_Trail(sources, Key, Tail, Hmac_Sha256);
}

// The part of a finding that the tests compare. Lines count from 1 within their own source, so
// findings from two files can carry the same lines. Number is 0 for text that has no seal.
struct Audit_Seen {
    TAudit_State State;
    size_t First_Line, Last_Line;
    uint64_t Number;
};

std::vector<Audit_Seen> Seen_Findings(const TAudit_Report& Report) {
    std::vector<Audit_Seen> seen;
    for (const TAudit_Finding& f : Report.Findings) seen.push_back({f.State, f.First_Line, f.Last_Line, f.Number});
    return seen;
}

// Lets whole vectors of findings be compared with EXPECT_EQ. Like PrintTo below, it has to stand
// in the namespace of Audit_Seen to be found by argument-dependent lookup.
bool operator==(const Audit_Seen& A, const Audit_Seen& B) {
    return A.State == B.State && A.First_Line == B.First_Line && A.Last_Line == B.Last_Line && A.Number == B.Number;
}

void PrintTo(const Audit_Seen& S, std::ostream* Out) {
    *Out << "{state " << static_cast<int>(S.State) << ", lines " << S.First_Line << "-" << S.Last_Line << ", N "
         << S.Number << "}";
}

using S = TAudit_State;

TEST(Audit_Seal, ALineIsReadBackOnlyInItsExactForm) {
    Sealed_Chain chain(1);
    const std::string& append = chain.Appends[0];
    const size_t at = append.find("Seal: ");
    // The last 2 bytes are the CR LF after the seal line, which is not part of the line's text.
    const std::string line = append.substr(at, append.size() - at - 2);
    const std::optional<TSeal> seal = Read_Seal_Line(line);
    ASSERT_TRUE(seal);
    EXPECT_EQ(seal->Number, 1u);
    // An append is CR LF, block, seal line, CR LF. Taking off the seal line and both line ends
    // leaves the block with its own closing CR LF, which is the length that the seal states.
    EXPECT_EQ(seal->Length, append.size() - 2 - line.size() - 2);
    EXPECT_EQ(seal->Key_Id, Key.Id);
    EXPECT_EQ(Seal_Line_Text(*seal), line);
    EXPECT_EQ(chain.Tail.Mac, seal->Mac);
    // Each text has one flaw and is otherwise well formed: a leading zero, number 0, a double
    // blank, a blank at the end, a key id one character short, a small first letter.
    for (std::string bad : {"Seal: 01 10 " + Key.Id + " " + Mac_Hex(seal->Mac), "Seal: 0 10 " + Key.Id + " " + Mac_Hex(seal->Mac),
                            "Seal: 1  10 " + Key.Id + " " + Mac_Hex(seal->Mac), "Seal: 1 10 " + Key.Id + " " + Mac_Hex(seal->Mac) + " ",
                            "Seal: 1 10 " + Key.Id.substr(1) + " " + Mac_Hex(seal->Mac), "seal: 1 10 " + Key.Id + " " + Mac_Hex(seal->Mac)})
        EXPECT_FALSE(Read_Seal_Line(bad)) << bad;
    EXPECT_NE(Key_Of(8).Id, Key.Id);
}

TEST(Audit_Check, AWholeTrailReachesItsTail) {
    Sealed_Chain chain;
    TAudit_Report report = Check_Trail(chain.All(), chain.Tail);
    EXPECT_FALSE(report.Broken);
    EXPECT_EQ(report.Sealed, 3u);
    EXPECT_EQ(Seen_Findings(report), (std::vector<Audit_Seen>{{S::Whole, 2, 6, 1}, {S::Whole, 8, 12, 2}, {S::Whole, 14, 18, 3}}));
    EXPECT_EQ(Audit_Finding_Text(report.Findings[1], {{"ParvelSetup.log", ""}}),
              "ParvelSetup.log lines 8-12: block 2, sealed and whole");
    // Nothing recorded at all: no trail, no tail.
    EXPECT_FALSE(Check_Trail("", std::nullopt).Broken);
    EXPECT_TRUE(Check_Trail("", std::nullopt).Findings.empty());
}

// Trail builds the bytes to check out of a fresh chain of three blocks, and Tail gives the tail
// that counts as recorded, so that a case can let the two disagree.
struct Trail_Case {
    const char* Name;
    std::function<std::string(Sealed_Chain&)> Trail;
    std::function<std::optional<TAudit_Tail>(const Sealed_Chain&)> Tail;
    bool Broken;
    std::vector<Audit_Seen> Expected;
};

std::optional<TAudit_Tail> Same_Tail(const Sealed_Chain& C) { return C.Tail; }

TEST(Audit_Check, NamesEveryBlockOfAChangedTrail) {
    // A gap is reported at the block after it, with the number of the first missing block. In the
    // case of the removed block, block 3 gets no finding of its own: its MAC covers that of block
    // 2, which is gone. When the two are swapped, block 2 is still found further down, so block 3
    // can be verified and is MOVED. A cut tail is reported at the trail's last line.
    const std::vector<Trail_Case> cases = {
        {"a changed byte",
         [](Sealed_Chain& C) {
             std::string all = C.All();
             // Offset 9 is the last digit of the date, so 2026-12-12 becomes 2026-12-13. The
             // length stays the same and only the MAC fails. Block 3 remains whole, since it is
             // chained to the MAC in block 2's seal line, which did not change.
             all[all.find("2026-12-12") + 9] = '3';
             return all;
         },
         Same_Tail, true, {{S::Whole, 2, 6, 1}, {S::Changed, 8, 12, 2}, {S::Whole, 14, 18, 3}}},
        {"an inserted forged block: a real one copied with another date",
         [](Sealed_Chain& C) {
             std::string forged = C.Appends[1];
             // The new date has the same length, so the copy's seal line still fits its block in
             // shape. Its number 2 is already held by a block that verifies, hence INSERTED and
             // not CHANGED. The 18 lines of the trail and a blank one put it at 20-24.
             forged.replace(forged.find("2026-12-12"), 10, "2026-12-19");
             return C.All() + forged;
         },
         Same_Tail, true,
         {{S::Whole, 2, 6, 1}, {S::Whole, 8, 12, 2}, {S::Whole, 14, 18, 3}, {S::Inserted, 20, 24, 2}}},
        {"a replayed seal: a whole block appended again",
         [](Sealed_Chain& C) { return C.All() + C.Appends[0]; }, Same_Tail, true,
         {{S::Whole, 2, 6, 1}, {S::Whole, 8, 12, 2}, {S::Whole, 14, 18, 3}, {S::Replayed, 20, 24, 1}}},
        {"a removed block", [](Sealed_Chain& C) { return C.Appends[0] + C.Appends[2]; }, Same_Tail, true,
         {{S::Whole, 2, 6, 1}, {S::Removed, 8, 12, 2}}},
        {"two blocks swapped", [](Sealed_Chain& C) { return C.Appends[0] + C.Appends[2] + C.Appends[1]; }, Same_Tail, true,
         {{S::Whole, 2, 6, 1}, {S::Moved, 8, 12, 3}, {S::Whole, 14, 18, 2}}},
        {"a cut tail", [](Sealed_Chain& C) { return C.Appends[0] + C.Appends[1]; }, Same_Tail, true,
         {{S::Whole, 2, 6, 1}, {S::Whole, 8, 12, 2}, {S::Cut, 12, 12, 3}}},
        {"an emptied trail", [](Sealed_Chain&) { return std::string(); }, Same_Tail, true, {{S::Cut, 1, 1, 3}}},
        {"a sealed block one past the tail: its run died before the registry's write",
         [](Sealed_Chain& C) { return C.All(); },
         [](const Sealed_Chain& C) {
             const std::string& a = C.Appends[1];
             const size_t at = a.find("Seal: ");
             // The recorded tail is block 2, read from its own seal line, while the trail already
             // holds block 3. That block verifies from this tail, so it is reported as past it and
             // is no break.
             TAudit_Tail tail{2, Read_Seal_Line(a.substr(at, a.size() - at - 2))->Mac};
             return std::optional<TAudit_Tail>(tail);
         },
         false, {{S::Whole, 2, 6, 1}, {S::Whole, 8, 12, 2}, {S::Past_Tail, 14, 18, 3}}},
        {"a forged block past the tail",
         [](Sealed_Chain& C) {
             std::string forged = C.Appends[2];
             // The seal now claims number 4, the next one due, but its MAC was made for number 3
             // and does not verify. A fitting number alone does not make a block past the tail.
             forged.replace(forged.find("Seal: 3"), 7, "Seal: 4");
             return C.All() + forged;
         },
         Same_Tail, true,
         {{S::Whole, 2, 6, 1}, {S::Whole, 8, 12, 2}, {S::Whole, 14, 18, 3}, {S::Inserted, 20, 24, 4}}},
        {"unsealed text between sealed blocks",
         [](Sealed_Chain& C) { return C.Appends[0] + "a standard user's block\r\nExit code: 0\r\n" + C.Appends[1] + C.Appends[2]; },
         Same_Tail, false,
         {{S::Whole, 2, 6, 1}, {S::Unsealed, 7, 8, 0}, {S::Whole, 10, 14, 2}, {S::Whole, 16, 20, 3}}},
        {"an unfinished line before a sealed block (its header pushed into mid-line)",
         [](Sealed_Chain& C) { return C.Appends[0] + "half a line" + C.Appends[1] + C.Appends[2]; }, Same_Tail, false,
         {{S::Whole, 2, 6, 1}, {S::Unsealed, 7, 7, 0}, {S::Whole, 8, 12, 2}, {S::Whole, 14, 18, 3}}},
        {"an earlier version's trail, then sealed blocks",
         [](Sealed_Chain& C) {
             return "==== Parvel Setup 2.0, 2026-11-02 09:00:00 ====\r\nResult: installed\r\nExit code: 0\r\n\r\n" +
                    C.All();
         },
         Same_Tail, false,
         {{S::Unsealed, 1, 3, 0}, {S::Whole, 6, 10, 1}, {S::Whole, 12, 16, 2}, {S::Whole, 18, 22, 3}}},
        {"a block sealed under another key",
         [](Sealed_Chain& C) {
             // A chain of its own, so its block is number 1 under the other key. It is reported as
             // such, does not disturb the numbering of this key's blocks and only moves them down
             // by 6 lines.
             Sealed_Chain other(1, Key_Of(9));
             return C.Appends[0] + other.Appends[0] + C.Appends[1] + C.Appends[2];
         },
         Same_Tail, false,
         {{S::Whole, 2, 6, 1}, {S::Other_Key, 8, 12, 1}, {S::Whole, 14, 18, 2}, {S::Whole, 20, 24, 3}}},
        {"a seal line of this key whose block cannot be there",
         [](Sealed_Chain& C) {
             const std::string& a = C.Appends[2];
             const size_t at = a.find("Seal: ");
             std::string seal = a.substr(at);
             seal.replace(seal.find(" 3 ") + 3, seal.find(' ', seal.find(" 3 ") + 3) - seal.find(" 3 ") - 3, "99999");
             return C.All() + "x\r\n" + seal;
         },
         Same_Tail, true,
         {{S::Whole, 2, 6, 1}, {S::Whole, 8, 12, 2}, {S::Whole, 14, 18, 3}, {S::Unsealed, 19, 19, 0}, {S::Inserted, 20, 20, 3}}},
    };
    for (const Trail_Case& c : cases) {
        // Made anew for each case, since the case's function gets it by reference and may change
        // it. The trail is built before the tail is asked for.
        Sealed_Chain chain;
        const std::string trail = c.Trail(chain);
        TAudit_Report report = Check_Trail(trail, c.Tail(chain));
        EXPECT_EQ(report.Broken, c.Broken) << c.Name;
        EXPECT_EQ(Seen_Findings(report), c.Expected) << c.Name;
    }
}

TEST(Audit_Check, ARunBegunWithoutItsEndIsNotABreak) {
    Sealed_Chain chain(0);
    // Block 1 begins a run that no later block names, as if it had been killed. Block 2 begins
    // another, and block 3 names number 2 as its beginning, so only block 1 is left without an
    // end.
    chain.Append(Block_Text(1, Audit_Begun_Line));
    chain.Append(Block_Text(2, Audit_Begun_Line));
    chain.Append(Block_Text(2, std::string(Audit_Begun_In_Label) + "2\r\n"));
    TAudit_Report report = Check_Trail(chain.All(), chain.Tail);
    EXPECT_FALSE(report.Broken);
    EXPECT_EQ(Seen_Findings(report), (std::vector<Audit_Seen>{{S::Begun_No_End, 2, 7, 1}, {S::Whole, 9, 14, 2}, {S::Whole, 16, 21, 3}}));
}

TEST(Audit_Check, APendingFileAndATrailBegunAnewCarryTheChain) {
    Sealed_Chain chain;
    // The last block waits in the pending file: the trail with it reaches the tail.
    TAudit_Report pending = Check_Trail(chain.Appends[0] + chain.Appends[1], chain.Tail, chain.Appends[2]);
    EXPECT_FALSE(pending.Broken);
    ASSERT_EQ(pending.Findings.size(), 3u);
    // The block from the pending file is source 1, and its lines count from that file's start: 2,
    // not 14.
    EXPECT_EQ(pending.Findings[2].Source, 1u);
    EXPECT_EQ(pending.Findings[2].First_Line, 2u);
    // A trail begun anew names the old one's tail: with the old file it goes on; without it the
    // new block verifies, and the blocks before it are missing.
    const std::string old = chain.All();
    // The text of the new block is complete before Append runs, so chain.Tail.Mac in it is still
    // the MAC of block 3, which the block names as its predecessor.
    const std::string started = chain.Append(Block_Text(4, "Previous trail: C:\\old.log\r\n" +
                                                               std::string(Audit_Previous_Tail_Label) + "3 " +
                                                               Mac_Hex(chain.Tail.Mac) + "\r\n"));
    const TAudit_Tail tail = chain.Tail;
    TAudit_Report alone = Check_Trail(started, tail);
    EXPECT_TRUE(alone.Broken);
    EXPECT_EQ(Seen_Findings(alone), (std::vector<Audit_Seen>{{S::Removed, 2, 8, 1}, {S::Whole, 2, 8, 4}}));
    EXPECT_EQ(Audit_Finding_Text(alone.Findings[0], {{"new", started}}), "new lines 2-8: block 4: before it blocks 1-3 are REMOVED");
    // The sources go in the order in which they were written, the old trail first, so that the
    // chain runs from block 3 into block 4.
    TAudit_Report both = Check_Audit_Trail({{"old", old}, {"new", started}}, Key, tail, Hmac_Sha256);
    EXPECT_FALSE(both.Broken);
    EXPECT_EQ(both.Sealed, 4u);
}

} // namespace

namespace {

TEST(Audit_Seal, TheSealingRunFindsItsTailAndABlockPastIt) {
    Sealed_Chain chain;
    const std::string two = chain.Appends[0] + chain.Appends[1];
    const std::string& a = chain.Appends[1];
    const size_t at = a.find("Seal: ");
    // The tail as it stood after block 2, taken from that block's seal line because chain.Tail has
    // already moved on to block 3.
    const TAudit_Tail second{2, Read_Seal_Line(a.substr(at, a.size() - at - 2))->Mac};
    EXPECT_TRUE(Trail_Holds_Tail(two, second));
    EXPECT_FALSE(Trail_Holds_Tail(chain.Appends[0], second));
    EXPECT_FALSE(Trail_Holds_Tail(two, chain.Tail));
    // A tail that was never written, with its default values, is held by an empty trail, so a
    // first run finds nothing amiss.
    EXPECT_TRUE(Trail_Holds_Tail("", TAudit_Tail{}));
    // Block 3 written, its tail not: the next run follows it.
    EXPECT_EQ(Verified_Block_Past(chain.All(), Key, second, Hmac_Sha256), chain.Tail);
    // The trail ends with the tail itself; without a further block there is nothing to follow.
    EXPECT_EQ(Verified_Block_Past(two, Key, second, Hmac_Sha256), std::nullopt);
    // A block past the tail that does not verify is nobody's run.
    std::string forged = chain.All();
    // rfind reaches the last block, number 3. One letter changed leaves all lengths as they are,
    // so only the MAC can tell.
    forged[forged.rfind("Exit code")] = 'e';
    EXPECT_EQ(Verified_Block_Past(forged, Key, second, Hmac_Sha256), std::nullopt);
}

} // namespace

namespace {

// The MAC with the bytes it was given counted: a sealing run's work over a trail.
struct Counted_Mac {
    size_t Bytes = 0;
    // The returned function keeps a pointer to this object, so the object must stay in place for
    // as long as the function is in use. Bytes grows over all calls; a fresh object is needed for
    // each measurement.
    TAudit_Mac_Function Function() {
        return [this](const TMac_Key& Key, std::span<const uint8_t> Data, TMac& Result) {
            Bytes += Data.size();
            return Hmac_Sha256(Key, Data, Result);
        };
    }
};

TEST(Audit_Seal, SealShapedLinesReachingBackNeverHashAByteTwice) {
    Sealed_Chain chain;
    const std::string& a = chain.Appends[1];
    const TAudit_Tail second{2, Read_Seal_Line(a.substr(a.find("Seal: "), a.size() - a.find("Seal: ") - 2))->Mac};
    // After block 2: many lines shaped like block 3's seal, each claiming all that stands before it.
    std::string stuffed = chain.Appends[0] + chain.Appends[1];
    for (int i = 0; i < 2000; ++i) {
        stuffed += "filler line\r\n";
        // The right side is worked out before it is appended, so size() is the offset at which
        // this seal line starts. Less the 2 bytes of the first blank line, each line claims
        // everything before it as its block, with the right number 3 and key id. Only the MAC of
        // zeros is wrong, and that takes hashing to find out.
        stuffed += "Seal: 3 " + std::to_string(stuffed.size() - 2) + " " + Key.Id + " " + std::string(64, '0') + "\r\n";
    }
    const std::string with_block = stuffed + chain.Appends[2];
    // Pointers, so that the strings are not copied and the loop can tell by address which of the
    // two it holds.
    for (const std::string* trail : std::initializer_list<const std::string*>{&stuffed, &with_block}) {
        Counted_Mac counted;
        size_t end = 0;
        const std::optional<TAudit_Tail> past = Verified_Block_Past(*trail, Key, second, counted.Function(), &end);
        // The trail once, plus 64 bytes for each of 4000 steps, two per seal-shaped line. Hashing
        // every claimed block from its start would take about 2000 times half the trail instead.
        EXPECT_LE(counted.Bytes, trail->size() + 64 * 4000);
        // The same when numbers past the next were reserved (every seal line's number is read).
        Counted_Mac reserved;
        size_t reserved_end = 0;
        // The last argument widens the numbers looked for up to 9. The result, the end and the
        // bound on the work must stay the same.
        EXPECT_EQ(Verified_Block_Past(*trail, Key, second, reserved.Function(), &reserved_end, 9), past);
        EXPECT_EQ(reserved_end, end);
        EXPECT_LE(reserved.Bytes, trail->size() + 64 * 4000);
        if (trail == &with_block) {
            EXPECT_EQ(past, chain.Tail);
            // The end is the offset just past the found block's seal line and its line end, here
            // the end of the trail.
            EXPECT_EQ(end, with_block.size());
        } else {
            EXPECT_EQ(past, std::nullopt);
        }
    }
    // The tail's own seal line, found in one pass, also when looked for in pieces.
    EXPECT_EQ(Tail_Seal_End(with_block, chain.Tail), with_block.size());
    // The 2000 filler seals after block 2 carry number 3 and a MAC of zeros, so they do not match
    // this tail; the end is that of the first two appends.
    EXPECT_EQ(Tail_Seal_End(stuffed, second), chain.Appends[0].size() + chain.Appends[1].size());
    // A seal line counts only from the start of a line, and the x in front takes that away. In the
    // next check the text does start with the seal line, but with false as the last argument it is
    // not accepted there either.
    EXPECT_EQ(Tail_Seal_End("x" + chain.Appends[2].substr(chain.Appends[2].find("Seal: ")), chain.Tail, true), std::nullopt);
    EXPECT_EQ(Tail_Seal_End(chain.Appends[2].substr(chain.Appends[2].find("Seal: ")), chain.Tail, false), std::nullopt);
}

TEST(Audit_Seal, PendingBlocksAreKnownByTheirNumbersAgainstTheTail) {
    Sealed_Chain chain(4);
    // Holds blocks 2, 3 and 4, without block 1.
    const std::string pending = chain.Appends[1] + chain.Appends[2] + chain.Appends[3];
    // tails[i] is the tail after block i, and tails[0] that of an empty chain. The chain above
    // keeps only its final tail, so the same blocks are sealed a second time, one by one; equal
    // text under an equal key gives equal MACs.
    std::vector<TAudit_Tail> tails{{}};
    {
        Sealed_Chain again(0);
        for (int i = 1; i <= 4; ++i) {
            again.Append(Block_Text(i));
            tails.push_back(again.Tail);
        }
    }
    struct Case {
        const char* What;
        size_t From;
        std::string Taken;
        size_t To;
    };
    // From is the number of the recorded tail. From 2, block 2 is passed over and 3 and 4 are
    // taken. From 0, block 1 would be due, but the file starts with block 2, so nothing is taken
    // and the tail stays.
    for (const Case& c : {
             Case{"all wait", 1, pending, 4},
             Case{"the first already in the trail (cut before the pending file was removed)", 2,
                  chain.Appends[2] + chain.Appends[3], 4},
             Case{"all in the trail", 4, "", 4},
             Case{"a gap before them: none taken", 0, "", 0},
         }) {
        // A copy, since the call moves the tail on to the last block that it takes.
        TAudit_Tail tail = tails[c.From];
        EXPECT_EQ(Pending_Blocks_Past(pending, Key, tail, Hmac_Sha256), c.Taken) << c.What;
        EXPECT_EQ(tail, tails[c.To]) << c.What;
    }
    // One that does not verify ends what is taken.
    std::string changed = pending;
    // The search starts behind block 2, so it changes block 3. Block 4 is untouched, yet it is not
    // taken either, as it can no longer be reached from the tail.
    changed[changed.find("Exit code", chain.Appends[1].size())] = 'e';
    TAudit_Tail tail = tails[1];
    EXPECT_EQ(Pending_Blocks_Past(changed, Key, tail, Hmac_Sha256), chain.Appends[1]);
    EXPECT_EQ(tail, tails[2]);
}

// The old trail is named only by the trail's own sealed begun-anew block.
TEST(Audit_Check, APreviousTrailIsReadOnlyFromTheSealedBlockBegunAnew) {
    Sealed_Chain chain;
    const std::string anew = std::string(Audit_Begun_Anew_Label) + "C:\\S\\ParvelSetup.log is missing\r\n" +
                             "Previous trail: C:\\S\\ParvelSetup.log.users-20261218093000\r\n" +
                             std::string(Audit_Previous_End_Label) + "1234\r\n" +
                             std::string(Audit_Previous_Tail_Label) + "3 " + Mac_Hex(chain.Tail.Mac) + "\r\n";
    // A copy goes on with blocks 4 and 5, while chain keeps its three blocks for the cases in
    // which no trail was begun anew.
    Sealed_Chain begun = chain;
    const std::string first = begun.Append(anew);
    const std::string next = begun.Append(Block_Text(5));
    const std::string plain = "\r\nPrevious trail: C:\\S\\copy.log\r\n";
    std::string forged = first;
    // The name itself changes by one letter. The block's MAC then fails, so the name in it must
    // not be used at all.
    forged[forged.find("users")] = 'U';
    struct Case {
        const char* What;
        std::string Trail;
        std::optional<std::string> Name;
    };
    for (const Case& c : {
             Case{"its sealed block", first + next, "C:\\S\\ParvelSetup.log.users-20261218093000"},
             Case{"an unsealed line before it", plain + first + next, "C:\\S\\ParvelSetup.log.users-20261218093000"},
             Case{"only an unsealed line", chain.All() + plain, std::nullopt},
             Case{"the block changed", forged + next, std::nullopt},
             Case{"a trail never begun anew", chain.All(), std::nullopt},
         }) {
        const std::optional<TPrevious_Trail> named = Previous_Trail_Named(c.Trail, Key, Hmac_Sha256);
        // Both sides become optional strings, so a name found where none is due fails in the same
        // way as a wrong name.
        EXPECT_EQ(named ? std::optional<std::string>(named->Name) : std::nullopt, c.Name) << c.What;
        if (named) {
            // The number comes from the block's line with the previous trail's end. It is sealed
            // with the name and marks where sealed text ends in the old file.
            EXPECT_EQ(named->Sealed_End, 1234u) << c.What;
        }
    }
}

TEST(Audit_Check, OnlyTheInstallersOwnSetAsideNamesAreRead) {
    // A name is accepted only as this full path, compared without regard to case, plus a known
    // ending with its digits and perhaps a counter such as -2. A bare file name, a share, another
    // folder, a path with "..", an unknown ending or one without digits all give None, so that a
    // trail cannot send the reader to some other file.
    const std::string trail = "C:\\ProgramData\\Parvel\\Setup\\ParvelSetup.log";
    struct Case {
        std::string Name;
        TPrevious_Kind Kind;
    };
    for (const Case& c : {
             Case{trail + ".cut-20261218093000", TPrevious_Kind::Own},
             Case{trail + ".users-20261218093000-2", TPrevious_Kind::Own},
             Case{trail + ".moved-20261218093000", TPrevious_Kind::Own},
             Case{"c:\\programdata\\parvel\\setup\\parvelsetup.log.cut-20261218093000", TPrevious_Kind::Own},
             Case{trail + ".foreign-20261218093000", TPrevious_Kind::Foreign},
             Case{"(none)", TPrevious_Kind::None},
             Case{"ParvelSetup.log.cut-20261218093000", TPrevious_Kind::None},
             Case{"\\\\host\\share\\ParvelSetup.log.cut-20261218093000", TPrevious_Kind::None},
             Case{"C:\\Users\\Public\\ParvelSetup.log.cut-20261218093000", TPrevious_Kind::None},
             Case{trail + ".cut-2026\\..\\..\\x.log", TPrevious_Kind::None},
             Case{trail + ".copy-20261218093000", TPrevious_Kind::None},
             Case{trail + ".cut-", TPrevious_Kind::None},
             Case{trail, TPrevious_Kind::None},
         }) {
        // Cast to int so that gtest prints a readable number when the kinds differ.
        EXPECT_EQ(static_cast<int>(Previous_Trail_Kind(trail, c.Name)), static_cast<int>(c.Kind)) << c.Name;
    }
}

TEST(Audit_Check, WhatFollowsAnOldTrailsLastSealedBlockIsUsersText) {
    Sealed_Chain chain;
    const std::string old = chain.Appends[0] + chain.Appends[1];
    // While Users could append: a copy of block 2 and a lone seal line of this key.
    const std::string added = chain.Appends[1] + "\r\nSeal: 1 0 " + Key.Id + " " + std::string(64, '0') + "\r\n";
    std::vector<TAudit_Source> sources{{"old", old + added, old.size()}, {"new", chain.Appends[2]}};
    const TAudit_Report report = Check_Audit_Trail(sources, Key, chain.Tail, Hmac_Sha256);
    EXPECT_FALSE(report.Broken);
    EXPECT_EQ(report.Sealed, 3u);
    EXPECT_EQ(Seen_Findings(report), (std::vector<Audit_Seen>{{S::Whole, 2, 6, 1},
                                                              {S::Whole, 8, 12, 2},
                                                              {S::Users_Text, 14, 20, 0},
                                                              {S::Whole, 2, 6, 3}}));
    // Without the boundary the same bytes are breaks.
    sources[0].Sealed_End = std::string::npos;
    EXPECT_TRUE(Check_Audit_Trail(sources, Key, chain.Tail, Hmac_Sha256).Broken);
}

TEST(Audit_Check, TheTrailsMarkReadsBackAndNothingElseDoes) {
    TMac mac{};
    mac.fill(0x5a);
    const TTrail_Mark mark{12, mac, 98765, "0011aabb-ff00", ""};
    EXPECT_EQ(Read_Trail_Mark(Trail_Mark_Text(mark)), mark);
    // A name about to be given to a trail set aside, blanks and all.
    TTrail_Mark planning = mark;
    // The name is the last field of the text, so it can contain blanks without ending early.
    planning.Aside = "C:\\Program Files (x86)\\Parvel Setup\\ParvelSetup.log.users-20261218093000";
    EXPECT_EQ(Read_Trail_Mark(Trail_Mark_Text(planning)), planning);
    // In order: nothing at all, a number alone, no id, a blank with no id after it, a blank with
    // no name after it, a number that is none, and a MAC that is too short.
    for (const std::string& text : std::initializer_list<std::string>{"", "12", "12 " + Mac_Hex(mark.Mac) + " 98765",
                                    "12 " + Mac_Hex(mark.Mac) + " 98765 ", "12 " + Mac_Hex(mark.Mac) + " 98765 id ",
                                    "x " + Mac_Hex(mark.Mac) + " 1 id",
                                    std::string("12 abc 98765 id")})
        EXPECT_EQ(Read_Trail_Mark(text), std::nullopt) << text;
}

} // namespace

namespace {

// The key was lost and its tail kept: the run that made the new key began the trail anew, and its
// first block names the lost key and the tail. What came before is sealed under the lost key, in
// every report, and never a break; a first block that claims so and does not verify still is.
TEST(Audit_Check, BlocksBeforeANewKeyAreSealedUnderTheLostKey) {
    const TAudit_Key lost = Key_Of(9);
    Sealed_Chain old(3, lost);
    // Takes over the tail of the lost key's chain. The next block is therefore number 4, chained
    // to block 3's MAC, but sealed with the new key, which is Append's default.
    Sealed_Chain anew = old;
    const std::string first = anew.Append(std::string(Audit_Begun_Anew_Label) +
                                          "C:\\S\\ParvelSetup.log was sealed under an audit key that is lost\r\n" +
                                          "Previous trail: C:\\S\\ParvelSetup.log.key-20261218110000\r\n" +
                                          std::string(Audit_Previous_Tail_Label) + "3 " + Mac_Hex(old.Tail.Mac) +
                                          "\r\n" + std::string(Audit_Lost_Key_Label) + lost.Id + "\r\n");
    const std::string next = anew.Append(Block_Text(5));
    std::string forged = first;
    // The change is in the first line, not in the lost key's id, so the block still names that key
    // but no longer verifies.
    forged[forged.find("lost\r\n")] = 'L';
    struct Case {
        const char* What;
        std::vector<TAudit_Source> Sources;
        bool Broken;
        std::vector<Audit_Seen> Seen;
    };
    // With the old trail at hand, its three blocks are listed at their own lines, and the new
    // block's claim about 1-3 is still listed once more at 2-6. When that block is changed, the
    // claim is shown too, but the CHANGED block makes the trail broken.
    for (const Case& c : std::vector<Case>{
             {"the new trail alone", {{"new", first + next}}, false,
              {{S::Lost_Key, 2, 6, 1}, {S::Whole, 2, 6, 4}, {S::Whole, 8, 12, 5}}},
             {"with the old trail set aside",
              {{"old", old.All()}, {"new", first + next}},
              false,
              {{S::Lost_Key, 2, 6, 1}, {S::Lost_Key, 8, 12, 2}, {S::Lost_Key, 14, 18, 3}, {S::Lost_Key, 2, 6, 1},
               {S::Whole, 2, 6, 4}, {S::Whole, 8, 12, 5}}},
             {"the block that names the lost key changed", {{"new", forged + next}}, true,
              {{S::Lost_Key, 2, 6, 1}, {S::Changed, 2, 6, 4}, {S::Whole, 8, 12, 5}}},
         }) {
        const TAudit_Report report = Check_Audit_Trail(c.Sources, Key, anew.Tail, Hmac_Sha256);
        EXPECT_EQ(report.Broken, c.Broken) << c.What;
        EXPECT_EQ(Seen_Findings(report), c.Seen) << c.What;
    }
    const TAudit_Report alone = Check_Audit_Trail({{"new", first + next}}, Key, anew.Tail, Hmac_Sha256);
    EXPECT_EQ(Audit_Finding_Text(alone.Findings[0], {{"new", first + next}}),
              "new lines 2-6: block 4: before it blocks 1-3 were sealed under a lost key (" + lost.Id +
                  "), which a new key followed: not checked (not a break)");
}

} // namespace

namespace {

// The 1-based line of Offset in Text, counted here apart from the check.
size_t Line_At(const std::string& Text, size_t Offset) {
    return 1 + static_cast<size_t>(std::count(Text.begin(), Text.begin() + static_cast<std::ptrdiff_t>(Offset), '\n'));
}

// The check over Sources read in pieces of Piece bytes, keeping only Block_Most bytes of a file.
TAudit_Report Check_In_Pieces(const std::vector<TAudit_Source>& Sources, const TAudit_Tail& Tail, size_t Piece,
                              size_t Block_Most) {
    // The scans are held by pointer so that their addresses, kept in in_order, stay valid while
    // the vector grows.
    std::vector<std::unique_ptr<TAudit_Scan>> scans;
    std::vector<TAudit_Scan*> in_order;
    for (const TAudit_Source& source : Sources) {
        TAudit_Scan& scan =
            *scans.emplace_back(std::make_unique<TAudit_Scan>(Key, Hmac_Sha256, source.Sealed_End, Block_Most));
        // Piece must not be 0, or the loop would not move. substr shortens the last piece, and an
        // empty source is fed nothing and only ended.
        for (size_t at = 0; at < source.Bytes.size(); at += Piece)
            scan.Feed(std::string_view(source.Bytes).substr(at, Piece));
        scan.End();
        in_order.push_back(&scan);
    }
    // A scan keeps at most Block_Most bytes, so the check asks for older bytes again by source,
    // offset and count. The returned 0 reports a successful read.
    return Check_Audit_Scans(in_order, Key, Tail, Hmac_Sha256,
                             [&](size_t Source, uint64_t Offset, size_t Count, std::string& Bytes) {
                                 Bytes = Sources[Source].Bytes.substr(static_cast<size_t>(Offset), Count);
                                 return 0u;
                             });
}

// The check reads each file as a stream: whatever the pieces, it finds the same blocks on the same
// lines as over the whole file, also far past what it keeps of a file and across a line longer
// than any seal line.
TEST(Audit_Check, TheSameFindingsInPiecesOfAnySize) {
    Sealed_Chain chain;
    const std::string text = "a standard user's block\r\nExit code: 0\r\n";
    // Kept: 512 bytes (a block of these fits); unsealed text and line ends many times that.
    constexpr size_t kept = 512;
    // Grows to 88 lines of 47 bytes, 4136 in all, the first size that is not below 8 times 512.
    std::string lines;
    while (lines.size() < 8 * kept) lines += "an earlier version's line, with no seal in it\r\n";
    const std::string long_line(6 * kept, 'x');
    // 2560 bare line feeds and one CR LF. Each counts as a line, though blank lines are not
    // reported as unsealed text.
    const std::string line_ends = std::string(5 * kept, '\n') + "\r\n";
    struct Case {
        const char* What;
        std::vector<TAudit_Source> Sources;
    };
    const std::vector<Case> cases{
        {"a whole trail", {{"t", chain.All()}}},
        {"text between blocks, a block moved, a copy, a lone seal",
         {{"t", text + chain.Appends[0] + chain.Appends[2] + "half a line" + chain.Appends[1] + chain.Appends[0] +
                    "x\r\nSeal: 9 5 " + Key.Id + " " + std::string(64, '0') + "\r\n"}}},
        {"an old trail with users' text, then the trail and a pending file",
         {{"old", chain.Appends[0] + text + chain.Appends[1] + lines + chain.Appends[0],
           chain.Appends[0].size() + text.size() + chain.Appends[1].size()},
          {"t", ""},
          {"p", chain.Appends[2]}}},
        {"lines between blocks", {{"t", chain.Appends[0] + lines + chain.Appends[1] + chain.Appends[2]}}},
        {"a long line with no line end", {{"t", chain.Appends[0] + text + long_line + chain.Appends[1] + chain.Appends[2]}}},
        {"text, then line ends before a block",
         {{"t", chain.Appends[0] + text + line_ends + chain.Appends[1] + chain.Appends[2] + long_line}}},
    };
    for (const Case& c : cases) {
        // The limit is one more than the first source's size, which its blocks cannot reach, so
        // this run serves as the measure for the pieces.
        const TAudit_Report whole = Check_Audit_Trail(c.Sources, Key, chain.Tail, Hmac_Sha256, c.Sources[0].Bytes.size() + 1);
        // A piece of 1 byte splits every CR LF and every seal line; 4096 is larger than what the
        // scan keeps.
        for (size_t piece : {1, 2, 3, 7, 191, 4096}) {
            const TAudit_Report report = Check_In_Pieces(c.Sources, chain.Tail, piece, kept);
            EXPECT_EQ(Seen_Findings(report), Seen_Findings(whole)) << c.What << ", pieces of " << piece;
            EXPECT_EQ(report.Broken, whole.Broken) << c.What << ", pieces of " << piece;
        }
    }
    // The lines themselves, counted apart: the blocks past the line ends, and the text before them.
    const std::string& trail = cases[5].Sources[0].Bytes;
    // The offset at which block 2's append starts. Below, + 2 steps over its leading CR LF to the
    // block's first line, and an append's end less 3 is the last character of its seal line,
    // before CR LF.
    const size_t second = chain.Appends[0].size() + text.size() + line_ends.size();
    const size_t third = second + chain.Appends[1].size();
    const TAudit_Report report = Check_In_Pieces(cases[5].Sources, chain.Tail, 7, kept);
    EXPECT_FALSE(report.Broken);
    EXPECT_EQ(Seen_Findings(report), (std::vector<Audit_Seen>{{S::Whole, 2, 6, 1},
                                                              {S::Unsealed, 7, 8, 0},
                                                              {S::Whole, Line_At(trail, second + 2), Line_At(trail, third - 3), 2},
                                                              {S::Whole, Line_At(trail, third + 2), Line_At(trail, trail.size() - long_line.size() - 3), 3},
                                                              {S::Unsealed, Line_At(trail, trail.size() - 1), Line_At(trail, trail.size() - 1), 0}}));
    // A block longer than the check reads is none the installer wrote: INSERTED, and not hashed.
    Sealed_Chain longer(1);
    longer.Append(Block_Text(2, lines));
    const TAudit_Report long_block = Check_In_Pieces({{"t", longer.All()}}, longer.Tail, 64, kept);
    EXPECT_TRUE(long_block.Broken);
    EXPECT_EQ(Seen_Findings(long_block), (std::vector<Audit_Seen>{{S::Whole, 2, 6, 1}, {S::Unsealed, 8, 99, 0},
                                                                  {S::Inserted, 100, 100, 2}, {S::Cut, 100, 100, 2}}));
    // The same bytes under the default limit, which this block does not exceed, are whole.
    EXPECT_FALSE(Check_Audit_Trail({{"t", longer.All()}}, Key, longer.Tail, Hmac_Sha256).Broken);
}

// Many runs (1,000 blocks): each begin block is paired with its end block by the number the end block names, and
// each block is hashed once, while the trail is read, whatever the trail's length.
TEST(Audit_Check, ManyRunsArePairedByLookupEachBlockHashedOnce) {
    Sealed_Chain chain(0);
    std::set<uint64_t> killed;
    for (int run = 1; run <= 500; ++run) {
        chain.Append(Block_Text(run % 10, Audit_Begun_Line));
        // Read before the end block is appended, as that moves the tail on. The end block names
        // this number.
        const uint64_t begun = chain.Tail.Number;
        // Runs 97, 194, 291, 388 and 485 get no end block, so the chain has 995 blocks and five
        // beginnings without an end.
        if (run % 97 == 0) {
            killed.insert(begun);
            continue;
        }
        chain.Append(Block_Text(run % 10, std::string(Audit_Begun_In_Label) + std::to_string(begun) + "\r\n"));
    }
    const std::string trail = chain.All();
    // The offset of the CR LF before the seal line equals the block's length: the 2 bytes of the
    // leading blank line are counted in place of the block's own closing CR LF.
    size_t blocks_bytes = 0;
    // Each block's MAC input: N, the MAC before it, the block (CR LF before the seal line ends it).
    for (const std::string& append : chain.Appends) blocks_bytes += 8 + 32 + append.rfind("\r\nSeal: ");
    Counted_Mac counted;
    const TAudit_Report report = Check_Audit_Trail({{"t", trail}}, Key, chain.Tail, counted.Function());
    EXPECT_FALSE(report.Broken);
    EXPECT_EQ(report.Sealed, chain.Appends.size());
    std::set<uint64_t> begun_no_end;
    for (const TAudit_Finding& finding : report.Findings)
        if (finding.State == S::Begun_No_End) begun_no_end.insert(finding.Number);
    // Comparing the sets shows a killed run that was missed as well as a finished one reported by
    // mistake.
    EXPECT_EQ(begun_no_end, killed);
    // Equality, not a bound: one block hashed twice or left out would change the sum.
    EXPECT_EQ(counted.Bytes, blocks_bytes);
    // Two blocks swapped: each of them hashed once more, no other.
    std::string swapped = chain.Appends[0];
    swapped += chain.Appends[2];
    swapped += chain.Appends[1];
    for (size_t i = 3; i < chain.Appends.size(); ++i) swapped += chain.Appends[i];
    Counted_Mac again;
    const TAudit_Report moved = Check_Audit_Trail({{"t", swapped}}, Key, chain.Tail, again.Function());
    EXPECT_TRUE(moved.Broken);
    // Only the two swapped blocks may add work. A second hashing of the whole trail would go far
    // beyond this allowance.
    EXPECT_LE(again.Bytes, blocks_bytes + 3 * (chain.Appends[1].size() + chain.Appends[2].size()));
}

} // namespace
