// A file the tool writes so that its name never points at anything but the whole content on the
// disk: written under a temporary name of its own beside the target, flushed to the disk, then
// renamed over the target in one step (on POSIX the folder is flushed after the rename too). A
// power cut leaves the old file or the new one; two runs writing one target never share a
// temporary file, and the last rename wins. The temporary file is removed on every way out that
// does not get as far as the rename: a failure, and Ctrl-C (and SIGTERM, SIGHUP on POSIX).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

class TOutput_File {
  public:
    explicit TOutput_File(std::filesystem::path Target) : Target_Path(std::move(Target)) {}
    // Removes the temporary file unless it was committed.
    ~TOutput_File();
    TOutput_File(const TOutput_File&) = delete;
    TOutput_File& operator=(const TOutput_File&) = delete;

    // Creates the temporary file under a name that no other run can hold at the same time
    // ("TARGET.<process>-<n>.part", made exclusively).
    bool Create(std::string& Error);
    bool Write(std::string_view Bytes, std::string& Error);
    // Flushes the content to the disk and closes the file; it can then be read back by its
    // temporary path.
    bool Finish(std::string& Error);
    // Finishes when that is not done yet, then puts the file in the target's place in one step.
    bool Commit(std::string& Error);

    const std::filesystem::path& Target() const { return Target_Path; }
    const std::filesystem::path& Temporary_Path() const { return Temporary; }

  private:
    void Discard();

    const std::filesystem::path Target_Path;
    std::filesystem::path Temporary;
    // The open file: a descriptor on POSIX, a HANDLE on Windows; -1 when none is open.
    std::intptr_t Native = -1;
    // The slot of the temporary name among those removed on Ctrl-C; -1 when not listed.
    int Listed = -1;
    bool Created = false;
    bool Committed = false;
};

// Path holding exactly Bytes, written through a TOutput_File.
bool Write_File_Durably(const std::filesystem::path& Path, std::string_view Bytes, std::string& Error);

// The temporary name of a target for one attempt of one process.
std::filesystem::path Temporary_Output_Path(const std::filesystem::path& Target, unsigned long Process,
                                            unsigned Attempt);
