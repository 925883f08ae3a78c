/*
 * Writes and reads the seal line and computes the chained MAC inside it. Sealed_Append completes
 * the block, hashes it with its number and the previous MAC through Audit_Block_Mac, and moves the
 * caller's tail, so successive calls with one tail form the chain. Read_Seal_Line is the strict
 * inverse of Seal_Line_Text: it checks the form only, and whether the MAC fits a block is left to
 * whoever recomputes it.
 */
#include "setup/audit/audit_seal.h"

#include <vector>

namespace {

constexpr char Hex_Digits[] = "0123456789abcdef";
constexpr std::string_view Seal_Label = "Seal: ";
constexpr size_t Key_Id_Digits = 16;

// Upper-case digits give -1 too, so a MAC or key id has just one accepted spelling.
int Hex_Value(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    return -1;
}

bool Is_Hex(std::string_view Text) {
    for (char c : Text)
        if (Hex_Value(c) < 0) return false;
    return true;
}

std::string Hex(std::span<const uint8_t> Bytes) {
    std::string out;
    for (uint8_t byte : Bytes) {
        out += Hex_Digits[byte >> 4];
        out += Hex_Digits[byte & 15];
    }
    return out;
}

// The next word up to a blank (or the end); Text moves past it and its blank.
std::string_view Next_Word(std::string_view& Text) {
    // Only one blank is skipped: a doubled blank makes the next word empty, which the number,
    // length and key id checks of Read_Seal_Line refuse.
    const size_t blank = Text.find(' ');
    std::string_view word = Text.substr(0, blank);
    Text = blank == std::string_view::npos ? std::string_view() : Text.substr(blank + 1);
    return word;
}

} // namespace

std::optional<uint64_t> Read_Decimal(std::string_view Text) {
    // The largest 19-digit value, 9999999999999999999, is below 2^64, so the sum cannot overflow.
    // "0" passes, "07" does not.
    if (Text.empty() || Text.size() > 19 || (Text.size() > 1 && Text[0] == '0')) return std::nullopt;
    uint64_t value = 0;
    for (char c : Text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

std::string Mac_Hex(const TMac& Mac) { return Hex(Mac); }

std::optional<TMac> Read_Mac_Hex(std::string_view Text) {
    TMac mac{};
    // The length check comes first because the loop reads two digits for each byte; "1f" becomes 1
    // * 16 + 15 = 31.
    if (Text.size() != mac.size() * 2 || !Is_Hex(Text)) return std::nullopt;
    for (size_t i = 0; i < mac.size(); ++i)
        mac[i] = static_cast<uint8_t>(Hex_Value(Text[2 * i]) * 16 + Hex_Value(Text[2 * i + 1]));
    return mac;
}

std::string Audit_Key_Id(const TMac_Key& Key, const TAudit_Mac_Function& Mac) {
    static constexpr std::string_view name = "Parvel Setup audit key";
    TMac mac{};
    // The empty id of a failed call can never match a parsed seal, whose key id has 16 digits.
    if (Mac(Key, std::span(reinterpret_cast<const uint8_t*>(name.data()), name.size()), mac) != 0) return {};
    return Hex(std::span<const uint8_t>(mac).first(Key_Id_Digits / 2));
}

std::string Seal_Line_Text(const TSeal& Seal) {
    return std::string(Seal_Label) + std::to_string(Seal.Number) + ' ' + std::to_string(Seal.Length) + ' ' +
           Seal.Key_Id + ' ' + Mac_Hex(Seal.Mac);
}

std::optional<TSeal> Read_Seal_Line(std::string_view Line) {
    if (!Line.starts_with(Seal_Label)) return std::nullopt;
    Line.remove_prefix(Seal_Label.size());
    // Each call consumes its word from Line, so these statements must keep the order of the
    // fields. What is left is the MAC, and a trailing blank or extra word spoils its length.
    const std::optional<uint64_t> number = Read_Decimal(Next_Word(Line));
    const std::optional<uint64_t> length = Read_Decimal(Next_Word(Line));
    const std::string_view key_id = Next_Word(Line);
    const std::optional<TMac> mac = Read_Mac_Hex(Line);
    if (!number || *number == 0 || !length || key_id.size() != Key_Id_Digits || !Is_Hex(key_id) || !mac)
        return std::nullopt;
    return TSeal{*number, *length, std::string(key_id), *mac};
}

uint32_t Audit_Block_Mac(const TAudit_Key& Key, const TAudit_Mac_Function& Mac, uint64_t Number,
                         const TMac& Previous, std::string_view Block, TMac& Result) {
    std::vector<uint8_t> input;
    input.reserve(8 + Previous.size() + Block.size());
    // The number goes in as eight bytes, highest first, on every platform: 258 ends in the bytes 1
    // and 2. Number and previous MAC have fixed sizes, so where the block's bytes begin is
    // unambiguous. Changing this layout would make existing seals fail to verify.
    for (int shift = 56; shift >= 0; shift -= 8) input.push_back(static_cast<uint8_t>(Number >> shift));
    input.insert(input.end(), Previous.begin(), Previous.end());
    input.insert(input.end(), Block.begin(), Block.end());
    return Mac(Key.Key, input, Result);
}

std::string Sealed_Append(const TAudit_Key& Key, const TAudit_Mac_Function& Mac, TAudit_Tail& Tail,
                          std::string_view Block, uint32_t& Status) {
    // The seal line stands at a line's start: the block ends with its line end.
    std::string block(Block);
    if (!block.ends_with("\r\n")) block += "\r\n";
    // The length is taken after the line end was added and leaves out the CR LF put in front:
    // "abc" is sealed as 5 bytes.
    TSeal seal{Tail.Number + 1, block.size(), Key.Id, {}};
    Status = Audit_Block_Mac(Key, Mac, seal.Number, Tail.Mac, block, seal.Mac);
    if (Status != 0) return {};
    // Tail moves only once the MAC succeeded, and before anything is written; a caller that must
    // survive a failed write needs its own copy of the old tail.
    Tail = {seal.Number, seal.Mac};
    // The leading CR LF ends whatever unfinished line the file may hold, so the block starts on a
    // line of its own.
    std::string append = "\r\n";
    append += block;
    append += Seal_Line_Text(seal);
    append += "\r\n";
    return append;
}
