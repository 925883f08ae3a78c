/*
 * Supplies package bytes from a C file handle or from memory through the same Read call, which
 * advances its own position each time.
 */
#include "package/byte_source.h"

#include <cstring>
#ifndef _WIN32
#include <filesystem>
#endif

TFile_Byte_Source::~TFile_Byte_Source() {
    std::fclose(File);
}

size_t TFile_Byte_Source::Read(std::span<uint8_t> Into) {
    // A short count may mean the end or an error; Failed tells them apart.
    return std::fread(Into.data(), 1, Into.size(), File);
}

bool TFile_Byte_Source::Failed() const {
    return std::ferror(File) != 0;
}

size_t TMemory_Byte_Source::Read(std::span<uint8_t> Into) {
    // Position never passes Bytes.size(), so the subtraction cannot wrap; at the end Count is 0.
    size_t Count = std::min(Into.size(), Bytes.size() - Position);
    if (Count > 0) std::memcpy(Into.data(), Bytes.data() + Position, Count);
    Position += Count;
    return Count;
}

std::unique_ptr<TByte_Source> Open_Package_File(const std::u16string& Path) {
#ifdef _WIN32
    // UTF-16 on both sides; std::filesystem::path would pull the whole locale machinery into the exe.
    const std::wstring Native(Path.begin(), Path.end());
    std::FILE* File = _wfopen(Native.c_str(), L"rb");
#else
    std::FILE* File = std::fopen(std::filesystem::path(Path).c_str(), "rb");
#endif
    // Checked here because the destructor hands File to fclose without a test.
    if (File == nullptr) return nullptr;
    return std::make_unique<TFile_Byte_Source>(File);
}
