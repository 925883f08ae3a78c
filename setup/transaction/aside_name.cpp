#include "setup/transaction/aside_name.h"

std::u16string Aside_Name_Try(const std::u16string& Folder, std::u16string_view Extension, uint32_t Seed,
                              unsigned Attempt) {
    static const char16_t digits[] = u"0123456789abcdef";
    // Spread over the five digits, so that a taken name does not make the next try its neighbour.
    uint32_t number = (Seed + Attempt * 2654435761u) & 0xFFFFFu;
    std::u16string name = Folder + u"~pv";
    for (int shift = 16; shift >= 0; shift -= 4)
        name += digits[(number >> shift) & 15];
    name += Extension;
    return name;
}

bool Is_Transaction_Name(const std::u16string& Name) {
    if (Name.size() != 12 || Name.compare(0, 3, u"~pv") != 0) return false;
    return Name.compare(8, 4, u".old") == 0 || Name.compare(8, 4, u".new") == 0;
}
