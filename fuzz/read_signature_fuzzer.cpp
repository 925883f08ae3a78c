// Feeds arbitrary bytes to the signature file's reader and to the public key reader: each must end
// with a result or a message naming the fault, never crash; what the signature reader accepts,
// its writer writes back so that it reads the same.
#include "signature/public_key.h"
#include "signature/signature_file.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// The reader's promises about a file it took.
bool Round_Trips(std::string_view Bytes, const TPackage_Signature& Signature) {
    if (Bytes.size() > Max_Signature_File_Size) return false;
    const std::string Lines = Signature_Lines(Signature);
    const TSignature_Reading Again = Read_Signature_File(Signature_File_Text(Lines, Signature.Signature));
    if (!Again.Ok) return false;
    const TPackage_Signature& Read = Again.Signature;
    if (Read.Key_Id != Signature.Key_Id || Read.Package_Sha256 != Signature.Package_Sha256 ||
        Read.Package_Size != Signature.Package_Size || Read.Package_Title != Signature.Package_Title ||
        Read.Sequence != Signature.Sequence || Read.Signed_Time != Signature.Signed_Time ||
        Read.Signature != Signature.Signature || Read.Signed_Bytes != Lines)
        return false;
    // The signed bytes are the file's own first bytes, the same lines up to their ends.
    if (!Bytes.starts_with(Signature.Signed_Bytes)) return false;
    std::string Without_Cr;
    for (char Ch : Signature.Signed_Bytes)
        if (Ch != '\r') Without_Cr.push_back(Ch);
    return Without_Cr == Lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    const TSignature_Reading Reading = Read_Signature_File(Bytes);
    if (Reading.Ok != Reading.Error.empty()) __builtin_trap();
    if (!Reading.Ok && Size <= Max_Signature_File_Size && !Reading.Error.starts_with("line "))
        __builtin_trap();
    if (Reading.Ok && !Round_Trips(Bytes, Reading.Signature)) __builtin_trap();

    // The key reader with a stand-in digest (the key id check is not what is fuzzed here).
    const TSha256_Function Stand_In = [](std::span<const uint8_t> Point, std::array<uint8_t, 32>& Digest) {
        Digest.fill(0);
        for (size_t k = 0; k < Point.size(); ++k)
            Digest[k % 8] = static_cast<uint8_t>(Digest[k % 8] * 31 + Point[k]);
        return true;
    };
    const TPublic_Key_Reading Key = Read_Public_Key(Bytes, Stand_In);
    if (Key.Ok != Key.Error.empty()) __builtin_trap();
    if (Key.Ok && Read_Public_Key(Public_Key_Text(Key.Key), Stand_In).Key.Point != Key.Key.Point)
        __builtin_trap();
    return 0;
}
