// The operating system's codes that the installation tells apart, and the attribute bits of a
// directory entry, by name. The values are Windows' own (winerror.h, WIN32_FIND_DATAW); the header
// stays free of <windows.h> so that portable logic and tests can name them too.
#pragma once

#include <cstdint>

inline constexpr uint32_t System_File_Not_Found = 2;     // ERROR_FILE_NOT_FOUND
inline constexpr uint32_t System_Path_Not_Found = 3;     // ERROR_PATH_NOT_FOUND
inline constexpr uint32_t System_Access_Denied = 5;      // ERROR_ACCESS_DENIED
inline constexpr uint32_t System_Invalid_Handle = 6;     // ERROR_INVALID_HANDLE
inline constexpr uint32_t System_Invalid_Data = 13;      // ERROR_INVALID_DATA
inline constexpr uint32_t System_Write_Fault = 29;       // ERROR_WRITE_FAULT
inline constexpr uint32_t System_Read_Fault = 30;        // ERROR_READ_FAULT
inline constexpr uint32_t System_File_Exists = 80;       // ERROR_FILE_EXISTS
inline constexpr uint32_t System_Open_Failed = 110;      // ERROR_OPEN_FAILED
inline constexpr uint32_t System_Disk_Full = 112;        // ERROR_DISK_FULL
inline constexpr uint32_t System_Invalid_Name = 123;     // ERROR_INVALID_NAME
inline constexpr uint32_t System_Folder_Not_Empty = 145; // ERROR_DIR_NOT_EMPTY
inline constexpr uint32_t System_Already_Exists = 183;   // ERROR_ALREADY_EXISTS

inline constexpr uint32_t Attribute_Read_Only = 0x01;
inline constexpr uint32_t Attribute_Hidden = 0x02;
inline constexpr uint32_t Attribute_System = 0x04;
// The DOS volume-label bit: the SDK no longer names it, but a directory search may still report it.
inline constexpr uint32_t Attribute_Volume_Label = 0x08;
inline constexpr uint32_t Attribute_Directory = 0x10;
