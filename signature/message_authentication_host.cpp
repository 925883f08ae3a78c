// The host's keys and MACs: OpenSSL's libcrypto.
#include "signature/message_authentication.h"

#include <openssl/err.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <climits>

namespace {

uint32_t Last_Error() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    return code != 0 ? static_cast<uint32_t>(code) : 1u;
}

} // namespace

uint32_t Random_Bytes(std::span<uint8_t> Bytes) {
    if (Bytes.size() > INT_MAX) return 1u;
    return RAND_bytes(Bytes.data(), static_cast<int>(Bytes.size())) == 1 ? 0 : Last_Error();
}

uint32_t Hmac_Sha256(const TMac_Key& Key, std::span<const uint8_t> Bytes, TMac& Mac) {
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), Key.data(), static_cast<int>(Key.size()), Bytes.data(), Bytes.size(), Mac.data(),
              &length) ||
        length != Mac.size())
        return Last_Error();
    return 0;
}
