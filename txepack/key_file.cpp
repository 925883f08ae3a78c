/*
 * Creates a key file in one pass: exclusive creation, writing, flush, close, then a flush of the
 * folder. A failure after creation removes the new file again.
 */
#include "txepack/key_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Reason(int Code) {
    return std::strerror(Code);
}

bool Write_All(int Descriptor, std::string_view Content) {
    while (!Content.empty()) {
        const ssize_t Written = write(Descriptor, Content.data(), Content.size());
        // A signal before any byte was written only means trying again; a short write goes on with
        // the rest.
        if (Written < 0 && errno == EINTR) continue;
        if (Written <= 0) return false;
        Content.remove_prefix(static_cast<size_t>(Written));
    }
    return true;
}

// Writes, flushes and closes; errno tells the first failure.
bool Finish_File(int Descriptor, std::string_view Content) {
    const bool Written = Write_All(Descriptor, Content) && fsync(Descriptor) == 0;
    const int Saved = errno;
    const bool Closed = close(Descriptor) == 0;
    // close runs even after a failure, to release the descriptor, and may change errno; the first
    // cause is put back.
    if (!Written) errno = Saved;
    return Written && Closed;
}

// A rename or a new name lasts only once the folder itself is on the disk.
void Flush_Folder(const fs::path& File) {
    fs::path Folder = File.parent_path();
    if (Folder.empty()) Folder = ".";
    const int Descriptor = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: the file is already complete, so a folder that cannot be opened does not turn
    // success into failure.
    if (Descriptor < 0) return;
    fsync(Descriptor);
    close(Descriptor);
}

} // namespace

bool Create_Key_File(const fs::path& Path, std::string_view Content, mode_t Mode, std::string& Error) {
    // O_EXCL makes the test for an existing file and the creation one step.
    const int Descriptor = open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Mode);
    if (Descriptor < 0) {
        Error = errno == EEXIST ? Path.string() + " already exists; a key file is never overwritten"
                                : "cannot create " + Path.string() + ": " + Reason(errno);
        return false;
    }
    if (!Finish_File(Descriptor, Content)) {
        Error = "cannot write " + Path.string() + ": " + Reason(errno);
        // Comes after the message, because unlink may change errno.
        unlink(Path.c_str());
        return false;
    }
    Flush_Folder(Path);
    return true;
}
