// The host's keys and MACs: OpenSSL's libcrypto.
#include "signature/message_authentication.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

namespace {

// Takes the oldest queued error and drops the rest, so that a later failure does not report them.
// An empty queue gives 1, because 0 would mean success.
uint32_t Last_Error() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    return code != 0 ? static_cast<uint32_t>(code) : 1u;
}

// Fetched once: OpenSSL 3 looks an algorithm up anew on every one-shot call, which costs more
// than a journal line's MAC itself.
EVP_MAC* Hmac_Algorithm() {
    // A failed fetch stays null for the run, which is why Hmac_Sha256 tests the result before
    // using it.
    static const std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> algorithm(
        EVP_MAC_fetch(nullptr, "HMAC", nullptr), EVP_MAC_free);
    return algorithm.get();
}

} // namespace

uint32_t Random_Bytes(std::span<uint8_t> Bytes) {
    // RAND_bytes takes its length as an int, so a larger span cannot be passed in one call.
    if (Bytes.size() > INT_MAX) return 1u;
    return RAND_bytes(Bytes.data(), static_cast<int>(Bytes.size())) == 1 ? 0 : Last_Error();
}

// Mac may be used only when 0 is returned; after a failure its content means nothing.
uint32_t Hmac_Sha256(const TMac_Key& Key, std::span<const uint8_t> Bytes, TMac& Mac) {
    if (!Hmac_Algorithm()) return Last_Error();
    std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> context(EVP_MAC_CTX_new(Hmac_Algorithm()),
                                                                      EVP_MAC_CTX_free);
    // A writable array, because the OSSL_PARAM constructor takes a plain char pointer; length 0
    // makes it measure the string itself.
    char digest[] = "SHA256";
    const OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
    size_t length = 0;
    // The steps must run in this order, and the first failure skips the rest. A MAC of any length
    // but 32 bytes also counts as a failure.
    if (!context || EVP_MAC_init(context.get(), Key.data(), Key.size(), parameters) != 1 ||
        EVP_MAC_update(context.get(), Bytes.data(), Bytes.size()) != 1 ||
        EVP_MAC_final(context.get(), Mac.data(), &length, Mac.size()) != 1 || length != Mac.size())
        return Last_Error();
    return 0;
}
