// The names under which a run keeps a file's old contents aside and writes its new contents
// first: "~pv", five hex digits and ".old" or ".new", beside the file, never matching RQ*.Exe or a
// safety-copy mask.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How many numbers are tried before a folder counts as full.
inline constexpr unsigned Max_Aside_Tries = 64;

// The name of try Attempt (from 0) from Seed on: "~pv", five hex digits, Extension.
std::u16string Aside_Name_Try(const std::u16string& Folder, std::u16string_view Extension, uint32_t Seed,
                              unsigned Attempt);

// A name in Folder (ending with "\") that Is_Taken (called with the whole path) says is free, the
// numbers tried from Seed on; empty when Max_Aside_Tries were all taken (the run then fails like
// any other failed change).
template <typename TIs_Taken>
std::u16string Choose_Aside_Name(const std::u16string& Folder, std::u16string_view Extension, uint32_t Seed,
                                 TIs_Taken&& Is_Taken) {
    for (unsigned attempt = 0; attempt < Max_Aside_Tries; ++attempt) {
        std::u16string name = Aside_Name_Try(Folder, Extension, Seed, attempt);
        if (!Is_Taken(name)) return name;
    }
    return {};
}

// True for a name that Choose_Aside_Name gives (without its folder).
bool Is_Transaction_Name(const std::u16string& Name);
