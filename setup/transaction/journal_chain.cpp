/*
 * Chains journal lines by MAC: each MAC covers the previous line's raw MAC bytes, then the body.
 * m_Previous moves on only after success, so lines open only in the order they were sealed.
 */
#include "setup/transaction/journal_chain.h"

#include <vector>

namespace {

constexpr size_t Mac_Digits = 64;

std::string Hex(const TMac& Mac) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t byte : Mac) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

} // namespace

bool TJournal_Chain::Next_Mac(std::string_view Body, TMac& Mac) {
    std::vector<uint8_t> input(m_Previous.begin(), m_Previous.end());
    input.insert(input.end(), Body.begin(), Body.end());
    m_Status = m_Mac(m_Key, input, Mac);
    return m_Status == 0;
}

std::string TJournal_Chain::Sealed_Line(std::string_view Body) {
    TMac mac{};
    if (!Next_Mac(Body, mac)) return {};
    m_Previous = mac;
    std::string line(Body);
    line += '\t';
    line += Hex(mac);
    line += "\r\n";
    return line;
}

bool TJournal_Chain::Open_Line(std::string_view Line, std::string_view& Body) {
    // The shortest line is 65 characters, a tab and 64 digits around an empty body. Testing the
    // size first keeps the index from wrapping below zero.
    if (Line.size() < Mac_Digits + 1 || Line[Line.size() - Mac_Digits - 1] != '\t') return false;
    std::string_view body = Line.substr(0, Line.size() - Mac_Digits - 1);
    TMac mac{};
    // Compared as text: the stored digits are lower-case hex, as written.
    if (!Next_Mac(body, mac) || Line.substr(Line.size() - Mac_Digits) != Hex(mac)) return false;
    m_Previous = mac;
    Body = body;
    return true;
}
