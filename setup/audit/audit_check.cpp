#include "setup/audit/audit_check.h"

#include <algorithm>
#include <functional>

namespace {

TAudit_Finding Make_Finding(TAudit_State State, size_t Source, size_t First, size_t Last, uint64_t Number = 0,
                            uint64_t Last_Number = 0, std::string Key_Id = {}) {
    TAudit_Finding finding;
    finding.State = State;
    finding.Source = Source;
    finding.First_Line = First;
    finding.Last_Line = Last;
    finding.Number = Number;
    finding.Last_Number = Last_Number;
    finding.Key_Id = std::move(Key_Id);
    return finding;
}

// A sealed block found in a source: its bytes (LENGTH before its seal line) and where it stands.
struct TFound_Block {
    size_t Source = 0;
    size_t Offset = 0; // of the block's first byte
    size_t First_Line = 0;
    size_t Last_Line = 0; // the seal line's
    std::string_view Bytes;
    TSeal Seal;
};

// The 1-based line of Offset, from the offsets at which lines start.
size_t Line_Of(const std::vector<size_t>& Line_Starts, size_t Offset) {
    return static_cast<size_t>(std::upper_bound(Line_Starts.begin(), Line_Starts.end(), Offset) -
                               Line_Starts.begin());
}

bool Blank(std::string_view Text) {
    return Text.find_first_not_of("\r\n") == std::string_view::npos;
}

class TScan {
  public:
    TScan(const std::vector<TAudit_Source>& Sources, const TAudit_Key& Key) : m_Key(Key) {
        for (size_t source = 0; source < Sources.size(); ++source)
            Scan(source, Sources[source].Bytes, Sources[source].Sealed_End);
    }

    std::vector<TFound_Block> Own;
    std::vector<TAudit_Finding> Findings;
    size_t Last_Source = 0;
    size_t Last_Line = 0;

  private:
    void Unsealed(size_t Source, const std::vector<size_t>& Starts, std::string_view Bytes, size_t From,
                  size_t To) {
        std::string_view text = Bytes.substr(From, To - From);
        if (Blank(text)) return;
        const size_t first = From + text.find_first_not_of("\r\n");
        const size_t last = From + text.find_last_not_of("\r\n");
        Findings.push_back(Make_Finding(TAudit_State::Unsealed, Source, Line_Of(Starts, first), Line_Of(Starts, last)));
    }

    void Scan(size_t Source, std::string_view Bytes, size_t Sealed_End) {
        std::vector<size_t> starts{0};
        for (size_t at = 0; at < Bytes.size(); ++at)
            if (Bytes[at] == '\n' && at + 1 < Bytes.size()) starts.push_back(at + 1);
        size_t consumed = 0; // where the text after the last sealed block begins
        for (size_t index = 0; index < starts.size(); ++index) {
            const size_t at = starts[index];
            const size_t end = Bytes.find('\n', at);
            // Only a whole line ending with CR LF is a seal line.
            if (end == std::string_view::npos || end == at || Bytes[end - 1] != '\r') continue;
            const std::optional<TSeal> seal = Read_Seal_Line(Bytes.substr(at, end - 1 - at));
            if (!seal) continue;
            const bool own = seal->Key_Id == m_Key.Id;
            if (at >= Sealed_End) {
                // An old trail past its last sealed block: appended while others could append,
                // whatever it looks like. One finding for all of it.
                Unsealed(Source, starts, Bytes, consumed, std::min(Sealed_End, at));
                const size_t from = Bytes.find_first_not_of("\r\n", std::max(consumed, std::min(Sealed_End, at)));
                const size_t last = Bytes.find_last_not_of("\r\n");
                if (from != std::string_view::npos && last != std::string_view::npos && last >= from)
                    Findings.push_back(Make_Finding(TAudit_State::Users_Text, Source, Line_Of(starts, from),
                                                    Line_Of(starts, last)));
                consumed = Bytes.size();
                break;
            }
            const bool framed = seal->Length <= at - consumed &&
                                (seal->Length == at ||
                                 (at - seal->Length >= 2 && Bytes.substr(at - seal->Length - 2, 2) == "\r\n"));
            if (!framed) {
                // A seal whose block cannot be where it says: another key's is anybody's text.
                if (!own) continue;
                Unsealed(Source, starts, Bytes, consumed, at);
                Findings.push_back(Make_Finding(TAudit_State::Inserted, Source, index + 1, index + 1, seal->Number));
                consumed = end + 1;
                continue;
            }
            const size_t block = at - static_cast<size_t>(seal->Length);
            Unsealed(Source, starts, Bytes, consumed, block);
            TFound_Block found{Source, block, Line_Of(starts, block), index + 1, Bytes.substr(block, seal->Length),
                               *seal};
            if (seal->Length == 0) found.First_Line = index + 1;
            consumed = end + 1;
            if (own)
                Own.push_back(found);
            else
                Findings.push_back(Make_Finding(TAudit_State::Other_Key, Source, found.First_Line, found.Last_Line,
                                                seal->Number, 0, seal->Key_Id));
        }
        Unsealed(Source, starts, Bytes, consumed, Bytes.size());
        Last_Source = Source;
        Last_Line = starts.size();
    }

    const TAudit_Key& m_Key;
};

TAudit_Finding Finding_Of(TAudit_State State, const TFound_Block& Block) {
    return Make_Finding(State, Block.Source, Block.First_Line, Block.Last_Line, Block.Seal.Number);
}

// The indices 0..Count-1 ordered by Key, equal keys in their own order (one sort of plain pairs:
// small in the exe).
std::vector<size_t> Sorted_Order(size_t Count, const std::function<uint64_t(size_t)>& Key) {
    std::vector<std::pair<uint64_t, size_t>> keyed;
    keyed.reserve(Count);
    for (size_t i = 0; i < Count; ++i) keyed.emplace_back(Key(i), i);
    std::sort(keyed.begin(), keyed.end());
    std::vector<size_t> order;
    order.reserve(Count);
    for (const auto& [key, index] : keyed) order.push_back(index);
    return order;
}

bool Same_Block(const TFound_Block& A, const TFound_Block& B) {
    return A.Bytes == B.Bytes && A.Seal.Mac == B.Seal.Mac;
}

// The MAC before the first block found: zeros before block 1; a trail begun anew names the old
// trail's tail in its first block (the blocks before it are then reported missing unless the old
// trail is read too).
std::optional<TMac> Start_Of_Chain(const TFound_Block& First) {
    if (First.Seal.Number == 1) return TMac{};
    const size_t at = First.Bytes.find(Audit_Previous_Tail_Label);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = First.Bytes.substr(at + Audit_Previous_Tail_Label.size());
    rest = rest.substr(0, rest.find('\r'));
    const size_t blank = rest.find(' ');
    if (blank == std::string_view::npos || rest.substr(0, blank) != std::to_string(First.Seal.Number - 1))
        return std::nullopt;
    return Read_Mac_Hex(rest.substr(blank + 1));
}

// The lost key that a block begun anew names ("Lost key: ID" on a line of its own).
std::optional<std::string_view> Lost_Key_Named(std::string_view Block) {
    for (size_t at = Block.find(Audit_Lost_Key_Label); at != std::string_view::npos;
         at = Block.find(Audit_Lost_Key_Label, at + 1)) {
        if (at != 0 && Block[at - 1] != '\n') continue;
        std::string_view rest = Block.substr(at + Audit_Lost_Key_Label.size());
        const size_t cr = rest.find("\r\n");
        if (cr != std::string_view::npos && cr > 0) return rest.substr(0, cr);
    }
    return std::nullopt;
}

} // namespace

bool Breaks_Trail(TAudit_State State) {
    switch (State) {
    case TAudit_State::Whole:
    case TAudit_State::Past_Tail:
    case TAudit_State::Begun_No_End:
    case TAudit_State::Unsealed:
    case TAudit_State::Other_Key:
    case TAudit_State::Users_Text:
    case TAudit_State::Lost_Key:
    case TAudit_State::Lost:
        return false;
    default:
        return true;
    }
}

TAudit_Report Check_Audit_Trail(const std::vector<TAudit_Source>& Sources, const TAudit_Key& Key,
                                const std::optional<TAudit_Tail>& Tail, const TAudit_Mac_Function& Mac) {
    TScan scan(Sources, Key);
    TAudit_Report report;
    report.Findings = std::move(scan.Findings);
    // Stream order is the index into Own: by N, and in the stream's order within one N.
    std::vector<size_t> order = Sorted_Order(scan.Own.size(), [&](size_t i) { return scan.Own[i].Seal.Number; });

    std::vector<std::pair<size_t, TAudit_State>> chosen; // the block that stands for each N, and its state
    uint64_t expected = 1;
    TMac previous{};
    if (!order.empty()) {
        const TFound_Block& first = scan.Own[order.front()];
        if (std::optional<TMac> start = Start_Of_Chain(first)) {
            // Verified from the tail it names; what came before is not here to read.
            // Begun anew under a new key because the old one was lost: what came before was
            // sealed under the lost key, which nothing here can check. Its blocks are named so.
            const std::optional<std::string_view> lost = Lost_Key_Named(first.Bytes);
            if (first.Seal.Number > 1)
                report.Findings.push_back(Make_Finding(lost ? TAudit_State::Lost_Key : TAudit_State::Removed,
                                                       first.Source, first.First_Line, first.Last_Line, 1,
                                                       first.Seal.Number - 1, lost ? std::string(*lost) : ""));
            if (lost)
                for (TAudit_Finding& finding : report.Findings)
                    if (finding.State == TAudit_State::Other_Key && finding.Key_Id == *lost)
                        finding.State = TAudit_State::Lost_Key;
            expected = first.Seal.Number;
            previous = *start;
        }
    }
    size_t latest = 0; // the furthest place in the stream of a block taken so far
    bool any = false;
    for (size_t group = 0; group < order.size();) {
        size_t end = group;
        const uint64_t number = scan.Own[order[group]].Seal.Number;
        while (end < order.size() && scan.Own[order[end]].Seal.Number == number) ++end;
        size_t taken = order[group];
        TAudit_State state = TAudit_State::Changed;
        const auto verifies = [&](size_t Index) {
            TMac mac{};
            return Audit_Block_Mac(Key, Mac, number, previous, scan.Own[Index].Bytes, mac) == 0 &&
                   mac == scan.Own[Index].Seal.Mac;
        };
        // A gap that the block after it names as lost, and that block follows the one before it.
        bool lost = false;
        for (size_t i = group; i < end && number > expected && !lost; ++i) {
            const std::optional<std::pair<uint64_t, uint64_t>> named = Lost_Named(scan.Own[order[i]].Bytes);
            lost = named && named->first <= expected && named->second >= number - 1 && verifies(order[i]);
        }
        if (lost) {
            TAudit_Finding gap = Finding_Of(TAudit_State::Lost, scan.Own[taken]);
            gap.Number = expected;
            gap.Last_Number = number - 1;
            report.Findings.push_back(gap);
        }
        if (number > expected && !lost) {
            state = TAudit_State::Removed;
            TAudit_Finding removed = Finding_Of(state, scan.Own[taken]);
            removed.Number = expected;
            removed.Last_Number = number - 1;
            report.Findings.push_back(removed);
        } else {
            for (size_t i = group; i < end; ++i) {
                if (verifies(order[i])) {
                    taken = order[i];
                    state = Tail && number > Tail->Number ? TAudit_State::Past_Tail : TAudit_State::Whole;
                    if (any && taken < latest) state = TAudit_State::Moved;
                    break;
                }
            }
            // Past the registry's tail only a run that died before writing it leaves a block:
            // one that does not verify there was never sealed.
            if (state == TAudit_State::Changed && Tail && number > Tail->Number) state = TAudit_State::Inserted;
        }
        if (state != TAudit_State::Removed) chosen.emplace_back(taken, state);
        for (size_t i = group; i < end; ++i) {
            if (order[i] == taken) continue;
            const bool copy = Same_Block(scan.Own[order[i]], scan.Own[taken]);
            report.Findings.push_back(
                Finding_Of(copy ? TAudit_State::Replayed : TAudit_State::Inserted, scan.Own[order[i]]));
        }
        previous = scan.Own[taken].Seal.Mac;
        latest = any ? std::max(latest, taken) : taken;
        any = true;
        expected = number + 1;
        group = end;
    }

    // A run's begin block without its end block.
    for (auto& [index, state] : chosen) {
        const TFound_Block& block = scan.Own[index];
        if (state != TAudit_State::Whole && state != TAudit_State::Past_Tail) continue;
        if (block.Bytes.find(Audit_Begun_Line) == std::string_view::npos) continue;
        const std::string end_line =
            std::string(Audit_Begun_In_Label) + std::to_string(block.Seal.Number) + "\r\n";
        const bool ended = std::any_of(chosen.begin(), chosen.end(), [&](const auto& Other) {
            return !Breaks_Trail(Other.second) && scan.Own[Other.first].Bytes.find(end_line) != std::string_view::npos;
        });
        if (!ended) state = TAudit_State::Begun_No_End;
    }
    // The registry's tail: the trail reaches it, and its block is the one the tail names.
    const uint64_t top = scan.Own.empty() ? 0 : scan.Own[order.back()].Seal.Number;
    for (auto& [index, state] : chosen) {
        if (Tail && scan.Own[index].Seal.Number == Tail->Number && !Breaks_Trail(state) &&
            scan.Own[index].Seal.Mac != Tail->Mac)
            state = TAudit_State::Changed;
        report.Findings.push_back(Finding_Of(state, scan.Own[index]));
    }
    if (Tail && top < Tail->Number) {
        report.Findings.push_back(
            Make_Finding(TAudit_State::Cut, scan.Last_Source, scan.Last_Line, scan.Last_Line, Tail->Number, top));
    }

    // In the stream's order: by source, then line (a removal before the block that it stands at).
    const std::vector<size_t> by_place = Sorted_Order(report.Findings.size(), [&](size_t i) {
        return (static_cast<uint64_t>(report.Findings[i].Source) << 40) + report.Findings[i].First_Line;
    });
    std::vector<TAudit_Finding> findings;
    findings.reserve(by_place.size());
    for (size_t index : by_place) findings.push_back(std::move(report.Findings[index]));
    report.Findings = std::move(findings);
    for (const TAudit_Finding& finding : report.Findings) {
        report.Broken = report.Broken || Breaks_Trail(finding.State);
        if (finding.State == TAudit_State::Whole || finding.State == TAudit_State::Past_Tail ||
            finding.State == TAudit_State::Begun_No_End)
            ++report.Sealed;
    }
    return report;
}

uint64_t Lost_Blocks(const TAudit_Report& Report, const TAudit_Finding** First) {
    uint64_t lost = 0;
    *First = nullptr;
    for (const TAudit_Finding& finding : Report.Findings) {
        if (finding.State != TAudit_State::Lost) continue;
        lost += finding.Last_Number - finding.Number + 1;
        if (!*First) *First = &finding;
    }
    return lost;
}

std::string Audit_Finding_Text(const TAudit_Finding& Finding, const std::vector<TAudit_Source>& Sources) {
    std::string where = Finding.Source < Sources.size() ? Sources[Finding.Source].Name : std::string("?");
    where += Finding.First_Line == Finding.Last_Line
                 ? " line " + std::to_string(Finding.First_Line)
                 : " lines " + std::to_string(Finding.First_Line) + "-" + std::to_string(Finding.Last_Line);
    const std::string block = "block " + std::to_string(Finding.Number);
    // Numbers Number..Last_Number missing before the block that follows them.
    const auto gap = [&](const char* One, const char* Many) {
        return where + ": block " + std::to_string(Finding.Last_Number + 1) + ": before it " +
               (Finding.Number == Finding.Last_Number ? block + One
                                                      : "blocks " + std::to_string(Finding.Number) + "-" +
                                                            std::to_string(Finding.Last_Number) + Many);
    };
    switch (Finding.State) {
    case TAudit_State::Whole:
        return where + ": " + block + ", sealed and whole";
    case TAudit_State::Past_Tail:
        return where + ": " + block +
               ", sealed and whole; its run ended before it recorded the tail (not a break)";
    case TAudit_State::Begun_No_End:
        return where + ": " + block + ", sealed and whole: a run begun, no end (killed, or running now)";
    case TAudit_State::Unsealed:
        return where + ": unsealed text (a standard user's run, an earlier version's record, or text "
                       "that anyone may append)";
    case TAudit_State::Other_Key:
        return where + ": sealed under another key (" + Finding.Key_Id + "), not this computer's: not checked";
    case TAudit_State::Users_Text:
        return where + ": appended after the old trail's last sealed block while Users could append: text, "
                       "whatever it looks like (not checked, not a break)";
    case TAudit_State::Lost_Key:
        if (Finding.Last_Number != 0)
            return gap(" was", " were") + " sealed under a lost key (" + Finding.Key_Id +
                   "), which a new key followed: not checked (not a break)";
        return where + ": " + block + ", sealed under a lost key (" + Finding.Key_Id + "): not checked (not a break)";
    case TAudit_State::Lost:
        return gap(" is LOST", " are LOST") +
               ": it reached neither the trail nor the pending file; the block after it names what its run "
               "did (not a break)";
    case TAudit_State::Changed:
        return where + ": " + block + " CHANGED: its seal does not verify";
    case TAudit_State::Inserted:
        return where + ": INSERTED: claims to be " + block + " under this computer's key, and is not";
    case TAudit_State::Replayed:
        return where + ": REPLAYED: a copy of " + block;
    case TAudit_State::Removed:
        return gap(" is REMOVED", " are REMOVED");
    case TAudit_State::Moved:
        return where + ": " + block + " MOVED: it stands before a block with a lower number";
    case TAudit_State::Cut:
        return where + ": the trail is CUT back: " +
               (Finding.Last_Number == 0 ? std::string("it holds no sealed block")
                                         : "it ends with block " + std::to_string(Finding.Last_Number)) +
               ", the registry's tail is block " + std::to_string(Finding.Number);
    }
    return where;
}

std::optional<size_t> Tail_Seal_End(std::string_view Trail, const TAudit_Tail& Tail, bool At_Start) {
    if (Tail.Number == 0) return std::nullopt;
    const std::string start = "Seal: " + std::to_string(Tail.Number) + ' ';
    // The MAC ends the line and names one block: found once, its line's start is then checked.
    const std::string end = ' ' + Mac_Hex(Tail.Mac) + "\r\n";
    for (size_t at = Trail.find(end); at != std::string_view::npos; at = Trail.find(end, at + 1)) {
        const size_t line = at < Seal_Line_Most ? 0 : at - Seal_Line_Most;
        const size_t begin = Trail.substr(line, at - line).rfind('\n');
        const size_t first = begin == std::string_view::npos ? (line == 0 && At_Start ? 0 : std::string_view::npos) : line + begin + 1;
        if (first != std::string_view::npos && Trail.substr(first, start.size()) == start) return at + end.size();
    }
    return std::nullopt;
}

bool Trail_Holds_Tail(std::string_view Trail, const TAudit_Tail& Tail) {
    return Tail.Number == 0 || Tail_Seal_End(Trail, Tail).has_value();
}

std::optional<TAudit_Tail> Verified_Block_Past(std::string_view Trail, const TAudit_Key& Key,
                                               const TAudit_Tail& Tail, const TAudit_Mac_Function& Mac,
                                               size_t* End, uint64_t Most) {
    // One past the tail unless numbers were reserved past it: then the seal's number is read.
    const bool one = Most <= Tail.Number + 1;
    const std::string start =
        one ? "\r\nSeal: " + std::to_string(Tail.Number + 1) + ' ' : std::string("\r\nSeal: ");
    size_t taken = 0; // bytes before this are part of an earlier candidate: never hashed twice
    for (size_t at = Trail.find(start); at != std::string_view::npos; at = Trail.find(start, at + 1)) {
        const size_t line = at + 2;
        const size_t end = Trail.find("\r\n", line);
        if (end == std::string_view::npos) break;
        const std::optional<TSeal> seal = Read_Seal_Line(Trail.substr(line, end - line));
        if (!seal || seal->Key_Id != Key.Id || seal->Length > line - taken || seal->Number <= Tail.Number ||
            (!one && seal->Number > Most))
            continue;
        TMac mac{};
        const bool verifies =
            Audit_Block_Mac(Key, Mac, seal->Number, Tail.Mac, Trail.substr(line - seal->Length, seal->Length), mac) ==
                0 &&
            mac == seal->Mac;
        taken = end + 2;
        if (!verifies) continue;
        if (End) *End = end + 2;
        return TAudit_Tail{seal->Number, mac};
    }
    return std::nullopt;
}

std::string Pending_Blocks_Past(std::string_view Pending, const TAudit_Key& Key, TAudit_Tail& Tail,
                                const TAudit_Mac_Function& Mac) {
    std::string taken;
    size_t from = 0;
    for (;;) {
        // Each waiting block begins with CR LF and ends with its seal line; a block at or before
        // the tail is already in the trail.
        const size_t seal_at = Pending.find("\r\nSeal: ", from);
        if (seal_at == std::string_view::npos) break;
        const size_t line = seal_at + 2;
        const size_t end = Pending.find("\r\n", line);
        if (end == std::string_view::npos) break;
        const std::optional<TSeal> seal = Read_Seal_Line(Pending.substr(line, end - line));
        if (!seal || seal->Key_Id != Key.Id || seal->Length > line - from) {
            from = end;
            continue;
        }
        const size_t block = line - static_cast<size_t>(seal->Length);
        if (seal->Number > Tail.Number) {
            TMac mac{};
            if (Audit_Block_Mac(Key, Mac, seal->Number, Tail.Mac, Pending.substr(block, seal->Length), mac) != 0 ||
                mac != seal->Mac)
                break;
            Tail = {seal->Number, mac};
            taken += "\r\n";
            taken += Pending.substr(block, end + 2 - block);
        }
        from = end;
    }
    return taken;
}

std::optional<std::pair<uint64_t, uint64_t>> Lost_Named(std::string_view Block) {
    const std::optional<std::string_view> value = Line_Value(Block, Audit_Lost_Numbers_Label);
    if (!value) return std::nullopt;
    const size_t dash = value->find('-');
    const std::optional<uint64_t> first = Read_Decimal(value->substr(0, dash));
    const std::optional<uint64_t> last =
        dash == std::string_view::npos ? first : Read_Decimal(value->substr(dash + 1));
    if (!first || !last || *first == 0 || *last < *first) return std::nullopt;
    return std::pair{*first, *last};
}

std::optional<std::string_view> Line_Value(std::string_view Block, std::string_view Label) {
    size_t at = Block.find(Label);
    while (at != std::string_view::npos && at != 0 && Block[at - 1] != '\n') at = Block.find(Label, at + 1);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = Block.substr(at + Label.size());
    const size_t cr = rest.find("\r\n");
    if (cr == std::string_view::npos) return std::nullopt;
    return rest.substr(0, cr);
}

namespace {

bool Ends_With_Name(std::string_view Path, std::string_view Name) {
    if (Path.size() < Name.size()) return false;
    for (size_t i = 0; i < Name.size(); ++i) {
        char a = Path[Path.size() - Name.size() + i], b = Name[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

} // namespace

std::optional<TPrevious_Trail> Previous_Trail_Named(std::string_view Trail, const TAudit_Key& Key,
                                                    const TAudit_Mac_Function& Mac) {
    size_t taken = 0;
    for (size_t at = Trail.find("\r\nSeal: "); at != std::string_view::npos; at = Trail.find("\r\nSeal: ", at + 2)) {
        const size_t line = at + 2;
        const size_t end = Trail.find("\r\n", line);
        if (end == std::string_view::npos) break;
        const std::optional<TSeal> seal = Read_Seal_Line(Trail.substr(line, end - line));
        // Blocks never overlap: what an earlier candidate claimed is not looked at again.
        if (!seal || seal->Key_Id != Key.Id || seal->Length > line - taken) continue;
        taken = end + 2;
        const std::string_view block = Trail.substr(line - seal->Length, seal->Length);
        if (!block.starts_with(Audit_Begun_Anew_Label)) continue;
        const std::optional<std::string_view> name = Line_Value(block, Audit_Previous_Trail_Label);
        const std::optional<std::string_view> tail = Line_Value(block, Audit_Previous_Tail_Label);
        if (!name || !tail) continue;
        const size_t blank = tail->find(' ');
        const std::optional<TMac> previous = blank == std::string_view::npos ? std::nullopt : Read_Mac_Hex(tail->substr(blank + 1));
        TMac mac{};
        if (!previous || tail->substr(0, blank) != std::to_string(seal->Number - 1) ||
            Audit_Block_Mac(Key, Mac, seal->Number, *previous, block, mac) != 0 || mac != seal->Mac)
            continue;
        TPrevious_Trail found{std::string(*name), std::string::npos};
        if (const std::optional<std::string_view> ends = Line_Value(block, Audit_Previous_End_Label)) {
            size_t value = 0;
            bool digits = !ends->empty() && ends->size() <= 19;
            for (char c : *ends) {
                digits = digits && c >= '0' && c <= '9';
                value = value * 10 + static_cast<size_t>(c - '0');
            }
            if (digits) found.Sealed_End = value;
        }
        return found;
    }
    return std::nullopt;
}

TPrevious_Kind Previous_Trail_Kind(std::string_view Trail_Path, std::string_view Name) {
    // The trail's own folder and name, then ".KIND-" and a stamp of digits and dashes.
    if (Name.size() <= Trail_Path.size() + 1 || !Ends_With_Name(Name.substr(0, Trail_Path.size()), Trail_Path) ||
        Name[Trail_Path.size()] != '.')
        return TPrevious_Kind::None;
    std::string_view rest = Name.substr(Trail_Path.size() + 1);
    const size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash + 1 == rest.size()) return TPrevious_Kind::None;
    for (char c : rest.substr(dash + 1))
        if (!(c >= '0' && c <= '9') && c != '-') return TPrevious_Kind::None;
    const std::string_view kind = rest.substr(0, dash);
    if (kind == "cut" || kind == "users" || kind == "moved" || kind == "key") return TPrevious_Kind::Own;
    if (kind == "foreign") return TPrevious_Kind::Foreign;
    return TPrevious_Kind::None;
}

std::string Trail_Mark_Text(const TTrail_Mark& Mark) {
    return std::to_string(Mark.Number) + ' ' + Mac_Hex(Mark.Mac) + ' ' + std::to_string(Mark.End) + ' ' +
           Mark.Identity + (Mark.Aside.empty() ? std::string() : ' ' + Mark.Aside);
}

std::optional<TTrail_Mark> Read_Trail_Mark(std::string_view Text) {
    TTrail_Mark mark;
    const auto number = [](std::string_view Word, uint64_t& Value) {
        if (Word.empty() || Word.size() > 19) return false;
        Value = 0;
        for (char c : Word) {
            if (c < '0' || c > '9') return false;
            Value = Value * 10 + static_cast<uint64_t>(c - '0');
        }
        return true;
    };
    const size_t a = Text.find(' ');
    const size_t b = a == std::string_view::npos ? a : Text.find(' ', a + 1);
    const size_t c = b == std::string_view::npos ? b : Text.find(' ', b + 1);
    if (c == std::string_view::npos || !number(Text.substr(0, a), mark.Number) ||
        !number(Text.substr(b + 1, c - b - 1), mark.End))
        return std::nullopt;
    const std::optional<TMac> mac = Read_Mac_Hex(Text.substr(a + 1, b - a - 1));
    if (!mac) return std::nullopt;
    mark.Mac = *mac;
    std::string_view rest = Text.substr(c + 1);
    const size_t d = rest.find(' ');
    mark.Identity = std::string(rest.substr(0, d));
    if (d != std::string_view::npos) mark.Aside = std::string(rest.substr(d + 1));
    if (mark.Identity.empty() || (d != std::string_view::npos && mark.Aside.empty())) return std::nullopt;
    return mark;
}
