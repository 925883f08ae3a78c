// Files and folders known by what they are, not by how a path spells them. An elevated run writes
// its record, the audit trail and its journal only into the file their path names: never through
// a link planted in its place (a symbolic link, or a hard link that is a second name of another
// file), which would make it write wherever the planter chose.
//
// Final paths come from GetFinalPathNameByHandleW on an open handle: ".\", "..\", trailing dots
// and blanks, another case, 8.3 names, junctions, symbolic links and subst letters are resolved
// (Wine names the deepest drive letter that maps onto the place). They are shown without the
// "\\?\" prefix: C:\Dir, \\server\share\Dir.
#pragma once

#include "winui/unique_handle.h"

#include <cstdint>
#include <string>

// The final path of an open file or folder; empty when the system cannot tell.
std::u16string Final_Path(HANDLE Handle);

// The final path of the folder that Path names; empty, and Error the system's code, when it cannot
// be opened.
std::u16string Folder_Final_Path(const std::u16string& Path, uint32_t& Error);

// The final path that the file Path (a full path) must have: its folder's final path plus its
// name. Empty, and Error the system's code, when the folder cannot be opened.
std::u16string Expected_Final_Path(const std::u16string& Path, uint32_t& Error);

// Why the open File is not the file whose final path is Expected: "it leads to X (a link)", "its
// file has N names (a hard link)"; empty when it is. Error is the system's code when the system
// cannot tell (then the refusal is empty too and the file is not to be taken).
std::u16string Exact_File_Refusal(HANDLE File, const std::u16string& Expected, uint32_t& Error);

enum class TExact_Open {
    Create_Or_Open, // CREATE_NEW, else OPEN_EXISTING: never OPEN_ALWAYS, which makes the target
                    // of a dangling link before anything can be checked
    Create_Only,    // CREATE_NEW
    Open_Only       // OPEN_EXISTING
};

struct TExact_File {
    winui::File_Handle File; // valid when the file is open and it is what its path names
    uint32_t Error = 0;      // the system's code when it could not be opened
    std::u16string Refusal;  // why an opened file was not taken: "it leads to X (a link)", ...
    bool Created = false;    // made by this call
};

// Opens the file Path (a full path: D:\..., \\server\share\...) and keeps the handle only when
// its final path is the final path of its folder plus its name, and the file has one name
// (nNumberOfLinks 1). Access and Share as for CreateFileW (FILE_READ_ATTRIBUTES is added for the
// check); Flags are CreateFileW's attributes and flags. The folder must exist. On a refusal a
// file made by this call stays, empty.
TExact_File Open_Exact_File(const std::u16string& Path, uint32_t Access, uint32_t Share,
                            TExact_Open How = TExact_Open::Create_Or_Open,
                            uint32_t Flags = FILE_ATTRIBUTE_NORMAL);

// The same with the final path given: the file is kept only when its final path is Expected.
// Security: the rights of a file made by this call (a SECURITY_DESCRIPTOR; nullptr: inherited).
TExact_File Open_Checked_File(const std::u16string& Path, const std::u16string& Expected, uint32_t Access,
                              uint32_t Share, TExact_Open How, uint32_t Flags = FILE_ATTRIBUTE_NORMAL,
                              void* Security = nullptr);

// The SID string of the owner of the open Handle (opened with READ_CONTROL); empty when it
// cannot be read.
std::string Owner_Sid_Of(HANDLE Handle);

// The identity of the open file or folder Handle (its volume's serial and its id: FILE_ID_INFO
// where the system has it, else the file index); empty when the system cannot tell. With the
// file's Size, also empty when that cannot be read.
std::string File_Identity(HANDLE File);
std::string File_Identity(HANDLE File, uint64_t& Size);
