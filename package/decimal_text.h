// A whole number as decimal digits, for the package's messages.
#pragma once

#include <cstdint>
#include <string>

inline std::u16string Decimal_Text(int64_t Value) {
    std::u16string Text;
    for (char Ch : std::to_string(Value))
        Text.push_back(static_cast<char16_t>(Ch));
    return Text;
}
