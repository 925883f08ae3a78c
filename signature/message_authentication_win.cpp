// Windows' keys and MACs: CNG's random generator and HMAC-SHA-256, bcrypt.dll loaded at run time
// from the system folder (as the signature check loads it), never imported.
#include "signature/message_authentication.h"

#include "signature/bcrypt_functions_win.h"

namespace {

// HMAC-SHA-256's provider, opened once for the run: a journal line costs one MAC, not a provider's
// start.
struct THmac_Provider {
    BCRYPT_ALG_HANDLE Handle = nullptr;
    uint32_t Status = Bcrypt().Status;
    THmac_Provider() {
        if (Status == 0)
            Status = static_cast<uint32_t>(Bcrypt().Open_Algorithm(&Handle, BCRYPT_SHA256_ALGORITHM, nullptr,
                                                                   BCRYPT_ALG_HANDLE_HMAC_FLAG));
        if (Status != 0) Handle = nullptr;
    }
    ~THmac_Provider() {
        if (Handle) Bcrypt().Close_Algorithm(Handle, 0);
    }
};

THmac_Provider& Hmac() {
    static THmac_Provider provider;
    return provider;
}

} // namespace

uint32_t Random_Bytes(std::span<uint8_t> Bytes) {
    TBcrypt_Functions& bcrypt = Bcrypt();
    if (bcrypt.Status != 0) return bcrypt.Status;
    return static_cast<uint32_t>(bcrypt.Gen_Random(nullptr, Bytes.data(), static_cast<ULONG>(Bytes.size()),
                                                   BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

uint32_t Hmac_Sha256(const TMac_Key& Key, std::span<const uint8_t> Bytes, TMac& Mac) {
    TBcrypt_Functions& bcrypt = Bcrypt();
    THmac_Provider& hmac = Hmac();
    if (hmac.Status != 0) return hmac.Status;
    TMac_Key secret = Key;
    BCRYPT_HASH_HANDLE hash = nullptr;
    auto status = static_cast<uint32_t>(bcrypt.Create_Hash(hmac.Handle, &hash, nullptr, 0, secret.data(),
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
