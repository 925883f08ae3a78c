// The journal's seal: every line ends with HMAC-SHA-256 under the run's own key (kept where only
// administrators can read it) over the MAC of the line before and its own bytes. A changed,
// removed, moved or borrowed line no longer verifies, so a journal that somebody else wrote (or
// altered) is never acted on. Portable: the MAC itself is given (the system's on each platform).
#pragma once

#include "signature/message_authentication.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

// Hmac_Sha256 (signature/message_authentication.h) or a stand-in: the system's status, 0 on success.
using TMac_Function = std::function<uint32_t(const TMac_Key&, std::span<const uint8_t>, TMac&)>;

class TJournal_Chain {
  public:
    TJournal_Chain(const TMac_Key& Key, TMac_Function Mac) : m_Key(Key), m_Mac(std::move(Mac)) {}

    // Body, a tab, the MAC in 64 hex digits, CR LF; the chain moves on. Empty (and the chain where
    // it was) when the system failed: Status() says how.
    std::string Sealed_Line(std::string_view Body);
    // Line (without its line end) is a body, a tab and the MAC that follows the line before: true,
    // Body set, and the chain moves on. Otherwise false and the chain stays.
    bool Open_Line(std::string_view Line, std::string_view& Body);

    uint32_t Status() const { return m_Status; }

  private:
    bool Next_Mac(std::string_view Body, TMac& Mac);

    TMac_Key m_Key;
    TMac_Function m_Mac;
    TMac m_Previous{}; // zeros before the first line: the key is the run's own
    uint32_t m_Status = 0;
};
