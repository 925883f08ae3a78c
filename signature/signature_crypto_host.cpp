// The host's cryptography: OpenSSL's libcrypto (EVP).
#include "signature/signature_crypto.h"

#include "signature/openssl_owners.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <vector>

namespace {

// Takes the oldest error in OpenSSL's queue for this thread and empties the rest, so that
// leftovers are not reported by a later failure. Gives 0 when the queue is empty.
uint32_t Last_Error() {
    const unsigned long Code = ERR_get_error();
    ERR_clear_error();
    return static_cast<uint32_t>(Code);
}

// The uncompressed point 04||X||Y as a P-256 public key.
TPkey Public_Key_Of(const std::array<uint8_t, 64>& Point) {
    std::array<uint8_t, 65> Encoded;
    Encoded[0] = 0x04;
    std::copy(Point.begin(), Point.end(), Encoded.begin() + 1);
    TParam_Builder Builder(OSSL_PARAM_BLD_new());
    if (!Builder ||
        !OSSL_PARAM_BLD_push_utf8_string(Builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) ||
        !OSSL_PARAM_BLD_push_octet_string(Builder.get(), OSSL_PKEY_PARAM_PUB_KEY, Encoded.data(),
                                          Encoded.size()))
        return nullptr;
    // The builder refers to Encoded until this call, so the array must live at least to here.
    TParams Params(OSSL_PARAM_BLD_to_param(Builder.get()));
    TPkey_Context Context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    // Stays null unless EVP_PKEY_fromdata succeeds; the caller's TPkey then takes ownership.
    EVP_PKEY* Key = nullptr;
    if (!Params || !Context || EVP_PKEY_fromdata_init(Context.get()) != 1 ||
        EVP_PKEY_fromdata(Context.get(), &Key, EVP_PKEY_PUBLIC_KEY, Params.get()) != 1)
        return nullptr;
    return TPkey(Key);
}

// r||s as the DER structure that OpenSSL verifies.
bool Der_Signature(const std::array<uint8_t, 64>& Signature, std::vector<uint8_t>& Der) {
    TEcdsa_Sig Sig(ECDSA_SIG_new());
    BIGNUM* R = BN_bin2bn(Signature.data(), 32, nullptr);
    BIGNUM* S = BN_bin2bn(Signature.data() + 32, 32, nullptr);
    // ECDSA_SIG_set0 takes over R and S when it succeeds, and Sig then frees them. Before that
    // they belong to this function, so the failure path frees both; BN_free accepts null.
    if (!Sig || !R || !S || ECDSA_SIG_set0(Sig.get(), R, S) != 1) {
        BN_free(R);
        BN_free(S);
        return false;
    }
    // The first call only measures. DER drops leading zero bytes and adds one before a set top
    // bit, so the length varies: two full 32-byte numbers take 70 bytes, or 72 when both have the
    // top bit set.
    const int Length = i2d_ECDSA_SIG(Sig.get(), nullptr);
    if (Length <= 0) return false;
    Der.resize(static_cast<size_t>(Length));
    // i2d_ECDSA_SIG moves the pointer it is given past what it wrote, hence a copy of Der.data().
    unsigned char* Out = Der.data();
    return i2d_ECDSA_SIG(Sig.get(), &Out) == Length;
}

} // namespace

// Failed is kept beside Status because a failure can leave no error code, and a Status of 0 alone
// would then look like success.
struct TSha256::TState {
    TMd_Context Context{EVP_MD_CTX_new()};
    uint32_t Status = 0;
    bool Failed = false;
};

TSha256::TSha256() : State(std::make_unique<TState>()) {
    if (!State->Context || EVP_DigestInit_ex(State->Context.get(), EVP_sha256(), nullptr) != 1) {
        State->Failed = true;
        State->Status = Last_Error();
    }
}

TSha256::~TSha256() = default;

void TSha256::Add(std::span<const uint8_t> Bytes) {
    // After a failure further pieces are ignored, so Status keeps the first cause.
    if (State->Failed || Bytes.empty()) return;
    if (EVP_DigestUpdate(State->Context.get(), Bytes.data(), Bytes.size()) != 1) {
        State->Failed = true;
        State->Status = Last_Error();
    }
}

bool TSha256::Finish(std::array<uint8_t, 32>& Digest) {
    if (State->Failed) return false;
    unsigned int Length = 0;
    if (EVP_DigestFinal_ex(State->Context.get(), Digest.data(), &Length) != 1 || Length != Digest.size()) {
        State->Failed = true;
        State->Status = Last_Error();
        return false;
    }
    return true;
}

uint32_t TSha256::Status() const {
    return State->Status;
}

bool Sha256_Of(std::span<const uint8_t> Bytes, std::array<uint8_t, 32>& Digest) {
    TSha256 Hash;
    Hash.Add(Bytes);
    return Hash.Finish(Digest);
}

TVerification Verify_P256_Sha256(const std::array<uint8_t, 64>& Point, std::string_view Signed_Bytes,
                                 const std::array<uint8_t, 64>& Signature) {
    // Result starts as Failed, so the early return below needs to set only the status.
    TVerification Verification;
    const TPkey Key = Public_Key_Of(Point);
    std::vector<uint8_t> Der;
    TMd_Context Context(EVP_MD_CTX_new());
    if (!Key || !Der_Signature(Signature, Der) || !Context ||
        EVP_DigestVerifyInit(Context.get(), nullptr, EVP_sha256(), nullptr, Key.get()) != 1) {
        Verification.Status = Last_Error();
        return Verification;
    }
    const int Outcome =
        EVP_DigestVerify(Context.get(), Der.data(), Der.size(),
                         reinterpret_cast<const unsigned char*>(Signed_Bytes.data()), Signed_Bytes.size());
    // 1 is a match and 0 a mismatch; other values mean that the check itself failed, and Result
    // stays Failed.
    if (Outcome == 1)
        Verification.Result = TVerify_Result::Valid;
    else if (Outcome == 0)
        Verification.Result = TVerify_Result::Invalid;
    else
        Verification.Status = Last_Error();
    // A mismatch can leave entries in the error queue too; they must not surface in a later call's
    // status.
    ERR_clear_error();
    return Verification;
}
