/*
 * Carries out the transaction's file-system calls with Win32. Opened puts each new handle into a
 * slot of m_Open and gives the caller only the slot's number; later calls on that file turn the
 * number back into the handle through the method Handle, until Close frees the slot. Calls that
 * return a code give 0 on success and otherwise a code that is not 0. One object serves the whole
 * process and changes m_Open without a lock, so files are to be opened and closed by one thread at
 * a time.
 */
#include "setup/transaction/file_system.h"

#include "setup/places/protected_folder.h"

#include "tools/files/file_helpers.h"
#include "tools/files/system_codes.h"
#include "winui/wide_text.h"

#include <windows.h>

#include <algorithm>
#include <vector>

// The System_ constants are defined apart from the Windows headers; a value that differs from the
// system's own stops the build here instead of making a comparison of codes fail silently.
static_assert(System_Path_Not_Found == ERROR_PATH_NOT_FOUND && System_Write_Fault == ERROR_WRITE_FAULT &&
              System_File_Exists == ERROR_FILE_EXISTS && System_Already_Exists == ERROR_ALREADY_EXISTS &&
              System_Disk_Full == ERROR_DISK_FULL && System_Open_Failed == ERROR_OPEN_FAILED &&
              System_Invalid_Handle == ERROR_INVALID_HANDLE && System_Read_Fault == ERROR_READ_FAULT &&
              System_Invalid_Name == ERROR_INVALID_NAME && System_Invalid_Data == ERROR_INVALID_DATA &&
              System_Folder_Not_Empty == ERROR_DIR_NOT_EMPTY);

namespace {

using winui::Wide;

// The code of the failure that just happened; a failure without a code gets Fallback.
uint32_t Failure_Code(DWORD Fallback) {
    // Must be read straight after the failed call, before another call replaces it. Fallback is
    // there because a 0 passed on would read as success.
    DWORD code = GetLastError();
    return code != 0 ? code : Fallback;
}

class TWin32_File_System : public TFile_System {
  public:
    uint32_t Open_For_Writing(const std::u16string& Path, TOpen_Mode Mode, TFile_Id& File) override {
        const DWORD disposition = Mode == TOpen_Mode::Create_New      ? CREATE_NEW
                                  : Mode == TOpen_Mode::Create_Always ? CREATE_ALWAYS
                                                                      : OPEN_EXISTING;
        // While this handle is open others may read the file, but not write, rename or delete it.
        return Opened(CreateFileW(Wide(Path), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr),
                      File);
    }
    uint32_t Open_For_Reading(const std::u16string& Path, TFile_Id& File) override {
        // FILE_SHARE_WRITE lets a file be read that still has a writer; without it the open would
        // be refused. Deletion is not shared, so a file held through Open_Removable cannot be
        // opened here.
        return Opened(CreateFileW(Wide(Path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr),
                      File);
    }
    bool Is_Named_File(TFile_Id File, const std::u16string& Path) override {
        return Is_Opened_As_Named(Handle(File), Path);
    }
    uint32_t Open_Removable(const std::u16string& Path, TOpen_Mode Mode, TFile_Id& File) override {
        // DELETE held from the start: every later open must share deletion, so that nobody can
        // keep the file (or its name) beyond this run's end.
        const DWORD disposition = Mode == TOpen_Mode::Create_New      ? CREATE_NEW
                                  : Mode == TOpen_Mode::Create_Always ? CREATE_ALWAYS
                                                                      : OPEN_EXISTING;
        return Opened(CreateFileW(Wide(Path), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr),
                      File);
    }
    uint32_t Rename_Open(TFile_Id File, const std::u16string& To) override {
        const size_t name_bytes = To.size() * sizeof(char16_t);
        // The structure already has room for one character of the name, so the zeroed buffer holds
        // the whole name and a closing zero. FileNameLength counts bytes without that zero: 20 for
        // a name of 10 characters.
        std::vector<uint8_t> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
        auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        info->ReplaceIfExists = FALSE;
        info->RootDirectory = nullptr;
        info->FileNameLength = static_cast<DWORD>(name_bytes);
        std::copy(To.begin(), To.end(), reinterpret_cast<char16_t*>(info->FileName));
        return SetFileInformationByHandle(Handle(File), FileRenameInfo, info, static_cast<DWORD>(buffer.size()))
                   ? 0
                   : Failure_Code(ERROR_ACCESS_DENIED);
    }
    uint32_t Delete_Open(TFile_Id File) override {
        // This only marks the file; the id stays in use and must still be closed.
        FILE_DISPOSITION_INFO info{TRUE};
        return SetFileInformationByHandle(Handle(File), FileDispositionInfo, &info, sizeof info)
                   ? 0
                   : Failure_Code(ERROR_ACCESS_DENIED);
    }
    uint32_t Read(TFile_Id File, uint8_t* Data, size_t Size, size_t& Read) override {
        DWORD got = 0;
        Read = 0;
        // One call gives at most 1 MiB, whatever Size says, so a caller has to go on until Read is
        // 0: a file of 3 MiB takes three full reads and a fourth that finds the end.
        DWORD size = Size > (1u << 20) ? (1u << 20) : static_cast<DWORD>(Size);
        if (!ReadFile(Handle(File), Data, size, &got, nullptr)) return Failure_Code(ERROR_READ_FAULT);
        Read = got;
        return 0;
    }
    uint32_t Write(TFile_Id File, const uint8_t* Data, size_t Length) override {
        while (Length > 0) {
            DWORD chunk = Length > (1u << 20) ? (1u << 20) : static_cast<DWORD>(Length);
            DWORD written = 0;
            // A short write counts as a failure too. Chunks written before it stay in the file, so
            // after a failure the file may hold part of Data.
            if (!WriteFile(Handle(File), Data, chunk, &written, nullptr) || written != chunk)
                return Failure_Code(ERROR_DISK_FULL);
            Data += chunk;
            Length -= chunk;
        }
        return 0;
    }
    uint32_t Flush(TFile_Id File) override {
        return FlushFileBuffers(Handle(File)) ? 0 : Failure_Code(ERROR_WRITE_FAULT);
    }
    uint32_t Truncate(TFile_Id File, uint64_t Length) override {
        LARGE_INTEGER end;
        end.QuadPart = static_cast<LONGLONG>(Length);
        // SetEndOfFile cuts at the current position, so the position has to be moved first; it
        // stays there, which is why the next write goes on at Length.
        if (!SetFilePointerEx(Handle(File), end, nullptr, FILE_BEGIN) || !SetEndOfFile(Handle(File)))
            return Failure_Code(ERROR_WRITE_FAULT);
        return 0;
    }
    uint32_t Close(TFile_Id File) override {
        HANDLE handle = Handle(File);
        if (handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
        // The slot is given up even when CloseHandle fails, so the id is dead after this call
        // either way. Closing it again gives ERROR_INVALID_HANDLE, unless a later open has taken
        // the slot.
        m_Open[File - 1] = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) ? 0 : Failure_Code(ERROR_WRITE_FAULT);
    }
    uint32_t Rename(const std::u16string& From, const std::u16string& To, bool Replace) override {
        // Write-through makes the call return only once the move is done on the disk. As copying
        // is not allowed by the flags, a file cannot be moved to another volume this way.
        const DWORD flags = MOVEFILE_WRITE_THROUGH | (Replace ? MOVEFILE_REPLACE_EXISTING : 0);
        return MoveFileExW(Wide(From), Wide(To), flags) ? 0 : Failure_Code(ERROR_ACCESS_DENIED);
    }
    uint32_t Delete(const std::u16string& Path) override {
        return DeleteFileW(Wide(Path)) ? 0 : Failure_Code(ERROR_ACCESS_DENIED);
    }
    uint32_t Make_Folder(const std::u16string& Path) override {
        return CreateDirectoryW(Wide(Path), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS
                   ? 0
                   : Failure_Code(ERROR_PATH_NOT_FOUND);
    }
    uint32_t Remove_Folder(const std::u16string& Path) override {
        return RemoveDirectoryW(Wide(Path)) ? 0 : Failure_Code(ERROR_DIR_NOT_EMPTY);
    }
    TPath_Kind Kind_Of(const std::u16string& Path) override {
        DWORD attributes = GetFileAttributesW(Wide(Path));
        // None stands for any failure to read the attributes, such as a denied access, and not
        // only for a missing path.
        if (attributes == INVALID_FILE_ATTRIBUTES) return TPath_Kind::None;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return TPath_Kind::Folder;
        return attributes & FILE_ATTRIBUTE_READONLY ? TPath_Kind::Read_Only_File : TPath_Kind::File;
    }
    std::vector<TFolder_Entry> List(const std::u16string& Mask) override { return Find_Entries(Mask); }
    bool Same_Path(const std::u16string& A, const std::u16string& B) override { return ::Same_Path(A, B); }
    uint32_t Free_Space(const std::u16string& Folder, uint64_t& Bytes) override {
        ULARGE_INTEGER available;
        // The first figure is what the running user may still use; under a disk quota it can be
        // less than the volume's free space.
        if (!GetDiskFreeSpaceExW(Wide(Folder), &available, nullptr, nullptr))
            return Failure_Code(ERROR_PATH_NOT_FOUND);
        Bytes = available.QuadPart;
        return 0;
    }

  private:
    // A file's id is its slot's number from 1; a closed slot is taken again.
    uint32_t Opened(HANDLE Handle, TFile_Id& File) {
        File = 0;
        if (Handle == INVALID_HANDLE_VALUE) return Failure_Code(ERROR_OPEN_FAILED);
        size_t slot = 0;
        // The lowest free slot is taken: with ids 1, 2 and 3 given out and 2 closed, the next open
        // returns 2 again. An id kept after its Close may therefore name another file.
        while (slot < m_Open.size() && m_Open[slot] != INVALID_HANDLE_VALUE)
            ++slot;
        if (slot == m_Open.size()) m_Open.push_back(Handle);
        m_Open[slot] = Handle;
        File = static_cast<TFile_Id>(slot + 1);
        return 0;
    }
    HANDLE Handle(TFile_Id File) const {
        // Testing for 0 first keeps File - 1 from wrapping round. Unknown and closed ids both give
        // INVALID_HANDLE_VALUE, so the Win32 call that follows fails with a code.
        return File >= 1 && File <= m_Open.size() ? m_Open[File - 1] : INVALID_HANDLE_VALUE;
    }

    std::vector<HANDLE> m_Open;
};

} // namespace

TFile_System& Platform_File_System() {
    static TWin32_File_System system;
    return system;
}
