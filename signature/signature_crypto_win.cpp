// Windows' own cryptography (CNG, through bcrypt_functions_win.h). Every status other than success
// is carried out as the system gave it.
#include "signature/signature_crypto.h"

#include "signature/bcrypt_functions_win.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t Signature_Invalid = 0xC000A000u; // STATUS_INVALID_SIGNATURE

// NTSTATUS is signed; the cast keeps its 32 bits, so that a failure can be compared with constants
// such as Signature_Invalid.
uint32_t Code(NTSTATUS Status) {
    return static_cast<uint32_t>(Status);
}

// One algorithm provider, closed on every path.
class TAlgorithm {
  public:
    // When bcrypt.dll's functions could not be loaded, that status becomes this object's and
    // Open_Algorithm is not called.
    explicit TAlgorithm(const wchar_t* Name) : m_Status(Bcrypt().Status) {
        if (m_Status == 0) m_Status = Code(Bcrypt().Open_Algorithm(&m_Handle, Name, nullptr, 0));
        // A null handle tells the destructor that there is nothing to close.
        if (m_Status != 0) m_Handle = nullptr;
    }
    ~TAlgorithm() {
        if (m_Handle) Bcrypt().Close_Algorithm(m_Handle, 0);
    }
    TAlgorithm(const TAlgorithm&) = delete;
    TAlgorithm& operator=(const TAlgorithm&) = delete;
    BCRYPT_ALG_HANDLE Get() const { return m_Handle; }
    uint32_t Status() const { return m_Status; }

  private:
    BCRYPT_ALG_HANDLE m_Handle = nullptr;
    uint32_t m_Status;
};

} // namespace

// The destructor's body destroys the hash before the member Algorithm closes its provider, so the
// hash does not outlive the provider it came from.
struct TSha256::TState {
    TAlgorithm Algorithm{BCRYPT_SHA256_ALGORITHM};
    BCRYPT_HASH_HANDLE Hash = nullptr;
    uint32_t Status = 0;
    ~TState() {
        if (Hash) Bcrypt().Destroy_Hash(Hash);
    }
};

TSha256::TSha256() : State(std::make_unique<TState>()) {
    // A failed load or open carries over into Status, which then makes Add and Finish skip their
    // system calls.
    State->Status = State->Algorithm.Status();
    // From Windows 7 on the provider keeps the hash object itself: no buffer of ours.
    if (State->Status == 0)
        State->Status =
            Code(Bcrypt().Create_Hash(State->Algorithm.Get(), &State->Hash, nullptr, 0, nullptr, 0, 0));
    if (State->Status != 0) State->Hash = nullptr;
}

TSha256::~TSha256() = default;

void TSha256::Add(std::span<const uint8_t> Bytes) {
    while (State->Status == 0 && !Bytes.empty()) {
        // Hash_Data takes a 32-bit length, so larger input goes in pieces of at most 1 GiB: 2.5
        // GiB become 1, 1 and 0.5. The first failing piece ends the loop and its status stays.
        const ULONG piece = Bytes.size() > (1u << 30) ? (1u << 30) : static_cast<ULONG>(Bytes.size());
        State->Status = Code(Bcrypt().Hash_Data(State->Hash, const_cast<PUCHAR>(Bytes.data()), piece, 0));
        Bytes = Bytes.subspan(piece);
    }
}

bool TSha256::Finish(std::array<uint8_t, 32>& Digest) {
    // Returns an earlier failure unchanged; Digest is then not written.
    if (State->Status == 0)
        State->Status =
            Code(Bcrypt().Finish_Hash(State->Hash, Digest.data(), static_cast<ULONG>(Digest.size()), 0));
    return State->Status == 0;
}

uint32_t TSha256::Status() const {
    return State->Status;
}

bool Sha256_Of(std::span<const uint8_t> Bytes, std::array<uint8_t, 32>& Digest) {
    TSha256 hash;
    hash.Add(Bytes);
    return hash.Finish(Digest);
}

TVerification Verify_P256_Sha256(const std::array<uint8_t, 64>& Point, std::string_view Signed_Bytes,
                                 const std::array<uint8_t, 64>& Signature) {
    // Result starts as Failed and changes only after Verify_Signature has answered, so each early
    // return needs just its status.
    TVerification outcome;
    std::array<uint8_t, 32> digest{};
    TSha256 hash;
    hash.Add(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Signed_Bytes.data()), Signed_Bytes.size()));
    if (!hash.Finish(digest)) {
        outcome.Status = hash.Status();
        return outcome;
    }
    // Declared before the key, and closed at the end of the function, after Destroy_Key has run.
    TAlgorithm algorithm(BCRYPT_ECDSA_P256_ALGORITHM);
    outcome.Status = algorithm.Status();
    if (outcome.Status != 0) return outcome;

    // BCRYPT_ECCPUBLIC_BLOB: the header, then X and Y, cbKey bytes each, big-endian.
    std::vector<uint8_t> blob(sizeof(BCRYPT_ECCKEY_BLOB) + Point.size());
    // 32 is the length of one coordinate. The header's two 32-bit fields and the 64 bytes of the
    // point make a blob of 72 bytes.
    const BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32};
    std::memcpy(blob.data(), &header, sizeof header);
    std::memcpy(blob.data() + sizeof header, Point.data(), Point.size());
    BCRYPT_KEY_HANDLE key = nullptr;
    // A point that the system refuses ends here as Failed, not as Invalid.
    outcome.Status = Code(Bcrypt().Import_Key_Pair(algorithm.Get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, &key,
                                                   blob.data(), static_cast<ULONG>(blob.size()), 0));
    if (outcome.Status != 0) return outcome;
    // The system function takes a non-const pointer, so it gets a copy.
    std::array<uint8_t, 64> signature = Signature;
    outcome.Status =
        Code(Bcrypt().Verify_Signature(key, nullptr, digest.data(), static_cast<ULONG>(digest.size()),
                                       signature.data(), static_cast<ULONG>(signature.size()), 0));
    Bcrypt().Destroy_Key(key);
    // Only the invalid-signature status counts as a mismatch; other errors leave Result at Failed
    // with the status for the caller.
    if (outcome.Status == 0)
        outcome.Result = TVerify_Result::Valid;
    else if (outcome.Status == Signature_Invalid)
        outcome.Result = TVerify_Result::Invalid;
    return outcome;
}
