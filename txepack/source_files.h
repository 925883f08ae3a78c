// The files named by a manifest as the contents of a package's blocks: sizes at once, each file
// read only when its block is compressed (or compared), so that a build holds only the files
// being compressed.
#pragma once

#include "package/package_writer.h"

#include <filesystem>
#include <string>
#include <vector>

class TSource_Files final : public TBlock_Contents {
  public:
    explicit TSource_Files(std::vector<std::filesystem::path> Paths) : Paths(std::move(Paths)) {}
    // Takes each file's size; false with a message naming the file.
    bool Measure(std::string& Error);
    uint64_t Total_Size() const;

    size_t Count() const override { return Paths.size(); }
    uint64_t Size(size_t Block) const override { return Sizes[Block]; }
    bool Load(size_t Block, std::vector<uint8_t>& Storage, std::span<const uint8_t>& Content,
              std::u16string& Error) const override;
    const std::filesystem::path& Path(size_t Block) const { return Paths[Block]; }

  private:
    std::vector<std::filesystem::path> Paths;
    std::vector<uint64_t> Sizes;
};
