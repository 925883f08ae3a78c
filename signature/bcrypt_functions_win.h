// The functions of Windows' own cryptography (CNG, Windows 7 on) that the signature check and the
// journal's MACs use: bcrypt.dll loaded once for the run from the system folder, never imported
// (it is not a KnownDLL on every Windows), its functions looked up by name.
#pragma once

#include "winui/system_library.h"

#include <windows.h>

#include <bcrypt.h>

#include <cstdint>

constexpr uint32_t Bcrypt_Library_Missing = 0xC0000135u;  // STATUS_DLL_NOT_FOUND
constexpr uint32_t Bcrypt_Function_Missing = 0xC0000139u; // STATUS_ENTRYPOINT_NOT_FOUND

struct TBcrypt_Functions {
    winui::Library_Handle Library;
    NTSTATUS(WINAPI* Open_Algorithm)(BCRYPT_ALG_HANDLE*, LPCWSTR, LPCWSTR, ULONG) = nullptr;
    NTSTATUS(WINAPI* Close_Algorithm)(BCRYPT_ALG_HANDLE, ULONG) = nullptr;
    NTSTATUS(WINAPI* Create_Hash)
    (BCRYPT_ALG_HANDLE, BCRYPT_HASH_HANDLE*, PUCHAR, ULONG, PUCHAR, ULONG, ULONG) = nullptr;
    NTSTATUS(WINAPI* Hash_Data)(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG) = nullptr;
    NTSTATUS(WINAPI* Finish_Hash)(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG) = nullptr;
    NTSTATUS(WINAPI* Destroy_Hash)(BCRYPT_HASH_HANDLE) = nullptr;
    NTSTATUS(WINAPI* Import_Key_Pair)
    (BCRYPT_ALG_HANDLE, BCRYPT_KEY_HANDLE, LPCWSTR, BCRYPT_KEY_HANDLE*, PUCHAR, ULONG, ULONG) = nullptr;
    NTSTATUS(WINAPI* Verify_Signature)
    (BCRYPT_KEY_HANDLE, VOID*, PUCHAR, ULONG, PUCHAR, ULONG, ULONG) = nullptr;
    NTSTATUS(WINAPI* Destroy_Key)(BCRYPT_KEY_HANDLE) = nullptr;
    NTSTATUS(WINAPI* Gen_Random)(BCRYPT_ALG_HANDLE, PUCHAR, ULONG, ULONG) = nullptr;
    // 0 when the library and every function were found, else the status that says which failed.
    uint32_t Status = 0;

    TBcrypt_Functions();
};

// Loaded at the first use, kept for the run.
TBcrypt_Functions& Bcrypt();
