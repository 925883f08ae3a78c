#include "setup/audit/audit_check.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <unordered_set>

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

// Each N of "Begun in block: N" CR LF in Block (N as the end block of run N spells it), for the
// block Index: the keys that pair a run's begin block with its end.
void Begun_In_Numbers(std::string_view Block, size_t Index, std::vector<std::pair<size_t, uint64_t>>& Ends) {
    for (size_t at = Block.find(Audit_Begun_In_Label); at != std::string_view::npos;
         at = Block.find(Audit_Begun_In_Label, at + 1)) {
        std::string_view rest = Block.substr(at + Audit_Begun_In_Label.size());
        const std::string_view digits = rest.substr(0, rest.find("\r\n"));
        if (digits.size() == rest.size() || digits.empty() || digits.size() > 19 ||
            (digits.size() > 1 && digits[0] == '0') || digits.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        uint64_t number = 0;
        for (char c : digits) number = number * 10 + static_cast<uint64_t>(c - '0');
        Ends.emplace_back(Index, number);
    }
}

} // namespace

TAudit_Scan::TAudit_Scan(const TAudit_Key& Key, const TAudit_Mac_Function& Mac, size_t Sealed_End, size_t Block_Most)
    : m_Key(Key), m_Mac(Mac), m_Sealed_End(Sealed_End == std::string::npos ? UINT64_MAX : Sealed_End),
      m_Block_Most(Block_Most) {}

std::string_view TAudit_Scan::Bytes(uint64_t From, uint64_t To) const {
    return std::string_view(m_Buffer).substr(static_cast<size_t>(From - m_Base), static_cast<size_t>(To - From));
}

void TAudit_Scan::Feed(std::string_view Piece) {
    m_Buffer.append(Piece);
    m_Size += Piece.size();
    Take_Lines();
    // Kept: what a seal line still to come may claim before it (a block and the line end before it).
    const uint64_t keep = m_Size - m_Line_Start > Seal_Line_Most ? m_Size : m_Line_Start;
    const uint64_t from = keep > m_Block_Most + 2 ? keep - m_Block_Most - 2 : 0;
    if (from < m_Base + m_Block_Most / 4 + 1) return;
    const std::string_view gone = Bytes(m_Base, from);
    const size_t last = gone.find_last_not_of("\r\n");
    if (last != std::string_view::npos)
        m_Dropped_Last = TText_At{m_Base + last, m_Base_Line + static_cast<uint64_t>(std::count(
                                                                 gone.begin(), gone.begin() + last, '\n'))};
    m_Base_Line += static_cast<uint64_t>(std::count(gone.begin(), gone.end(), '\n'));
    m_Buffer.erase(0, gone.size());
    m_Base = from;
}

void TAudit_Scan::Take_Lines() {
    for (;;) {
        const size_t found = m_Buffer.find('\n', static_cast<size_t>(m_Looked - m_Base));
        if (found == std::string::npos) {
            m_Looked = m_Size;
            // A line longer than any seal line is text as it comes.
            if (m_Size - m_Line_Start > Seal_Line_Most) {
                Take_Text(m_Taken, m_Size);
                m_Taken = m_Size;
            }
            return;
        }
        const uint64_t end = m_Base + found;
        Take_Line(m_Line_Start, end);
        m_Line_Start = m_Looked = m_Taken = end + 1;
        ++m_Line;
    }
}

// Text [From, To) of the line being read: where its first and last bytes other than CR and LF are.
void TAudit_Scan::Take_Text(uint64_t From, uint64_t To) {
    const std::string_view text = Bytes(From, To);
    const size_t first = text.find_first_not_of("\r\n");
    if (first == std::string_view::npos) return;
    if (!m_First) m_First = TText_At{From + first, m_Line};
    m_Last = TText_At{From + text.find_last_not_of("\r\n"), m_Line};
    if (m_Users) return;
    if (From < m_Sealed_End) {
        const size_t last = text.substr(0, static_cast<size_t>(std::min(To, m_Sealed_End) - From)).find_last_not_of("\r\n");
        if (last != std::string_view::npos) m_Last_Before_Sealed_End = TText_At{From + last, m_Line};
    }
    if (To > m_Sealed_End && !m_First_From_Sealed_End) {
        const uint64_t from = std::max(From, m_Sealed_End);
        const size_t next = Bytes(from, To).find_first_not_of("\r\n");
        if (next != std::string_view::npos) m_First_From_Sealed_End = TText_At{from + next, m_Line};
    }
}

void TAudit_Scan::Unsealed(std::optional<TText_At> First, std::optional<TText_At> Last) {
    if (First && Last && Last->Offset >= First->Offset)
        Findings.push_back(Make_Finding(TAudit_State::Unsealed, 0, First->Line, Last->Line));
}

// The text between the last sealed block and Block (on line Block_Line).
void TAudit_Scan::Unsealed_Before(uint64_t Block, uint64_t Block_Line) {
    if (!m_First || m_First->Offset >= Block) return;
    uint64_t line = Block_Line;
    for (uint64_t at = Block; at > m_Base; --at) {
        const char c = m_Buffer[static_cast<size_t>(at - 1 - m_Base)];
        if (c == '\n')
            --line;
        else if (c != '\r')
            return Unsealed(m_First, TText_At{at - 1, line});
    }
    Unsealed(m_First, m_Dropped_Last);
}

void TAudit_Scan::Consume(uint64_t To) {
    m_Consumed = To;
    m_First.reset();
    m_Last.reset();
}

void TAudit_Scan::Take_Line(uint64_t Start, uint64_t End) {
    if (m_Taken > Start) return Take_Text(m_Taken, End + 1); // too long for a seal line
    std::optional<TSeal> seal;
    // Only a whole line ending with CR LF is a seal line.
    if (End > Start && End - Start <= Seal_Line_Most && m_Buffer[static_cast<size_t>(End - 1 - m_Base)] == '\r')
        seal = Read_Seal_Line(Bytes(Start, End - 1));
    if (!seal) return Take_Text(Start, End + 1);
    const bool own = seal->Key_Id == m_Key.Id;
    if (own && !Previous) Previous_Candidate(Start, End, *seal);
    if (m_Users || ++Seals > Audit_Seals_Most) return Take_Text(Start, End + 1);
    if (Start >= m_Sealed_End) {
        // An old trail past its last sealed block: appended while others could append, whatever
        // it looks like. One finding for all of it.
        if (m_Consumed < m_Sealed_End && m_First && m_First->Offset < m_Sealed_End)
            Unsealed(m_First, m_Last_Before_Sealed_End);
        const std::optional<TText_At>& from = m_Consumed >= m_Sealed_End ? m_First : m_First_From_Sealed_End;
        m_Users_From = from ? *from : TText_At{Start, m_Line};
        m_Users = true;
        return Take_Text(Start, End + 1);
    }
    const uint64_t length = seal->Length;
    const bool framed = length <= m_Block_Most && length <= Start - m_Consumed &&
                        (length == Start || (Start - length >= 2 && Bytes(Start - length - 2, Start - length) == "\r\n"));
    if (!framed) {
        // A seal whose block cannot be where it says: another key's is anybody's text.
        if (!own) return Take_Text(Start, End + 1);
        Unsealed(m_First, m_Last);
        Findings.push_back(Make_Finding(TAudit_State::Inserted, 0, m_Line, m_Line, seal->Number));
        return Consume(End + 1);
    }
    const uint64_t block = Start - length;
    const std::string_view bytes = Bytes(block, Start);
    const uint64_t first_line = m_Line - static_cast<uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    Unsealed_Before(block, first_line);
    Consume(End + 1);
    if (own)
        Own_Block(block, first_line, *seal);
    else
        Findings.push_back(
            Make_Finding(TAudit_State::Other_Key, 0, first_line, m_Line, seal->Number, 0, seal->Key_Id));
}

void TAudit_Scan::Own_Block(uint64_t Block, uint64_t First_Line, const TSeal& Seal) {
    TBlock block;
    block.Offset = Block;
    block.Number = Seal.Number;
    block.First_Line = First_Line;
    block.Last_Line = m_Line;
    block.Mac = Seal.Mac;
    block.Length = static_cast<uint32_t>(Seal.Length);
    const std::string_view bytes = Bytes(Block, Block + Seal.Length);
    block.Begun = bytes.find(Audit_Begun_Line) != std::string_view::npos;
    Begun_In_Numbers(bytes, Own.size(), Ends);
    if (const std::optional<std::pair<uint64_t, uint64_t>> named = Lost_Named(bytes)) Lost.emplace_back(Own.size(), *named);
    // Hashed now after the MAC it most likely follows (the block before it, or zeros before
    // block 1): a whole trail is hashed once, while it is read.
    static const TMac zeros{};
    const TMac* guess = Seal.Number == 1                                           ? &zeros
                        : !Own.empty() && Own.back().Number + 1 == Seal.Number ? &Own.back().Mac
                                                                               : nullptr;
    if (guess) {
        block.Guess = Seal.Number == 1 ? 1 : 2;
        TMac mac{};
        block.Guess_Verified = Audit_Block_Mac(m_Key, m_Mac, Seal.Number, *guess, bytes, mac) == 0 && mac == Seal.Mac;
    }
    Own.push_back(block);
}

// Previous_Trail_Named's rule: a seal line after CR LF; candidates never overlap.
void TAudit_Scan::Previous_Candidate(uint64_t At, uint64_t End, const TSeal& Seal) {
    if (At < 2 || Bytes(At - 2, At) != "\r\n" || Seal.Length > At - m_Previous_Taken) return;
    m_Previous_Taken = End + 1;
    if (Seal.Length > m_Block_Most) return;
    const std::string_view block = Bytes(At - Seal.Length, At);
    if (!block.starts_with(Audit_Begun_Anew_Label)) return;
    const std::optional<std::string_view> name = Line_Value(block, Audit_Previous_Trail_Label);
    const std::optional<std::string_view> tail = Line_Value(block, Audit_Previous_Tail_Label);
    if (!name || !tail) return;
    const size_t blank = tail->find(' ');
    const std::optional<TMac> previous =
        blank == std::string_view::npos ? std::nullopt : Read_Mac_Hex(tail->substr(blank + 1));
    TMac mac{};
    if (!previous || tail->substr(0, blank) != std::to_string(Seal.Number - 1) ||
        Audit_Block_Mac(m_Key, m_Mac, Seal.Number, *previous, block, mac) != 0 || mac != Seal.Mac)
        return;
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
    Previous = found;
}

void TAudit_Scan::End() {
    // The last line, without its line end: text.
    if (m_Taken < m_Size) Take_Text(m_Taken, m_Size);
    m_Taken = m_Size;
    if (m_Users) {
        if (m_Last && m_Last->Offset >= m_Users_From->Offset)
            Findings.push_back(Make_Finding(TAudit_State::Users_Text, 0, m_Users_From->Line, m_Last->Line));
    } else {
        Unsealed(m_First, m_Last);
    }
    Consume(m_Size);
    Last_Line = m_Size > 0 && m_Buffer.back() == '\n' ? m_Line - 1 : m_Line;
    m_Buffer = std::string();
}

namespace {

using TBlock = TAudit_Scan::TBlock;

TAudit_Finding Finding_Of(TAudit_State State, const TBlock& Block) {
    return Make_Finding(State, Block.Source, Block.First_Line, Block.Last_Line, Block.Number);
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

// The MAC before the first block found: zeros before block 1; a trail begun anew names the old
// trail's tail in its first block (the blocks before it are then reported missing unless the old
// trail is read too).
std::optional<TMac> Start_Of_Chain(const TBlock& First, std::string_view Bytes) {
    if (First.Number == 1) return TMac{};
    const size_t at = Bytes.find(Audit_Previous_Tail_Label);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = Bytes.substr(at + Audit_Previous_Tail_Label.size());
    rest = rest.substr(0, rest.find('\r'));
    const size_t blank = rest.find(' ');
    if (blank == std::string_view::npos || rest.substr(0, blank) != std::to_string(First.Number - 1))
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

TAudit_Report Check_Audit_Scans(const std::vector<TAudit_Scan*>& Scans, const TAudit_Key& Key,
                                const std::optional<TAudit_Tail>& Tail, const TAudit_Mac_Function& Mac,
                                const TAudit_Read_Function& Read) {
    TAudit_Report report;
    // The files one after the other, as they were written: one stream.
    std::vector<TBlock> own;
    std::vector<std::pair<size_t, uint64_t>> ends;
    std::vector<std::pair<size_t, std::pair<uint64_t, uint64_t>>> lost_named; // by block, in the stream's order
    uint64_t seals = 0;
    size_t last_source = 0;
    size_t last_line = 0;
    // One finding a block, and those of the text: room made once (the largest part of what the
    // check keeps).
    size_t findings = 2;
    for (const TAudit_Scan* scan : Scans) findings += scan->Findings.size() + scan->Own.size();
    report.Findings.reserve(findings);
    for (size_t source = 0; source < Scans.size(); ++source) {
        TAudit_Scan& scan = *Scans[source];
        seals += scan.Seals;
        for (TAudit_Finding& finding : scan.Findings) {
            finding.Source = source;
            report.Findings.push_back(std::move(finding));
        }
        for (const auto& [index, number] : scan.Ends) ends.emplace_back(own.size() + index, number);
        for (const auto& [index, range] : scan.Lost) lost_named.emplace_back(own.size() + index, range);
        for (TBlock& block : scan.Own) block.Source = static_cast<uint32_t>(source);
        // Moved where it can be (the trail is most of it), not copied.
        if (own.empty())
            own = std::move(scan.Own);
        else
            own.insert(own.end(), scan.Own.begin(), scan.Own.end());
        scan.Findings = {};
        scan.Own = {};
        scan.Ends = {};
        scan.Lost = {};
        last_source = source;
        last_line = static_cast<size_t>(scan.Last_Line);
    }
    if (seals > Audit_Seals_Most) {
        report.Findings.clear();
        report.Over_Bound = true;
        return report;
    }
    const auto bytes_of = [&](const TBlock& Block, std::string& Bytes) {
        if (const uint32_t code = Read(Block.Source, Block.Offset, Block.Length, Bytes); code != 0 || Bytes.size() != Block.Length)
            report.Read_Error = code != 0 ? code : 38; // ERROR_HANDLE_EOF: the file is shorter now
        return report.Read_Error == 0;
    };
    // Block Index after Previous: from its hash while it was read when that was after the same
    // MAC; else hashed now (each block at most once more).
    const auto verifies = [&](size_t Index, const TMac& Previous) {
        static const TMac zeros{};
        const TBlock& block = own[Index];
        const TMac* guess = block.Guess == 1 ? &zeros : block.Guess == 2 ? &own[Index - 1].Mac : nullptr;
        if (guess && *guess == Previous) return block.Guess_Verified;
        if (guess && block.Guess_Verified) return false; // it verifies after another MAC
        std::string bytes;
        TMac mac{};
        return bytes_of(block, bytes) && Audit_Block_Mac(Key, Mac, block.Number, Previous, bytes, mac) == 0 &&
               mac == block.Mac;
    };
    // The lost numbers that block Index names, if it names any.
    const auto lost_named_by = [&](size_t Index) -> const std::pair<uint64_t, uint64_t>* {
        const auto at = std::lower_bound(lost_named.begin(), lost_named.end(), Index,
                                         [](const auto& Entry, size_t Value) { return Entry.first < Value; });
        return at != lost_named.end() && at->first == Index ? &at->second : nullptr;
    };
    // A copy of a block: the same MAC, and then the same bytes.
    const auto same_block = [&](const TBlock& A, const TBlock& B) {
        if (A.Mac != B.Mac || A.Length != B.Length) return false;
        std::string a, b;
        return bytes_of(A, a) && bytes_of(B, b) && a == b;
    };
    // Stream order is the index into own: by N, and in the stream's order within one N (a whole
    // trail is in that order already).
    std::vector<size_t> order(own.size());
    std::iota(order.begin(), order.end(), size_t{0});
    if (!std::is_sorted(own.begin(), own.end(), [](const TBlock& A, const TBlock& B) { return A.Number < B.Number; }))
        order = Sorted_Order(own.size(), [&](size_t i) { return own[i].Number; });

    std::vector<std::pair<size_t, TAudit_State>> chosen; // the block that stands for each N, and its state
    uint64_t expected = 1;
    TMac previous{};
    if (!order.empty()) {
        const TBlock& first = own[order.front()];
        std::string bytes;
        if (first.Number != 1) bytes_of(first, bytes);
        if (std::optional<TMac> start = Start_Of_Chain(first, bytes)) {
            // Verified from the tail it names; what came before is not here to read.
            // Begun anew under a new key because the old one was lost: what came before was
            // sealed under the lost key, which nothing here can check. Its blocks are named so.
            const std::optional<std::string_view> lost = Lost_Key_Named(bytes);
            if (first.Number > 1)
                report.Findings.push_back(Make_Finding(lost ? TAudit_State::Lost_Key : TAudit_State::Removed,
                                                       first.Source, first.First_Line, first.Last_Line, 1,
                                                       first.Number - 1, lost ? std::string(*lost) : ""));
            if (lost)
                for (TAudit_Finding& finding : report.Findings)
                    if (finding.State == TAudit_State::Other_Key && finding.Key_Id == *lost)
                        finding.State = TAudit_State::Lost_Key;
            expected = first.Number;
            previous = *start;
        }
    }
    size_t latest = 0; // the furthest place in the stream of a block taken so far
    bool any = false;
    for (size_t group = 0; group < order.size();) {
        size_t end = group;
        const uint64_t number = own[order[group]].Number;
        while (end < order.size() && own[order[end]].Number == number) ++end;
        size_t taken = order[group];
        TAudit_State state = TAudit_State::Changed;
        // A gap that the block after it names as lost, and that block follows the one before it
        // (hashed here once; not again below).
        size_t lost_at = SIZE_MAX;
        for (size_t i = group; i < end && number > expected && lost_at == SIZE_MAX; ++i) {
            const std::pair<uint64_t, uint64_t>* named = lost_named_by(order[i]);
            if (named && named->first <= expected && named->second >= number - 1 && verifies(order[i], previous))
                lost_at = order[i];
        }
        const bool lost = lost_at != SIZE_MAX;
        if (lost) {
            TAudit_Finding gap = Finding_Of(TAudit_State::Lost, own[taken]);
            gap.Number = expected;
            gap.Last_Number = number - 1;
            report.Findings.push_back(gap);
        }
        if (number > expected && !lost) {
            state = TAudit_State::Removed;
            TAudit_Finding removed = Finding_Of(state, own[taken]);
            removed.Number = expected;
            removed.Last_Number = number - 1;
            report.Findings.push_back(removed);
        } else {
            for (size_t i = group; i < end; ++i) {
                if (order[i] == lost_at || verifies(order[i], previous)) {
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
            const bool copy = same_block(own[order[i]], own[taken]);
            report.Findings.push_back(Finding_Of(copy ? TAudit_State::Replayed : TAudit_State::Inserted, own[order[i]]));
        }
        previous = own[taken].Mac;
        latest = any ? std::max(latest, taken) : taken;
        any = true;
        expected = number + 1;
        group = end;
    }
    if (report.Read_Error != 0) {
        report.Findings.clear();
        return report;
    }

    // A run's begin block without its end block: the end blocks' numbers, looked up.
    std::vector<uint8_t> standing(own.size(), 0); // 1: chosen, and no break
    for (const auto& [index, state] : chosen) standing[index] = Breaks_Trail(state) ? 0 : 1;
    std::unordered_set<uint64_t> ended;
    for (const auto& [index, number] : ends)
        if (standing[index]) ended.insert(number);
    for (auto& [index, state] : chosen) {
        if (state != TAudit_State::Whole && state != TAudit_State::Past_Tail) continue;
        if (own[index].Begun && !ended.contains(own[index].Number)) state = TAudit_State::Begun_No_End;
    }
    // The registry's tail: the trail reaches it, and its block is the one the tail names.
    const uint64_t top = own.empty() ? 0 : own[order.back()].Number;
    for (auto& [index, state] : chosen) {
        if (Tail && own[index].Number == Tail->Number && !Breaks_Trail(state) && own[index].Mac != Tail->Mac)
            state = TAudit_State::Changed;
        report.Findings.push_back(Finding_Of(state, own[index]));
    }
    if (Tail && top < Tail->Number) {
        report.Findings.push_back(Make_Finding(TAudit_State::Cut, last_source, last_line, last_line, Tail->Number, top));
    }

    // In the stream's order: by source, then line (a removal before the block that it stands at).
    const std::vector<size_t> by_place = Sorted_Order(report.Findings.size(), [&](size_t i) {
        return (static_cast<uint64_t>(report.Findings[i].Source) << 40) + report.Findings[i].First_Line;
    });
    std::vector<TAudit_Finding> in_place;
    in_place.reserve(by_place.size());
    for (size_t index : by_place) in_place.push_back(std::move(report.Findings[index]));
    report.Findings = std::move(in_place);
    for (const TAudit_Finding& finding : report.Findings) {
        report.Broken = report.Broken || Breaks_Trail(finding.State);
        if (finding.State == TAudit_State::Whole || finding.State == TAudit_State::Past_Tail ||
            finding.State == TAudit_State::Begun_No_End)
            ++report.Sealed;
    }
    return report;
}

TAudit_Report Check_Audit_Trail(const std::vector<TAudit_Source>& Sources, const TAudit_Key& Key,
                                const std::optional<TAudit_Tail>& Tail, const TAudit_Mac_Function& Mac, size_t Piece) {
    std::vector<std::unique_ptr<TAudit_Scan>> scans;
    std::vector<TAudit_Scan*> in_order;
    for (const TAudit_Source& source : Sources) {
        TAudit_Scan& scan = *scans.emplace_back(std::make_unique<TAudit_Scan>(Key, Mac, source.Sealed_End));
        for (size_t at = 0; at < source.Bytes.size(); at += Piece) scan.Feed(std::string_view(source.Bytes).substr(at, Piece));
        scan.End();
        in_order.push_back(&scan);
    }
    return Check_Audit_Scans(in_order, Key, Tail, Mac, [&](size_t Source, uint64_t Offset, size_t Count, std::string& Bytes) {
        Bytes = Sources[Source].Bytes.substr(static_cast<size_t>(Offset), Count);
        return 0u;
    });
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
    TAudit_Scan scan(Key, Mac);
    scan.Feed(Trail);
    scan.End();
    return scan.Previous;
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
