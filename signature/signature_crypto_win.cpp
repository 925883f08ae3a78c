// Windows' cryptography for the signature checks. Until CNG is wired in here, every check fails
// as "not available" (STATUS_NOT_IMPLEMENTED), which every caller treats as a refusal.
#include "signature/signature_crypto.h"

namespace {

constexpr uint32_t Not_Implemented = 0xC0000002u;

} // namespace

struct TSha256::TState {};

TSha256::TSha256() : State(std::make_unique<TState>()) {}

TSha256::~TSha256() = default;

void TSha256::Add(std::span<const uint8_t>) {}

bool TSha256::Finish(std::array<uint8_t, 32>&) {
    return false;
}

uint32_t TSha256::Status() const {
    return Not_Implemented;
}

bool Sha256_Of(std::span<const uint8_t>, std::array<uint8_t, 32>&) {
    return false;
}

TVerification Verify_P256_Sha256(const std::array<uint8_t, 64>&, std::string_view,
                                 const std::array<uint8_t, 64>&) {
    return {TVerify_Result::Failed, Not_Implemented};
}
