// The system's cryptography that the signature checks stand on: OpenSSL's libcrypto on the host,
// CNG (bcrypt.dll) on Windows. Nothing else in the project computes a digest or checks a signature.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

// SHA-256 of bytes that arrive in pieces (a package is hashed while it is read).
class TSha256 {
  public:
    TSha256();
    ~TSha256();
    TSha256(const TSha256&) = delete;
    TSha256& operator=(const TSha256&) = delete;

    void Add(std::span<const uint8_t> Bytes);
    // False when the system failed at any step since the start; Status() then says how.
    bool Finish(std::array<uint8_t, 32>& Digest);
    // The system's status code of the first failure (0 when there was none, or none to tell).
    uint32_t Status() const;

  private:
    struct TState;
    std::unique_ptr<TState> State;
};

// SHA-256 in one call; fits TSha256_Function (public_key.h).
bool Sha256_Of(std::span<const uint8_t> Bytes, std::array<uint8_t, 32>& Digest);

enum class TVerify_Result {
    Valid,
    Invalid,
    // The system could not check at all (no ECDSA, a point it refuses to import): Status says why.
    Failed,
};

struct TVerification {
    TVerify_Result Result = TVerify_Result::Failed;
    uint32_t Status = 0;
};

// ECDSA over P-256 with SHA-256: does Signature (r||s) sign Signed_Bytes under the key Point (X||Y)?
TVerification Verify_P256_Sha256(const std::array<uint8_t, 64>& Point, std::string_view Signed_Bytes,
                                 const std::array<uint8_t, 64>& Signature);
