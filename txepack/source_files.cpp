/*
 * Supplies the contents of a package's blocks from files, where block k is the k-th path. Measure
 * must succeed before Size or Total_Size is used, because it fills the sizes in the order of the
 * paths; Load asks for the size afresh and reads one file into the caller's storage.
 */
#include "txepack/source_files.h"

#include "tools/texts/utf8_text.h"

#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

bool TSource_Files::Measure(std::string& Error) {
    Sizes.clear();
    for (const fs::path& Source : Paths) {
        std::error_code Code;
        const uintmax_t Size = fs::file_size(Source, Code);
        if (Code) {
            Error = "cannot read " + Utf16_To_Utf8(Source.u16string()) + ": " + Code.message();
            return false;
        }
        Sizes.push_back(Size);
    }
    return true;
}

uint64_t TSource_Files::Total_Size() const {
    uint64_t Total = 0;
    for (uint64_t Size : Sizes)
        Total += Size;
    return Total;
}

bool TSource_Files::Load(size_t Block, std::vector<uint8_t>& Storage, std::span<const uint8_t>& Content,
                         std::u16string& Error) const {
    const fs::path& Source = Paths[Block];
    std::ifstream File(Source, std::ios::binary);
    std::error_code Code;
    const uintmax_t Size = fs::file_size(Source, Code);
    if (!File || Code) {
        Error = u"cannot read " + Source.u16string();
        return false;
    }
    // One more byte than the file holds is asked for, so that a file that grew is noticed.
    Storage.resize(static_cast<size_t>(Size) + 1);
    File.read(reinterpret_cast<char*>(Storage.data()), static_cast<std::streamsize>(Storage.size()));
    // For a file of 10 bytes, 11 are asked for: a count of 10 is right, 11 means it grew, 9 that
    // it shrank.
    if (File.bad() || static_cast<uintmax_t>(File.gcount()) != Size) {
        Error = u"cannot read " + Source.u16string() + u" (it changed while it was read)";
        return false;
    }
    // The spare byte goes before Content is set, as Content is a view into Storage and lives only
    // as long as it.
    Storage.pop_back();
    Content = Storage;
    return true;
}
