/*
 * Turns the registry's reservation list into text and back, and works out from it how the next
 * block is numbered when earlier numbers never arrived. Plan_Next_Seal compares a chain tail, such
 * as Last_Block_Past finds, with the last reservation: the difference is the lost range, and the
 * plan carries both the lines that name it and the new list to store. Pending_Left_Behind only
 * describes sealed blocks that such a tail does not cover. No state is held between calls, but the
 * list must rise, since its last entry is taken as the highest number.
 */
#include "setup/audit/audit_lost.h"

#include "setup/audit/audit_check.h"

#include <algorithm>

namespace {

// A summary's part after its Label: at most Most bytes of the line's value, "-" when the block has
// none.
void Add_Part(std::string& Text, std::string_view Label, std::optional<std::string_view> Value, size_t Most) {
    Text += Label;
    // An absent value and an empty one both give "-", so a part keeps its place in the summary.
    if (Value && !Value->empty())
        Text += Value->substr(0, Most);
    else
        Text += '-';
}

} // namespace

std::string Reservations_Text(const TReservations& Reserved) {
    std::string text;
    for (const TReserved_Block& block : Reserved) {
        if (!text.empty()) text += '\n';
        text += std::to_string(block.Number) + ' ' + block.Summary;
    }
    return text;
}

std::optional<TReservations> Read_Reservations(std::string_view Text) {
    TReservations reserved;
    while (!Text.empty()) {
        // Without a line end, end is npos and the rest of the text is the line. Empty text never
        // enters the loop and gives an empty list, not none.
        const size_t end = Text.find('\n');
        std::string_view line = Text.substr(0, end);
        Text = end == std::string_view::npos ? std::string_view() : Text.substr(end + 1);
        const size_t blank = line.find(' ');
        const std::optional<uint64_t> number = Read_Decimal(line.substr(0, blank));
        // A line without a blank has to be refused here: blank + 1 would wrap to 0 below and take
        // the whole line as the summary. Equal numbers are refused like falling ones.
        if (!number || blank == std::string_view::npos || line.find('\r') != std::string_view::npos ||
            (!reserved.empty() && *number <= reserved.back().Number))
            return std::nullopt;
        reserved.push_back({*number, std::string(line.substr(blank + 1))});
    }
    return reserved;
}

std::string Run_Summary(std::string_view Block) {
    // "==== Parvel Setup VERSION, TIME ===="
    std::string_view first = Block.substr(0, Block.find("\r\n"));
    // Searched from the right, so an earlier comma in the line does not move the start of the
    // time.
    const size_t comma = first.rfind(", ");
    const size_t end = first.rfind(" ====");
    std::optional<std::string_view> time;
    if (first.starts_with("==== ") && comma != std::string_view::npos && end != std::string_view::npos &&
        end > comma)
        time = first.substr(comma + 2, end - comma - 2);
    std::string text;
    Add_Part(text, "", time, 40);
    Add_Part(text, "; package ", Line_Value(Block, "Package SHA-256: "), 64);
    if (Block.find(Audit_Begun_Line) != std::string_view::npos) return text + "; begun";
    Add_Part(text, "; result ", Line_Value(Block, "Result: "), 80);
    Add_Part(text, "; exit code ", Line_Value(Block, "Exit code: "), 12);
    return text;
}

TNext_Seal Plan_Next_Seal(const TAudit_Tail& Chain, const TReservations& Reserved, std::string_view Block,
                          uint64_t Blocks) {
    TNext_Seal next;
    const uint64_t reserved = Reserved.empty() ? 0 : Reserved.back().Number;
    const uint64_t first = std::max(Chain.Number, reserved) + 1;
    // With Chain at 7 and 9 reserved last, first is 10 and After is 9 with block 7's MAC:
    // Sealed_Append adds one to reach 10, yet the MAC still chains from the last block that
    // exists.
    next.After = {first - 1, Chain.Mac};
    if (reserved > Chain.Number) {
        next.First_Lost = Chain.Number + 1;
        next.Last_Lost = reserved;
        next.Lost_Lines = std::string(Audit_Lost_Numbers_Label) + std::to_string(next.First_Lost) +
                          (next.First_Lost == reserved ? std::string() : "-" + std::to_string(reserved)) +
                          "\r\n";
        // The summaries still lost are kept until a block that names them arrives (the latest few).
        for (const TReserved_Block& block : Reserved) {
            if (block.Number <= Chain.Number) continue;
            next.Lost_Lines += std::string(Audit_Lost_Block_Label) + std::to_string(block.Number) + ": " +
                               block.Summary + "\r\n";
            next.Reserve.push_back(block);
        }
        // Trimmed only after the lines are built, so this block still names each lost summary
        // passed in. The oldest go first, and the new reservation below comes on top of the 16.
        if (next.Reserve.size() > Lost_Summaries_Most)
            next.Reserve.erase(next.Reserve.begin(), next.Reserve.end() - Lost_Summaries_Most);
    }
    // Blocks of one write take consecutive numbers: with first 10 and two blocks, reserving 11
    // covers both.
    next.Reserve.push_back({first + Blocks - 1, Run_Summary(Block)});
    return next;
}

TAudit_Tail Last_Block_Past(std::string_view Past, const TAudit_Key& Key, TAudit_Tail From,
                            const TAudit_Mac_Function& Mac, uint64_t Reserved, size_t& Used) {
    Used = 0;
    size_t after = 0;
    // The offset in after counts from the start of the shortened view, so it is added to Used
    // rather than replacing it.
    while (std::optional<TAudit_Tail> next =
               Verified_Block_Past(Past.substr(Used), Key, From, Mac, &after, Reserved)) {
        From = *next;
        Used += after;
    }
    return From;
}

std::string Pending_Left_Behind(std::string_view Pending, const TAudit_Key& Key, const TAudit_Tail& Chain) {
    constexpr size_t Named_Most = 16;
    std::string named;
    size_t count = 0;
    size_t from = 0;
    // Framed as the sealing run takes them (Pending_Blocks_Past).
    for (size_t at = Pending.find("\r\nSeal: "); at != std::string_view::npos;
         at = Pending.find("\r\nSeal: ", from)) {
        const size_t line = at + 2;
        const size_t end = Pending.find("\r\n", line);
        if (end == std::string_view::npos) break;
        // The next search starts at this line's own CR LF, because the same two bytes may open the
        // pattern for a seal line directly below.
        from = end;
        const std::optional<TSeal> seal = Read_Seal_Line(Pending.substr(line, end - line));
        // Numbers compare with Chain only under the same key; a block under another key is listed
        // whatever its number.
        if (!seal || (seal->Key_Id == Key.Id && seal->Number <= Chain.Number)) continue;
        if (++count <= Named_Most)
            named +=
                (named.empty() ? "" : ", ") + std::to_string(seal->Number) + " (key " + seal->Key_Id + ")";
    }
    // Counting went on past the bound, so 20 such blocks give 16 names and "and 4 more".
    if (count > Named_Most) named += " and " + std::to_string(count - Named_Most) + " more";
    return named;
}
