// Files that must either be there whole or not at all (host only): key files made once and never
// overwritten, and a file staged beside its target that replaces it in one step.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

// Creates Path with Content, failing when anything is there already; flushed to the disk. Nothing
// is left behind on failure.
bool Create_Exclusive(const std::filesystem::path& Path, std::string_view Content, mode_t Mode,
                      std::string& Error);

// A new file under a unique name beside Target, written and flushed; it replaces Target in one
// rename, or it is removed when the object ends without that.
class TStaged_File {
  public:
    explicit TStaged_File(std::filesystem::path Target) : Target(std::move(Target)) {}
    ~TStaged_File();
    TStaged_File(const TStaged_File&) = delete;
    TStaged_File& operator=(const TStaged_File&) = delete;

    bool Write(std::string_view Content, std::string& Error);
    const std::filesystem::path& Path() const { return Staged; }
    // Renames the staged file onto Target and flushes the folder's entry.
    bool Replace_Target(std::string& Error);

  private:
    const std::filesystem::path Target;
    std::filesystem::path Staged;
    bool Replaced = false;
};
