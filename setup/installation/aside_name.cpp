#include "setup/installation/aside_name.h"

std::u16string Choose_Aside_Name(const std::u16string& Folder, std::u16string_view Extension, uint32_t Seed,
                                 const std::function<bool(const std::u16string&)>& Exists) {
    static const char16_t digits[] = u"0123456789abcdef";
    for (unsigned attempt = 0; attempt < Max_Aside_Tries; ++attempt) {
        // Spread over the five digits, so that a taken name does not make the next try its neighbour.
        uint32_t number = (Seed + attempt * 2654435761u) & 0xFFFFFu;
        std::u16string name = Folder + u"~pv";
        for (int shift = 16; shift >= 0; shift -= 4)
            name += digits[(number >> shift) & 15];
        name += Extension;
        if (!Exists(name)) return name;
    }
    return {};
}

bool Is_Transaction_Name(const std::u16string& Name) {
    if (Name.size() != 12 || Name.compare(0, 3, u"~pv") != 0) return false;
    return Name.compare(8, 4, u".old") == 0 || Name.compare(8, 4, u".new") == 0;
}
