// The file-system calls of the installation's transaction, its journal and the recovery, as one
// small interface: the Win32 one for the installer, an in-memory one for tests that end the
// "process" at any call. Codes are the system's (Windows' values, 0 on success).
#pragma once

#include "tools/files/file_helpers.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// An entry as a directory search reports it (attributes: system_codes.h).
using TFolder_Entry = TFound_Entry;

enum class TPath_Kind { None, File, Read_Only_File, Folder };

// An open file; 0 is none.
using TFile_Id = uint32_t;

enum class TOpen_Mode {
    Create_New,    // fails when the file exists
    Create_Always, // an existing file is emptied
    Existing       // the file must exist; the position is at its start
};

class TFile_System {
  public:
    virtual ~TFile_System() = default;

    virtual uint32_t Open_For_Writing(const std::u16string& Path, TOpen_Mode Mode, TFile_Id& File) = 0;
    virtual uint32_t Open_For_Reading(const std::u16string& Path, TFile_Id& File) = 0;
    // Reads up to Size bytes; Read is 0 at the end.
    virtual uint32_t Read(TFile_Id File, uint8_t* Data, size_t Size, size_t& Read) = 0;
    virtual uint32_t Write(TFile_Id File, const uint8_t* Data, size_t Length) = 0;
    // To the disk: only then does a written byte outlast a power cut.
    virtual uint32_t Flush(TFile_Id File) = 0;
    // Cuts the file at Length; the next write goes there.
    virtual uint32_t Truncate(TFile_Id File, uint64_t Length) = 0;
    virtual uint32_t Close(TFile_Id File) = 0;
    // Replace: an existing To is replaced (a file only).
    virtual uint32_t Rename(const std::u16string& From, const std::u16string& To, bool Replace) = 0;
    virtual uint32_t Delete(const std::u16string& Path) = 0;
    // One level; a folder that exists already is no failure.
    virtual uint32_t Make_Folder(const std::u16string& Path) = 0;
    // Only an empty folder.
    virtual uint32_t Remove_Folder(const std::u16string& Path) = 0;
    virtual TPath_Kind Kind_Of(const std::u16string& Path) = 0;
    // The entries a directory search for Mask ("*" and "?" in its last part) finds.
    virtual std::vector<TFolder_Entry> List(const std::u16string& Mask) = 0;
    // Letters compared without case, as the file system compares names.
    virtual bool Same_Path(const std::u16string& A, const std::u16string& B) = 0;
    virtual uint32_t Free_Space(const std::u16string& Folder, uint64_t& Bytes) = 0;
    // File is Path itself: reached through no link or junction, and no second name (hard link)
    // shares its contents. What only the journal relies on: a file in memory always is.
    virtual bool Is_Named_File(TFile_Id, const std::u16string&) { return true; }

    // The journal's own handle: opened for writing with the right to rename and delete the file,
    // others allowed to read it only, and only when they allow its deletion too (a reader that
    // does not is refused while the handle is open).
    virtual uint32_t Open_Removable(const std::u16string& Path, TOpen_Mode Mode, TFile_Id& File) = 0;
    // Through that handle, whoever else holds the file: renamed (never over an existing To), and
    // deleted once the last handle closes.
    virtual uint32_t Rename_Open(TFile_Id File, const std::u16string& To) = 0;
    virtual uint32_t Delete_Open(TFile_Id File) = 0;
};

// Win32, in the installer only: the host has none of its own (its tests give one in memory).
TFile_System& Platform_File_System();

// An open file of System that is closed when it goes.
class TOpen_File {
  public:
    explicit TOpen_File(TFile_System& System) : m_System(System) {}
    ~TOpen_File() { Close(); }
    TOpen_File(const TOpen_File&) = delete;
    TOpen_File& operator=(const TOpen_File&) = delete;
    TFile_Id Id() const { return m_Id; }
    TFile_Id& Receiver() {
        Close();
        return m_Id;
    }
    bool Valid() const { return m_Id != 0; }
    // The system's code of the close.
    uint32_t Close();
    // Forgets the file without closing it (the file system is gone, as at a process's end).
    void Forget() { m_Id = 0; }

  private:
    TFile_System& m_System;
    TFile_Id m_Id = 0;
};

// True when a directory search for Mask finds any entry.
bool Any_Entry(TFile_System& Files, const std::u16string& Mask);
// Makes every missing level of the folder Path (a trailing "\" or not); the system's code.
uint32_t Make_Folder_Path(TFile_System& Files, const std::u16string& Path);
// True when Name matches Mask ("*" any run, "?" one character), letters without case.
bool Matches_Mask(std::u16string_view Name, std::u16string_view Mask);
