/*
 * Converts between a public key and its one-line text, and derives the key id that ties the two
 * together. Reading cuts the line at its first two blanks, decodes both values, then recomputes
 * the id from the point and compares. Key and Ok are complete when the last step is reached; an
 * earlier return leaves Ok false and Error set.
 */
#include "signature/public_key.h"

#include "signature/text_encodings.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::string_view Key_Kind = "parvel-p256";

} // namespace

// A computed id has 16 characters, so an empty string can stand for failure.
std::string Key_Id_Of(const std::array<uint8_t, 64>& Point, const TSha256_Function& Sha256) {
    std::array<uint8_t, 32> Digest;
    if (!Sha256(Point, Digest)) return {};
    return Hex_Text(std::span(Digest).first(8), THex_Case::Upper);
}

TPublic_Key_Reading Read_Public_Key(std::string_view Bytes, const TSha256_Function& Sha256) {
    TPublic_Key_Reading Reading;
    std::string_view Line = Bytes;
    // CR LF is tested first: the LF test would match it too and leave the CR in the point. One
    // line end at most is removed.
    if (Line.ends_with("\r\n"))
        Line.remove_suffix(2);
    else if (Line.ends_with("\n"))
        Line.remove_suffix(1);
    const size_t First_Blank = Line.find(' ');
    // Without a first blank npos is passed on, since npos + 1 would wrap to 0.
    const size_t Second_Blank =
        First_Blank == std::string_view::npos ? First_Blank : Line.find(' ', First_Blank + 1);
    if (Second_Blank == std::string_view::npos || Line.substr(0, First_Blank) != Key_Kind) {
        Reading.Error = "not a public key line \"parvel-p256 KEY-ID POINT\"";
        return Reading;
    }
    // For a well-formed line the blanks are at 11 and 28, so the id has 28 - 11 - 1 = 16
    // characters.
    const std::string_view Id = Line.substr(First_Blank + 1, Second_Blank - First_Blank - 1);
    const std::string_view Point = Line.substr(Second_Blank + 1);
    std::array<uint8_t, 8> Id_Bytes;
    if (!Read_Hex(Id, THex_Case::Upper, Id_Bytes)) {
        Reading.Error = "the key id is not 16 upper-case hex digits";
        return Reading;
    }
    std::vector<uint8_t> Point_Bytes;
    // The exact size matters: the copy below fills a fixed array of 64 bytes.
    if (!Read_Base64(Point, Point_Bytes) || Point_Bytes.size() != Reading.Key.Point.size()) {
        Reading.Error = "the point is not the base64 text of 64 bytes";
        return Reading;
    }
    std::copy(Point_Bytes.begin(), Point_Bytes.end(), Reading.Key.Point.begin());
    const std::string Computed = Key_Id_Of(Reading.Key.Point, Sha256);
    if (Computed.empty()) {
        Reading.Error = "SHA-256 is not available";
        return Reading;
    }
    if (Computed != Id) {
        Reading.Error = "the key id " + std::string(Id) + " is not the point's (" + Computed + ")";
        return Reading;
    }
    Reading.Key.Id = Id;
    Reading.Ok = true;
    return Reading;
}

std::string Public_Key_Text(const TPublic_Key& Key) {
    return std::string(Key_Kind) + " " + Key.Id + " " + Base64_Text(Key.Point) + "\n";
}
