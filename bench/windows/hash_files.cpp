// SHA-256 of each file named on the command line, read once in blocks as the installer reads, by
// the same system cryptography (CNG) that the installer uses. Without files it only starts: the
// benchmark takes that as the cost of one Wine start. Exit code 0 when every file was hashed.
#include "signature/signature_crypto.h"

#include <windows.h>

#include <array>
#include <cstdio>
#include <vector>

namespace {

constexpr DWORD Block_Size = 256 * 1024;

bool Hash_File(const wchar_t* Path, std::vector<uint8_t>& Block) {
    HANDLE file = CreateFileW(Path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    TSha256 hash;
    DWORD read = 0;
    bool ok = true;
    while ((ok = ReadFile(file, Block.data(), Block_Size, &read, nullptr) != 0) && read > 0)
        hash.Add(std::span<const uint8_t>(Block.data(), read));
    CloseHandle(file);
    std::array<uint8_t, 32> digest{};
    return ok && hash.Finish(digest);
}

} // namespace

int wmain(int Count, wchar_t** Arguments) {
    std::vector<uint8_t> block(Block_Size);
    for (int k = 1; k < Count; ++k) {
        if (!Hash_File(Arguments[k], block)) {
            std::fwprintf(stderr, L"cannot hash %ls\n", Arguments[k]);
            return 1;
        }
    }
    return 0;
}
