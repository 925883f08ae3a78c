// Where a package's bytes come from: an opened file or bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

class TByte_Source {
  public:
    virtual ~TByte_Source() = default;
    // Reads up to Into.size() bytes; returns how many were read, 0 at the end or after a failure.
    virtual size_t Read(std::span<uint8_t> Into) = 0;
    // True when reading stopped because of a failure of the device, not at the end.
    virtual bool Failed() const { return false; }
};

// An opened file, closed when the source ends. Open it in binary mode ("rb").
class TFile_Byte_Source final : public TByte_Source {
  public:
    explicit TFile_Byte_Source(std::FILE* File) : File(File) {}
    ~TFile_Byte_Source() override;
    TFile_Byte_Source(const TFile_Byte_Source&) = delete;
    TFile_Byte_Source& operator=(const TFile_Byte_Source&) = delete;

    size_t Read(std::span<uint8_t> Into) override;
    bool Failed() const override;

  private:
    std::FILE* File;
};

class TMemory_Byte_Source final : public TByte_Source {
  public:
    explicit TMemory_Byte_Source(std::span<const uint8_t> Bytes) : Bytes(Bytes) {}
    size_t Read(std::span<uint8_t> Into) override;

  private:
    std::span<const uint8_t> Bytes;
    size_t Position = 0;
};

// Opens a file for reading by its path (a Windows path on Windows); empty when it cannot be opened.
std::unique_ptr<TByte_Source> Open_Package_File(const std::u16string& Path);
