// The output file on POSIX: open(O_EXCL), write, fsync, rename, fsync of the folder; a signal
// handler removes the temporary files still listed, then ends the process as the signal would.
#include "txepack/output_file.h"

#include "tools/texts/utf8_text.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The temporary names a signal handler removes. The handler may run at any moment on any thread,
// so it reads only fixed storage: a slot's path is written before the slot is marked in use.
struct TListed_Name {
    std::atomic<bool> In_Use{false};
    char Path[4096];
};
constexpr int Listed_Count = 16;
TListed_Name Listed_Names[Listed_Count];
std::mutex Listing;

extern "C" void Remove_Listed_And_Raise(int Signal) {
    const int Saved = errno;
    for (TListed_Name& Name : Listed_Names)
        if (Name.In_Use.load(std::memory_order_acquire)) unlink(Name.Path);
    errno = Saved;
    // SA_RESETHAND has put the default action back; the signal is blocked until we return, and
    // then ends the process with the status its sender expects.
    raise(Signal);
}

void Install_Handlers() {
    for (int Signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction Old {};
        if (sigaction(Signal, nullptr, &Old) != 0) continue;
        // A run started to ignore a signal (a background job of a script) keeps ignoring it.
        if (Old.sa_handler == SIG_IGN) continue;
        struct sigaction New {};
        New.sa_handler = Remove_Listed_And_Raise;
        New.sa_flags = SA_RESETHAND;
        sigemptyset(&New.sa_mask);
        sigaction(Signal, &New, nullptr);
    }
}

// A slot for Path, or -1 when none is free or the path is too long (the file is then only
// removed on the ways out that run the destructor).
int List_Name(const fs::path& Path) {
    static std::once_flag Installed;
    std::call_once(Installed, Install_Handlers);
    const std::string& Text = Path.native();
    std::lock_guard Lock(Listing);
    for (int k = 0; k < Listed_Count; ++k) {
        TListed_Name& Name = Listed_Names[k];
        if (Name.In_Use.load(std::memory_order_relaxed)) continue;
        if (Text.size() >= sizeof Name.Path) return -1;
        std::memcpy(Name.Path, Text.c_str(), Text.size() + 1);
        Name.In_Use.store(true, std::memory_order_release);
        return k;
    }
    return -1;
}

void Unlist_Name(int& Slot) {
    if (Slot < 0) return;
    std::lock_guard Lock(Listing);
    Listed_Names[Slot].In_Use.store(false, std::memory_order_release);
    Slot = -1;
}

std::string Shown(const fs::path& Path) {
    return Utf16_To_Utf8(Path.u16string());
}

std::string System_Text(int Code) {
    return std::system_category().message(Code);
}

std::atomic<unsigned> Attempts{0};

} // namespace

bool TOutput_File::Create(std::string& Error) {
    for (int Tries = 0; Tries < 100; ++Tries) {
        Temporary = Temporary_Output_Path(Target_Path, static_cast<unsigned long>(getpid()), ++Attempts);
        // Listed before it exists, so that no signal after the open can leave it behind.
        Listed = List_Name(Temporary);
        const int Descriptor = open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (Descriptor >= 0) {
            Native = Descriptor;
            Created = true;
            return true;
        }
        const int Code = errno;
        Unlist_Name(Listed);
        // A name another run holds (another computer writing into a shared folder, a leftover):
        // the next number.
        if (Code == EEXIST) continue;
        Error = "cannot create " + Shown(Temporary) + ": " + System_Text(Code);
        return false;
    }
    Error = "cannot create a temporary file beside " + Shown(Target_Path) + ": every name tried exists";
    return false;
}

bool TOutput_File::Write(std::string_view Bytes, std::string& Error) {
    while (!Bytes.empty()) {
        const ssize_t Written = write(static_cast<int>(Native), Bytes.data(), Bytes.size());
        if (Written < 0 && errno == EINTR) continue;
        if (Written <= 0) {
            Error = "cannot write " + Shown(Temporary) + ": " + System_Text(Written < 0 ? errno : ENOSPC);
            return false;
        }
        Bytes.remove_prefix(static_cast<size_t>(Written));
    }
    return true;
}

bool TOutput_File::Finish(std::string& Error) {
    if (Native < 0) return true;
    const int Descriptor = static_cast<int>(Native);
    Native = -1;
    // The blocks on the disk before the name points at them: a rename alone may reach the disk
    // first, and a power cut then leaves the name on an empty or partial file.
    if (fsync(Descriptor) != 0) {
        const int Code = errno;
        close(Descriptor);
        Error = "cannot flush " + Shown(Temporary) + " to the disk: " + System_Text(Code);
        return false;
    }
    if (close(Descriptor) != 0) {
        Error = "cannot write " + Shown(Temporary) + ": " + System_Text(errno);
        return false;
    }
    return true;
}

bool TOutput_File::Commit(std::string& Error) {
    if (!Finish(Error)) return false;
    if (rename(Temporary.c_str(), Target_Path.c_str()) != 0) {
        Error = "cannot replace " + Shown(Target_Path) + ": " + System_Text(errno);
        return false;
    }
    Committed = true;
    Unlist_Name(Listed);
    // The new name is in the folder's blocks only once the folder is flushed. Some file systems
    // cannot flush a folder (EINVAL); there the rename is as durable as they make it.
    const fs::path Folder = Target_Path.has_parent_path() ? Target_Path.parent_path() : fs::path(".");
    const int Descriptor = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Descriptor < 0) {
        Error = Shown(Target_Path) +
                " is written, but its folder cannot be opened to flush it: " + System_Text(errno);
        return false;
    }
    const bool Flushed = fsync(Descriptor) == 0 || errno == EINVAL;
    const int Code = errno;
    close(Descriptor);
    if (!Flushed) {
        Error = Shown(Target_Path) +
                " is written, but its folder cannot be flushed to the disk: " + System_Text(Code);
        return false;
    }
    return true;
}

void TOutput_File::Discard() {
    if (Native >= 0) close(static_cast<int>(Native));
    Native = -1;
    if (Created && !Committed) unlink(Temporary.c_str());
    Unlist_Name(Listed);
}
