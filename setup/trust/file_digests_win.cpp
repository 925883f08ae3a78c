/*
 * Hashes a file block by block, so that its size does not decide the memory used, and tells each
 * outcome, failures too, as text.
 */
#include "setup/trust/file_digests.h"

#include "signature/signature_crypto.h"
#include "tools/texts/number_text.h"
#include "winui/unique_handle.h"
#include "winui/wide_text.h"

#include <windows.h>

#include <vector>

namespace {

constexpr DWORD Block_Size = 256 * 1024;

} // namespace

std::u16string File_Digest_Text(const std::u16string& Path) {
    // Sharing writes lets a file that another program holds open for writing be read; its contents
    // may then change during the reading.
    winui::File_Handle file(CreateFileW(winui::Wide(Path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.Valid()) {
        DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return u"new file";
        return u"not readable, system error " + Decimal_Text(code);
    }
    TSha256 hash;
    std::vector<uint8_t> block(Block_Size);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), block.data(), Block_Size, &read, nullptr))
            return u"not readable, system error " + Decimal_Text(GetLastError());
        // A successful read of no bytes is the file's end; an empty file gets the digest of no
        // bytes.
        if (read == 0) break;
        hash.Add(std::span<const uint8_t>(block.data(), read));
    }
    return Finished_Digest_Text(hash);
}
