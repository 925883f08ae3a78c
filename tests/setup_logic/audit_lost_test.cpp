// Blocks that reached neither the trail nor the pending file: the reserved numbers, the block that
// names them and the check's report, and the sealing run cut between each of its writes (in the
// order audit_store.h gives: reservation, block, Tail, mark), over the real seal. The registry and
// the files are modelled here; the sealing run's decisions are the portable ones it makes.
#include "setup/audit/audit_check.h"
#include "setup/audit/audit_lost.h"
#include "tests/setup_logic/audit_test_key.h"

#include <gtest/gtest.h>

#include <algorithm>

// Named apart: the suite is built as one unit with the other tables.
namespace audit_lost {

const TAudit_Key Key = Key_Of(7);

std::string Run_Block(int Run, bool Begun = false) {
    return "==== Parvel Setup 2.1, 2026-12-18 10:00:" + std::to_string(10 + Run) + " ====\r\n" +
           "Command line: ParvelSetup.exe /SILENT /LOG=run" + std::to_string(Run) + ".log RQ5.TXE\r\n" +
           "Package SHA-256: " + std::string(64, static_cast<char>('a' + Run % 6)) + "\r\n" +
           (Begun ? std::string(Audit_Begun_Line) : "Result: installed\r\nExit code: 0\r\n");
}

TEST(Audit_Lost, ReservationsReadBackAndNothingElseDoes) {
    const TReservations reserved{{4, "2026-12-18 10:00:11; package -; begun"}, {7, "x; y"}};
    EXPECT_EQ(Read_Reservations(Reservations_Text(reserved)), reserved);
    EXPECT_EQ(Read_Reservations(""), TReservations{});
    for (const char* text : {"4", "x y", "04 a", "4 a\n4 b", "5 a\n4 b", "4 a\r\n5 b", "4 a\n\n5 b", "-1 a"})
        EXPECT_EQ(Read_Reservations(text), std::nullopt) << text;
}

TEST(Audit_Lost, ARunsSummaryIsItsTimePackageResultAndExitCode) {
    EXPECT_EQ(Run_Summary(Run_Block(1)),
              "2026-12-18 10:00:11; package " + std::string(64, 'b') + "; result installed; exit code 0");
    EXPECT_EQ(Run_Summary(Run_Block(2, true)),
              "2026-12-18 10:00:12; package " + std::string(64, 'c') + "; begun");
    EXPECT_EQ(Run_Summary("Result: " + std::string(500, 'r') + "\r\n"),
              "-; package -; result " + std::string(80, 'r') + "; exit code -");
}

// The next block after the last one that exists (Chain) and the registry's reservations.
TEST(Audit_Lost, TheNextBlockPassesEveryReservedNumber) {
    struct Case {
        const char* What;
        uint64_t Chain;
        TReservations Reserved;
        uint64_t Blocks;
        uint64_t Number; // of the run's first block
        uint64_t First_Lost, Last_Lost;
        std::vector<uint64_t> Kept; // the reservations after it
    };
    const std::string s = "s";
    for (const Case& c : std::vector<Case>{
             {"nothing reserved yet", 0, {}, 1, 1, 0, 0, {1}},
             {"the last reserved block arrived", 5, {{5, s}}, 1, 6, 0, 0, {6}},
             {"a begun-anew block and the run's", 5, {{5, s}}, 2, 6, 0, 0, {7}},
             {"the last reserved block is lost", 5, {{6, s}}, 1, 7, 6, 6, {6, 7}},
             {"three lost in a row", 5, {{6, s}, {7, s}, {8, s}}, 1, 9, 6, 8, {6, 7, 8, 9}},
             {"an older installer sealed the lost number since", 6, {{6, s}}, 1, 7, 0, 0, {7}},
             {"an older installer sealed one of two", 6, {{6, s}, {7, s}}, 1, 8, 7, 7, {7, 8}},
             {"older installers sealed past every reservation", 9, {{6, s}, {7, s}}, 1, 10, 0, 0, {10}},
             {"a reservation never flushed, its block arrived", 7, {{5, s}}, 1, 8, 0, 0, {8}},
         }) {
        TAudit_Tail chain{c.Chain, {}};
        chain.Mac.fill(static_cast<uint8_t>(c.Chain));
        const TNext_Seal next = Plan_Next_Seal(chain, c.Reserved, Run_Block(1), c.Blocks);
        EXPECT_EQ(next.After.Number + 1, c.Number) << c.What;
        EXPECT_EQ(next.After.Mac, chain.Mac) << c.What; // chained from the last block that exists
        EXPECT_EQ(next.First_Lost, c.First_Lost) << c.What;
        EXPECT_EQ(next.Last_Lost, c.Last_Lost) << c.What;
        std::vector<uint64_t> kept;
        for (const TReserved_Block& block : next.Reserve)
            kept.push_back(block.Number);
        EXPECT_EQ(kept, c.Kept) << c.What;
        EXPECT_EQ(next.Reserve.back().Summary, Run_Summary(Run_Block(1))) << c.What;
        if (c.First_Lost == 0) {
            EXPECT_EQ(next.Lost_Lines, "") << c.What;
        } else {
            EXPECT_EQ(Lost_Named(next.Lost_Lines), std::pair(c.First_Lost, c.Last_Lost)) << c.What;
            EXPECT_NE(next.Lost_Lines.find("Lost block " + std::to_string(c.Last_Lost) + ": s\r\n"),
                      std::string::npos)
                << c.What;
        }
    }
    // A drive full for many runs: every number stays named, the latest summaries are kept.
    TReservations many;
    for (uint64_t n = 6; n <= 40; ++n)
        many.push_back({n, "run " + std::to_string(n)});
    const TNext_Seal next = Plan_Next_Seal({5, {}}, many, Run_Block(1));
    EXPECT_EQ(Lost_Named(next.Lost_Lines), std::pair(uint64_t{6}, uint64_t{40}));
    EXPECT_EQ(next.Reserve.size(), Lost_Summaries_Most + 1);
    EXPECT_EQ(next.Reserve.front().Number, 40 - Lost_Summaries_Most + 1);
    EXPECT_EQ(next.Reserve.back().Number, 41u);
}

TEST(Audit_Lost, OnlyTheBlocksOwnLineNamesLostNumbers) {
    for (const auto& [text, named] :
         std::vector<std::pair<std::string, std::optional<std::pair<uint64_t, uint64_t>>>>{
             {"Lost numbers: 3\r\n", std::pair(uint64_t{3}, uint64_t{3})},
             {"x\r\nLost numbers: 3-9\r\n", std::pair(uint64_t{3}, uint64_t{9})},
             {"Lost blocks: 3\r\n", std::nullopt}, // the line of /AUDIT's report in a check's own record
             {"Message: Lost numbers: 3\r\n", std::nullopt},
             {"Lost numbers: 9-3\r\n", std::nullopt},
             {"Lost numbers: 0\r\n", std::nullopt},
             {"Lost numbers: 03\r\n", std::nullopt},
             {"Lost numbers: 3", std::nullopt},
         })
        EXPECT_EQ(Lost_Named(text), named) << text;
}

// The registry and the two files of one computer.
struct Computer {
    std::optional<TAudit_Tail> Tail;
    std::optional<TTrail_Mark> Mark;
    TReservations Reserved;
    std::string Trail, Pending;

    TAudit_Report Check() const {
        std::vector<TAudit_Source> sources{{"ParvelSetup.log", Trail}};
        if (!Pending.empty()) sources.push_back({"ParvelSetup.pending", Pending});
        return Check_Audit_Trail(sources, Key, Tail, Hmac_Sha256);
    }
};

enum class Route { Trail, Pending, Nowhere };

// The writes of one sealing run, in their order; a run cut before one makes none after it.
enum Write { Reserve = 1, Block_Write, Tail_Write, Mark_Write, All };

// One sealing run, as the installer's makes it: walked on from the mark (or the tail) over what
// follows it, the pending blocks past that, the number reserved, then one write to the trail (or
// to the pending file, after the registry's tail, or nowhere), Tail, the mark. Cut: the first
// write it does not make. Tail_Fails: the registry refuses Tail alone.
void Seal_Run(Computer& C, const std::string& Block, Route Where, int Cut = All, bool Tail_Fails = false) {
    const TAudit_Tail tail = C.Tail.value_or(TAudit_Tail{});
    const uint64_t reserved = C.Reserved.empty() ? 0 : C.Reserved.back().Number;
    size_t used = 0;
    const size_t end = C.Mark ? C.Mark->End : 0;
    const TAudit_Tail in_trail = Last_Block_Past(
        std::string_view(C.Trail).substr(end), Key,
        C.Mark ? TAudit_Tail{C.Mark->Number, C.Mark->Mac} : TAudit_Tail{}, Hmac_Sha256, reserved, used);
    TAudit_Tail chain = Where == Route::Trail ? in_trail : (in_trail.Number > tail.Number ? in_trail : tail);
    const std::string waiting = Pending_Blocks_Past(C.Pending, Key, chain, Hmac_Sha256);
    const TNext_Seal next = Plan_Next_Seal(chain, C.Reserved, Block);
    if (Cut <= Reserve) return;
    C.Reserved = next.Reserve;
    chain = next.After;
    uint32_t status = 1;
    const std::string sealed = Sealed_Append(Key, Hmac_Sha256, chain, Block + next.Lost_Lines, status);
    ASSERT_EQ(status, 0u);
    if (Cut <= Block_Write || Where == Route::Nowhere) return;
    if (Where == Route::Trail) {
        C.Trail += waiting + sealed;
        C.Pending.clear();
    } else {
        C.Pending += sealed;
    }
    if (Cut <= Tail_Write) return;
    if (!Tail_Fails) C.Tail = chain;
    if (Cut <= Mark_Write || Where != Route::Trail) return;
    C.Mark = TTrail_Mark{chain.Number, chain.Mac, C.Trail.size(), "id", ""};
}

// Runs 1, 2, ... sealed whole, each block going where Routes says.
Computer Sealed_Runs(std::initializer_list<Route> Routes) {
    Computer c;
    int run = 0;
    for (const Route where : Routes) Seal_Run(c, Run_Block(++run), where);
    return c;
}

size_t Count(const TAudit_Report& Report, TAudit_State State) {
    size_t count = 0;
    for (const TAudit_Finding& finding : Report.Findings)
        count += finding.State == State;
    return count;
}

// Each cut of a run between its writes, for each place its block goes, after a whole run or after
// a lost one, then two whole runs: the check ends whole, every block that arrived verifies (also
// one that names lost numbers and was cut before its tail), and a block that never arrived is
// reported lost (by number, with its run's summary in the next block), never removed.
TEST(Audit_Lost, EveryCutOfASealingRunLeavesAWholeTrailThatNamesWhatWasLost) {
    for (const bool after_loss : {false, true})
        for (const Route where : {Route::Trail, Route::Pending, Route::Nowhere})
            for (int cut = Reserve; cut <= All; ++cut)
                for (const bool tail_fails : {false, true}) {
                    const std::string what = std::string(after_loss ? "after a lost block, " : "") +
                                             "route " + std::to_string(static_cast<int>(where)) +
                                             ", cut before write " + std::to_string(cut) +
                                             (tail_fails ? ", Tail refused" : "");
                    Computer c;
                    Seal_Run(c, Run_Block(1), Route::Trail);
                    Seal_Run(c, Run_Block(2), after_loss ? Route::Nowhere : Route::Trail);
                    Seal_Run(c, Run_Block(3), where, cut, tail_fails);
                    Seal_Run(c, Run_Block(4), Route::Trail);
                    Seal_Run(c, Run_Block(5), Route::Trail);
                    const TAudit_Report report = c.Check();
                    const bool arrived = cut > Block_Write && where != Route::Nowhere;
                    const bool lost = cut > Reserve && !arrived;
                    EXPECT_FALSE(report.Broken) << what;
                    EXPECT_EQ(Count(report, TAudit_State::Removed), 0u) << what;
                    EXPECT_EQ(Count(report, TAudit_State::Lost), lost || after_loss ? 1u : 0u) << what;
                    EXPECT_EQ(report.Sealed, 3u + !after_loss + arrived) << what;
                    // Every reservation takes a number, whether its block arrived or not.
                    EXPECT_EQ(c.Tail->Number, 4u + (cut > Reserve)) << what;
                    EXPECT_EQ(c.Pending, "") << what;
                    EXPECT_EQ(c.Reserved, (TReservations{{c.Tail->Number, Run_Summary(Run_Block(5))}}))
                        << what;
                    if (after_loss) continue;
                    const size_t named =
                        c.Trail.find("Lost numbers: 3\r\nLost block 3: " + Run_Summary(Run_Block(3)));
                    EXPECT_EQ(named != std::string::npos, lost) << what;
                    if (!lost) continue;
                    const auto gap =
                        std::find_if(report.Findings.begin(), report.Findings.end(),
                                     [](const TAudit_Finding& F) { return F.State == TAudit_State::Lost; });
                    EXPECT_EQ(
                        Audit_Finding_Text(*gap, {{"ParvelSetup.log", c.Trail}}),
                        "ParvelSetup.log lines 16-23: block 4: before it block 3 is LOST: it reached neither "
                        "the "
                        "trail nor the pending file; the block after it names what its run did (not a break)")
                        << what;
                }
}

TEST(Audit_Lost, LostNumbersInARowAnOlderInstallerAndAForgedClaim) {
    // Two runs lost in a row: one block names both; the check ends whole.
    Computer c = Sealed_Runs({Route::Trail, Route::Nowhere, Route::Nowhere, Route::Pending, Route::Trail});
    TAudit_Report report = c.Check();
    EXPECT_FALSE(report.Broken);
    ASSERT_EQ(Count(report, TAudit_State::Lost), 1u);
    EXPECT_NE(c.Trail.find("Lost numbers: 2-3\r\nLost block 2: " + Run_Summary(Run_Block(2)) +
                           "\r\nLost block 3: " + Run_Summary(Run_Block(3)) + "\r\n"),
              std::string::npos);
    EXPECT_EQ(report.Sealed, 3u);
    const TAudit_Finding* first = nullptr;
    EXPECT_EQ(Lost_Blocks(report, &first), 2u);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Number, 2u);

    // An older installer knows nothing of reservations: it seals the lost number from the tail.
    // That number leaves the lost list; the next block names none.
    Computer older;
    Seal_Run(older, Run_Block(1), Route::Trail);
    Seal_Run(older, Run_Block(2), Route::Nowhere);
    TAudit_Tail tail = *older.Tail;
    uint32_t status = 1;
    older.Trail += Sealed_Append(Key, Hmac_Sha256, tail, Run_Block(3), status);
    older.Tail = tail;
    Seal_Run(older, Run_Block(4), Route::Trail);
    report = older.Check();
    EXPECT_FALSE(report.Broken);
    EXPECT_EQ(Count(report, TAudit_State::Lost), 0u);
    EXPECT_EQ(older.Trail.find("Lost numbers: "), std::string::npos);
    EXPECT_EQ(older.Tail->Number, 3u);

    // Removing a block and claiming it lost in text does not make it lost: the claim is sealed or
    // it is nothing. A sealed claim that does not cover the gap leaves it removed.
    Computer removed;
    for (int run = 1; run <= 4; ++run)
        Seal_Run(removed, Run_Block(run), Route::Trail);
    const size_t second = removed.Trail.find("\r\n====", 1);
    const size_t third = removed.Trail.find("\r\n====", second + 1);
    std::string cut = removed.Trail.substr(0, second) + removed.Trail.substr(third);
    cut.insert(cut.find("Result: installed", cut.find("10:00:13")), "Lost numbers: 2\r\n");
    removed.Trail = cut;
    report = removed.Check();
    EXPECT_TRUE(report.Broken);
    EXPECT_EQ(Count(report, TAudit_State::Lost), 0u);
    Computer short_claim;
    Seal_Run(short_claim, Run_Block(1), Route::Trail);
    TAudit_Tail after_one{3, short_claim.Tail->Mac};
    status = 1;
    short_claim.Trail +=
        Sealed_Append(Key, Hmac_Sha256, after_one, Run_Block(4) + "Lost numbers: 3\r\n", status);
    short_claim.Tail = after_one;
    report = short_claim.Check();
    EXPECT_TRUE(report.Broken);
    EXPECT_EQ(Count(report, TAudit_State::Removed), 1u);
}

// The block that names the gap waits in the pending file (the second file of the stream), and the
// files are read in pieces: the gap is still lost, the block verifies from the one before it, and
// each block is hashed once (the one after the gap when it is read again, not twice).
TEST(Audit_Lost, AGapNamedFromThePendingFileReadInPieces) {
    const Computer c = Sealed_Runs({Route::Trail, Route::Trail, Route::Nowhere, Route::Pending});
    ASSERT_NE(c.Pending.find("Lost numbers: 3\r\n"), std::string::npos);
    const std::vector<TAudit_Source> sources{{"ParvelSetup.log", c.Trail}, {"ParvelSetup.pending", c.Pending}};
    for (const size_t piece : {size_t{5}, size_t{64} << 10}) {
        size_t hashes = 0;
        const TAudit_Mac_Function counted = [&](const TMac_Key& Of, std::span<const uint8_t> Data, TMac& Result) {
            ++hashes;
            return Hmac_Sha256(Of, Data, Result);
        };
        const TAudit_Report report = Check_Audit_Trail(sources, Key, c.Tail, counted, piece);
        EXPECT_EQ(hashes, 3u) << piece;
        EXPECT_FALSE(report.Broken) << piece;
        EXPECT_EQ(report.Sealed, 3u) << piece;
        const TAudit_Finding* first = nullptr;
        ASSERT_EQ(Lost_Blocks(report, &first), 1u) << piece;
        EXPECT_EQ(first->Source, 1u) << piece;
        EXPECT_EQ(first->Number, 3u) << piece;
    }
}

// What waits in a pending file and does not follow the trail is named when the file goes.
TEST(Audit_Lost, PendingBlocksThatDoNotFollowAreNamed) {
    Computer c;
    Seal_Run(c, Run_Block(1), Route::Trail);
    Seal_Run(c, Run_Block(2), Route::Pending);
    Seal_Run(c, Run_Block(3), Route::Pending);
    const TAudit_Key other = Key_Of(9);
    TAudit_Tail chain = *c.Tail;
    EXPECT_EQ(Pending_Left_Behind(c.Pending, Key, chain), "");
    EXPECT_EQ(Pending_Left_Behind(c.Pending, Key, {1, {}}), "2 (key " + Key.Id + "), 3 (key " + Key.Id + ")");
    EXPECT_EQ(Pending_Left_Behind(c.Pending, other, {9, {}}),
              "2 (key " + Key.Id + "), 3 (key " + Key.Id + ")");
    EXPECT_EQ(Pending_Left_Behind("Seal: 2 0 " + Key.Id + " " + std::string(64, '0') + "\r\n", Key, {1, {}}),
              "");
}

} // namespace audit_lost
