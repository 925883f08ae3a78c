// Windows' keys and MACs: CNG's random generator and HMAC-SHA-256, bcrypt.dll loaded at run time
// from the system folder (as the signature check loads it), never imported.
#include "signature/message_authentication.h"

#include "winui/system_library.h"

#include <windows.h>

#include <bcrypt.h>

namespace {

constexpr uint32_t Library_Missing = 0xC0000135u;  // STATUS_DLL_NOT_FOUND
constexpr uint32_t Function_Missing = 0xC0000139u; // STATUS_ENTRYPOINT_NOT_FOUND

struct TBcrypt_Mac {
    winui::Library_Handle Library;
    NTSTATUS(WINAPI* Open_Algorithm)(BCRYPT_ALG_HANDLE*, LPCWSTR, LPCWSTR, ULONG) = nullptr;
    NTSTATUS(WINAPI* Close_Algorithm)(BCRYPT_ALG_HANDLE, ULONG) = nullptr;
    NTSTATUS(WINAPI* Create_Hash)
    (BCRYPT_ALG_HANDLE, BCRYPT_HASH_HANDLE*, PUCHAR, ULONG, PUCHAR, ULONG, ULONG) = nullptr;
    NTSTATUS(WINAPI* Hash_Data)(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG) = nullptr;
    NTSTATUS(WINAPI* Finish_Hash)(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG) = nullptr;
    NTSTATUS(WINAPI* Destroy_Hash)(BCRYPT_HASH_HANDLE) = nullptr;
    NTSTATUS(WINAPI* Gen_Random)(BCRYPT_ALG_HANDLE, PUCHAR, ULONG, ULONG) = nullptr;
    uint32_t Status = 0;
    // Opened once for the run: a journal line costs one MAC, not a provider's start.
    BCRYPT_ALG_HANDLE Hmac = nullptr;

    TBcrypt_Mac() : Library(winui::Load_System_Library(L"bcrypt.dll")) {
        if (!Library.Valid()) {
            Status = Library_Missing;
            return;
        }
        HMODULE dll = Library.Get();
        winui::Load_Function(dll, "BCryptOpenAlgorithmProvider", Open_Algorithm);
        winui::Load_Function(dll, "BCryptCloseAlgorithmProvider", Close_Algorithm);
        winui::Load_Function(dll, "BCryptCreateHash", Create_Hash);
        winui::Load_Function(dll, "BCryptHashData", Hash_Data);
        winui::Load_Function(dll, "BCryptFinishHash", Finish_Hash);
        winui::Load_Function(dll, "BCryptDestroyHash", Destroy_Hash);
        winui::Load_Function(dll, "BCryptGenRandom", Gen_Random);
        if (!Open_Algorithm || !Close_Algorithm || !Create_Hash || !Hash_Data || !Finish_Hash ||
            !Destroy_Hash || !Gen_Random) {
            Status = Function_Missing;
            return;
        }
        Status = static_cast<uint32_t>(
            Open_Algorithm(&Hmac, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG));
        if (Status != 0) Hmac = nullptr;
    }
    ~TBcrypt_Mac() {
        if (Hmac) Close_Algorithm(Hmac, 0);
    }
};

TBcrypt_Mac& Bcrypt() {
    static TBcrypt_Mac functions;
    return functions;
}

} // namespace

uint32_t Random_Bytes(std::span<uint8_t> Bytes) {
    TBcrypt_Mac& bcrypt = Bcrypt();
    if (!bcrypt.Gen_Random) return bcrypt.Status ? bcrypt.Status : Function_Missing;
    return static_cast<uint32_t>(bcrypt.Gen_Random(nullptr, Bytes.data(), static_cast<ULONG>(Bytes.size()),
                                                   BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

uint32_t Hmac_Sha256(const TMac_Key& Key, std::span<const uint8_t> Bytes, TMac& Mac) {
    TBcrypt_Mac& bcrypt = Bcrypt();
    if (bcrypt.Status != 0) return bcrypt.Status;
    TMac_Key secret = Key;
    BCRYPT_HASH_HANDLE hash = nullptr;
    auto status = static_cast<uint32_t>(bcrypt.Create_Hash(bcrypt.Hmac, &hash, nullptr, 0, secret.data(),
                                                           static_cast<ULONG>(secret.size()), 0));
    SecureZeroMemory(secret.data(), secret.size());
    if (status != 0) return status;
    status = static_cast<uint32_t>(
        bcrypt.Hash_Data(hash, const_cast<PUCHAR>(Bytes.data()), static_cast<ULONG>(Bytes.size()), 0));
    if (status == 0)
        status =
            static_cast<uint32_t>(bcrypt.Finish_Hash(hash, Mac.data(), static_cast<ULONG>(Mac.size()), 0));
    bcrypt.Destroy_Hash(hash);
    return status;
}
