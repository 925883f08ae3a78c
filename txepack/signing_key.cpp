/*
 * Makes, encrypts, reads back and uses a P-256 private key through OpenSSL's EVP interface.
 * Generate and Read are the two ways to a key object, and both hand one out only for a P-256 key;
 * Encrypted_Pem, Public_Point and Sign then use that key without replacing it, and rely on its
 * 32-byte numbers. OpenSSL objects sit in owners that free them on an early return. A failure
 * either takes its text from OpenSSL's error queue or clears the queue, so that a stale entry does
 * not explain a later failure.
 */
#include "txepack/signing_key.h"

#include "signature/openssl_owners.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <vector>

namespace {

void Bn_Free(BIGNUM* Number) {
    BN_free(Number);
}
using TBignum = std::unique_ptr<BIGNUM, TOpenssl_Free<BIGNUM, Bn_Free>>;

// OpenSSL's reason for the last failure, for a message.
std::string Openssl_Reason() {
    // Takes the earliest entry in the queue, usually nearest the cause, and then drops the rest.
    const unsigned long Code = ERR_get_error();
    ERR_clear_error();
    if (Code == 0) return "no reason given";
    char Text[256];
    ERR_error_string_n(Code, Text, sizeof Text);
    return Text;
}

// The type is asked first because only some key types have a group name. "prime256v1" is OpenSSL's
// name for the curve that Generate requests as "P-256".
bool Is_P256(EVP_PKEY* Key) {
    char Group[64] = {};
    size_t Length = 0;
    return EVP_PKEY_is_a(Key, "EC") &&
           EVP_PKEY_get_utf8_string_param(Key, OSSL_PKEY_PARAM_GROUP_NAME, Group, sizeof Group, &Length) ==
               1 &&
           std::string_view(Group, Length) == "prime256v1";
}

} // namespace

// Defined here so that the header needs no OpenSSL types.
struct TSigning_Key::TState {
    TPkey Key;
};

TSigning_Key::TSigning_Key(std::unique_ptr<TState> State) : State(std::move(State)) {}
// The destructor and the moves are defined here, where TState is complete, as unique_ptr needs it
// to be. A key that was moved from has no State and must not be used except to be assigned or
// destroyed.
TSigning_Key::~TSigning_Key() = default;
TSigning_Key::TSigning_Key(TSigning_Key&&) noexcept = default;
TSigning_Key& TSigning_Key::operator=(TSigning_Key&&) noexcept = default;

std::unique_ptr<TSigning_Key> TSigning_Key::Generate(std::string& Error) {
    TPkey Key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!Key) {
        Error = "cannot make a P-256 key: " + Openssl_Reason();
        return nullptr;
    }
    auto State = std::make_unique<TState>();
    State->Key = std::move(Key);
    // The constructor is private, so make_unique could not call it.
    return std::unique_ptr<TSigning_Key>(new TSigning_Key(std::move(State)));
}

bool TSigning_Key::Is_Encrypted_Key(std::string_view Pem) {
    TBio Input(BIO_new_mem_buf(Pem.data(), static_cast<int>(Pem.size())));
    // Decodes the outer PEM structure only; nothing is decrypted, so no passphrase is needed.
    TX509_Sig Encrypted(Input ? PEM_read_bio_PKCS8(Input.get(), nullptr, nullptr, nullptr) : nullptr);
    // A failed parse is an ordinary answer here, so its error must not linger in the queue.
    ERR_clear_error();
    return Encrypted != nullptr;
}

// Takes the layers off in turn: PEM, then the encryption, then the key itself. Key is left
// untouched unless the result is Ok.
TSigning_Key::TReading TSigning_Key::Read(std::string_view Pem, std::string_view Passphrase,
                                          std::unique_ptr<TSigning_Key>& Key, std::string& Error) {
    TBio Input(BIO_new_mem_buf(Pem.data(), static_cast<int>(Pem.size())));
    TX509_Sig Encrypted(Input ? PEM_read_bio_PKCS8(Input.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!Encrypted) {
        ERR_clear_error();
        Error = "not an encrypted private key (PEM \"ENCRYPTED PRIVATE KEY\")";
        return TReading::Malformed;
    }
    TPkcs8 Plain(PKCS8_decrypt(Encrypted.get(), Passphrase.data(), static_cast<int>(Passphrase.size())));
    if (!Plain) {
        ERR_clear_error();
        Error = "wrong passphrase";
        return TReading::Wrong_Passphrase;
    }
    TPkey Decoded(EVP_PKCS82PKEY(Plain.get()));
    // An RSA or P-384 key decrypts just as well and is turned away only here; the 64-byte arrays
    // of Public_Point and Sign have no room for larger numbers.
    if (!Decoded || !Is_P256(Decoded.get())) {
        ERR_clear_error();
        Error = "not an ECDSA P-256 private key";
        return TReading::Malformed;
    }
    auto State = std::make_unique<TState>();
    State->Key = std::move(Decoded);
    Key.reset(new TSigning_Key(std::move(State)));
    return TReading::Ok;
}

bool TSigning_Key::Encrypted_Pem(std::string_view Passphrase, std::string& Pem, std::string& Error) const {
    // PBES2: PBKDF2 with HMAC-SHA-256 and Key_File_Iterations rounds, then AES-256-CBC.
    TAlgorithm Algorithm(
        PKCS5_pbe2_set_iv(EVP_aes_256_cbc(), Key_File_Iterations, nullptr, 0, nullptr, NID_hmacWithSHA256));
    TPkcs8 Plain(EVP_PKEY2PKCS8(State->Key.get()));
    if (!Algorithm || !Plain) {
        Error = "cannot prepare the key's encryption: " + Openssl_Reason();
        return false;
    }
    TX509_Sig Encrypted(
        PKCS8_set0_pbe(Passphrase.data(), static_cast<int>(Passphrase.size()), Plain.get(), Algorithm.get()));
    if (!Encrypted) {
        Error = "cannot encrypt the key: " + Openssl_Reason();
        return false;
    }
    // PKCS8_set0_pbe takes the algorithm over only when it succeeds. Releasing it before the check
    // would leak it on failure; not releasing it at all would free it twice.
    Algorithm.release(); // now Encrypted's
    TBio Output(BIO_new(BIO_s_mem()));
    if (!Output || PEM_write_bio_PKCS8(Output.get(), Encrypted.get()) != 1) {
        Error = "cannot write the key as PEM: " + Openssl_Reason();
        return false;
    }
    char* Data = nullptr;
    // Data points into the BIO's own memory, so the text is copied while Output still lives.
    const long Length = BIO_get_mem_data(Output.get(), &Data);
    Pem.assign(Data, static_cast<size_t>(Length));
    return true;
}

std::array<uint8_t, 64> TSigning_Key::Public_Point() const {
    std::array<uint8_t, 64> Point{};
    BIGNUM* X = nullptr;
    BIGNUM* Y = nullptr;
    // With a null pointer passed in, OpenSSL allocates the number, and the caller must free it;
    // the owners below do.
    EVP_PKEY_get_bn_param(State->Key.get(), OSSL_PKEY_PARAM_EC_PUB_X, &X);
    EVP_PKEY_get_bn_param(State->Key.get(), OSSL_PKEY_PARAM_EC_PUB_Y, &Y);
    const TBignum X_Owner(X), Y_Owner(Y);
    if (X && Y) {
        // Padding to 32 bytes keeps Y at offset 32: an X that fits in 31 bytes gets one zero byte
        // in front.
        BN_bn2binpad(X, Point.data(), 32);
        BN_bn2binpad(Y, Point.data() + 32, 32);
    }
    return Point;
}

// OpenSSL gives the signature as DER, whose length varies; it is taken apart and written as two
// fixed 32-byte halves.
bool TSigning_Key::Sign(std::string_view Bytes, std::array<uint8_t, 64>& Signature,
                        std::string& Error) const {
    TMd_Context Context(EVP_MD_CTX_new());
    size_t Length = 0;
    if (!Context ||
        EVP_DigestSignInit(Context.get(), nullptr, EVP_sha256(), nullptr, State->Key.get()) != 1 ||
        EVP_DigestSign(Context.get(), nullptr, &Length, reinterpret_cast<const unsigned char*>(Bytes.data()),
                       Bytes.size()) != 1) {
        Error = "cannot sign: " + Openssl_Reason();
        return false;
    }
    // The call without a buffer gave the largest possible size; the next call sets Length to the
    // size really used.
    std::vector<unsigned char> Der(Length);
    if (EVP_DigestSign(Context.get(), Der.data(), &Length,
                       reinterpret_cast<const unsigned char*>(Bytes.data()), Bytes.size()) != 1) {
        Error = "cannot sign: " + Openssl_Reason();
        return false;
    }
    const unsigned char* Position = Der.data();
    // Parsing moves Position forward, so it is a copy of the pointer and Der keeps its own.
    TEcdsa_Sig Parsed(d2i_ECDSA_SIG(nullptr, &Position, static_cast<long>(Length)));
    const BIGNUM* R = nullptr;
    const BIGNUM* S = nullptr;
    // R and S still belong to Parsed and must not be freed here.
    if (Parsed) ECDSA_SIG_get0(Parsed.get(), &R, &S);
    if (!R || !S || BN_bn2binpad(R, Signature.data(), 32) != 32 ||
        BN_bn2binpad(S, Signature.data() + 32, 32) != 32) {
        Error = "cannot read the signature OpenSSL made: " + Openssl_Reason();
        return false;
    }
    return true;
}
