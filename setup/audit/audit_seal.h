// The audit trail's seal. An elevated run appends each of its blocks whole, begun with CR LF and
// ended by a seal line "Seal: N LENGTH KEYID MAC": N counts the sealed blocks (from 1), LENGTH is
// the block's byte count, KEYID names the computer's audit key, and MAC is HMAC-SHA-256 under that
// key over N, the MAC of sealed block N-1 (zeros before the first) and the block's bytes. Sealed
// blocks chain only among themselves, from the tail that the registry keeps, so text that anybody
// appends between two runs breaks nothing. Portable: the MAC itself is given (the system's).
#pragma once

#include "signature/message_authentication.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Hmac_Sha256 or a stand-in: the system's status, 0 on success.
using TAudit_Mac_Function = std::function<uint32_t(const TMac_Key&, std::span<const uint8_t>, TMac&)>;

// The last sealed block: its N and MAC (0 and zeros before the first).
struct TAudit_Tail {
    uint64_t Number = 0;
    TMac Mac{};
    bool operator==(const TAudit_Tail&) const = default;
};

struct TAudit_Key {
    TMac_Key Key{};
    std::string Id; // 16 hex digits, named in every seal
};

// The key's name in the seals: the first 8 bytes of its MAC over a fixed text, in hex (it tells
// keys apart and says nothing about the key). Empty when the system failed.
std::string Audit_Key_Id(const TMac_Key& Key, const TAudit_Mac_Function& Mac);

struct TSeal {
    uint64_t Number = 0;
    uint64_t Length = 0;
    std::string Key_Id;
    TMac Mac{};
};

// The seal line without its line end, and back: a line that is not exactly one (no blanks more,
// decimal without leading zeros, lower-case hex) is none.
std::string Seal_Line_Text(const TSeal& Seal);
std::optional<TSeal> Read_Seal_Line(std::string_view Line);

// Block N's MAC after Previous. The system's status, 0 on success.
uint32_t Audit_Block_Mac(const TAudit_Key& Key, const TAudit_Mac_Function& Mac, uint64_t Number,
                         const TMac& Previous, std::string_view Block, TMac& Result);

// What one append writes for Block after Tail: CR LF, the block (a line end added where it has
// none), its seal line (CR LF). Tail moves on; empty (and Tail where it was) when the system
// failed: Status says how.
std::string Sealed_Append(const TAudit_Key& Key, const TAudit_Mac_Function& Mac, TAudit_Tail& Tail,
                          std::string_view Block, uint32_t& Status);

// A decimal of at most 19 digits without leading zeros; anything else is none.
std::optional<uint64_t> Read_Decimal(std::string_view Text);

// The MAC as 64 lower-case hex digits, and back.
std::string Mac_Hex(const TMac& Mac);
std::optional<TMac> Read_Mac_Hex(std::string_view Text);
