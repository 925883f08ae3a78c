// The rollback guard's memory: per signing key and target directory, the highest sequence
// installed on this computer. Kept under HKLM\SOFTWARE\Parvel\Setup in the 32-bit view, which the
// 32-bit and the 64-bit builds share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// 0 when nothing is known, also when the store cannot be read (it then counts as empty).
uint64_t Installed_Sequence(std::string_view Key_Id, const std::u16string& Directory);

// Raises the stored sequence to Sequence (a lower one stays). The system's code; 0 on success.
uint32_t Store_Installed_Sequence(std::string_view Key_Id, const std::u16string& Directory,
                                  uint64_t Sequence);
