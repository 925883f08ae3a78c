/*
 * Turns bytes, or a hash already fed, into SHA-256 text; a hash that fails gives a message with
 * its status in the digest's place.
 */
#include "setup/trust/file_digests.h"

#include "signature/signature_crypto.h"
#include "tools/texts/number_text.h"

#include <array>
#include <vector>

std::u16string Finished_Digest_Text(TSha256& Hash) {
    std::array<uint8_t, 32> digest{};
    if (!Hash.Finish(digest)) return u"SHA-256 not computed (status " + Decimal_Text(Hash.Status()) + u")";
    return u"SHA-256 " + Digest_Text(digest);
}

std::u16string Digest_Text(std::span<const uint8_t> Digest) {
    static constexpr char16_t Digits[] = u"0123456789abcdef";
    std::u16string text;
    for (uint8_t b : Digest) {
        // High half first: 0x3A gives 3 from the shift, then a from the mask.
        text += Digits[b >> 4];
        text += Digits[b & 15];
    }
    return text;
}

std::u16string Bytes_Digest_Text(std::span<const uint8_t> Bytes) {
    TSha256 hash;
    hash.Add(Bytes);
    return Finished_Digest_Text(hash);
}
