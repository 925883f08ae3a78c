// The output file on Windows: CreateFileW(CREATE_NEW), WriteFile, FlushFileBuffers, then
// MoveFileExW with MOVEFILE_WRITE_THROUGH, which returns only once the rename is on the disk.
// A console control handler deletes the temporary files still listed on Ctrl-C, Ctrl-Break and
// a closed console window, then lets the process end as it would have.
#include "txepack/output_file.h"

#include "tools/texts/utf8_text.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The handler runs on a thread of its own, so an ordinary lock guards the list.
std::mutex Listing;
std::vector<std::wstring> Listed_Names;

BOOL WINAPI Remove_Listed(DWORD Event) noexcept {
    if (Event == CTRL_C_EVENT || Event == CTRL_BREAK_EVENT || Event == CTRL_CLOSE_EVENT) {
        std::lock_guard Lock(Listing);
        // The file is still open for writing; it was opened with FILE_SHARE_DELETE, so the
        // delete takes effect when the ending process closes it.
        for (const std::wstring& Name : Listed_Names)
            if (!Name.empty()) DeleteFileW(Name.c_str());
    }
    // Not handled: the next handler, the system's own, ends the process.
    return FALSE;
}

int List_Name(const fs::path& Path) {
    static std::once_flag Installed;
    std::call_once(Installed, [] { SetConsoleCtrlHandler(Remove_Listed, TRUE); });
    std::lock_guard Lock(Listing);
    for (size_t k = 0; k < Listed_Names.size(); ++k)
        if (Listed_Names[k].empty()) {
            Listed_Names[k] = Path.native();
            return static_cast<int>(k);
        }
    Listed_Names.push_back(Path.native());
    return static_cast<int>(Listed_Names.size() - 1);
}

void Unlist_Name(int& Slot) {
    if (Slot < 0) return;
    std::lock_guard Lock(Listing);
    Listed_Names[static_cast<size_t>(Slot)].clear();
    Slot = -1;
}

HANDLE Handle_Of(std::intptr_t Native) {
    return reinterpret_cast<HANDLE>(Native);
}

std::string Shown(const fs::path& Path) {
    return Utf16_To_Utf8(Path.u16string());
}

std::string System_Text(DWORD Code) {
    return std::system_category().message(static_cast<int>(Code));
}

std::atomic<unsigned> Attempts{0};

} // namespace

bool TOutput_File::Create(std::string& Error) {
    for (int Tries = 0; Tries < 100; ++Tries) {
        Temporary = Temporary_Output_Path(Target_Path, GetCurrentProcessId(), ++Attempts);
        Listed = List_Name(Temporary);
        // CREATE_NEW: fails when the name exists, so no two runs share the file. Others may read
        // it (the check after a build reads it back by name) and delete it (the Ctrl-C handler).
        const HANDLE File = CreateFileW(Temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (File != INVALID_HANDLE_VALUE) {
            Native = reinterpret_cast<std::intptr_t>(File);
            Created = true;
            return true;
        }
        const DWORD Code = GetLastError();
        Unlist_Name(Listed);
        if (Code == ERROR_FILE_EXISTS || Code == ERROR_ALREADY_EXISTS) continue;
        Error = "cannot create " + Shown(Temporary) + ": " + System_Text(Code);
        return false;
    }
    Error = "cannot create a temporary file beside " + Shown(Target_Path) + ": every name tried exists";
    return false;
}

bool TOutput_File::Write(std::string_view Bytes, std::string& Error) {
    while (!Bytes.empty()) {
        const DWORD Chunk = Bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(Bytes.size());
        DWORD Written = 0;
        if (!WriteFile(Handle_Of(Native), Bytes.data(), Chunk, &Written, nullptr) || Written == 0) {
            Error = "cannot write " + Shown(Temporary) + ": " + System_Text(GetLastError());
            return false;
        }
        Bytes.remove_prefix(Written);
    }
    return true;
}

bool TOutput_File::Finish(std::string& Error) {
    if (Native == -1) return true;
    const HANDLE File = Handle_Of(Native);
    Native = -1;
    if (!FlushFileBuffers(File)) {
        const DWORD Code = GetLastError();
        CloseHandle(File);
        Error = "cannot flush " + Shown(Temporary) + " to the disk: " + System_Text(Code);
        return false;
    }
    if (!CloseHandle(File)) {
        Error = "cannot write " + Shown(Temporary) + ": " + System_Text(GetLastError());
        return false;
    }
    return true;
}

bool TOutput_File::Commit(std::string& Error) {
    if (!Finish(Error)) return false;
    if (!MoveFileExW(Temporary.c_str(), Target_Path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        Error = "cannot replace " + Shown(Target_Path) + ": " + System_Text(GetLastError());
        return false;
    }
    Committed = true;
    Unlist_Name(Listed);
    return true;
}

void TOutput_File::Discard() {
    if (Native != -1) CloseHandle(Handle_Of(Native));
    Native = -1;
    if (Created && !Committed) DeleteFileW(Temporary.c_str());
    Unlist_Name(Listed);
}
