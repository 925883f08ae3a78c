// Public key files, the system's SHA-256 and ECDSA, and the check of a package's signature, on a
// signature file made with the plain openssl command line (data/stand_in.txe.sig, by the test key).
#include "signature/package_signature_check.h"
#include "signature/public_key.h"
#include "signature/signature_crypto.h"
#include "signature/text_encodings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Checks the signature code from the bottom up: digests first, then the reading of a key line,
// then the verdict on a whole package. Files are read as raw bytes, and the test key read from
// Keys serves both the key tests and the package test. The package test gathers the digest, size
// and title of the package into facts, then varies the signature file, the list of keys or those
// facts and compares the verdict and its detail.
const fs::path Data = PARVEL_SIGNATURE_TEST_DATA;
const fs::path Keys = PARVEL_TEST_KEYS;

// Binary mode keeps line ends as they are on disk, which matters because a signature covers exact
// bytes. A file that cannot be opened reads as an empty string, so the failure shows up in the
// caller's expectations.
std::string Read_File(const fs::path& Path) {
    std::ifstream File(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}

// The span only points into Text, whose characters must outlive it.
std::span<const uint8_t> Bytes_Of(std::string_view Text) {
    return {reinterpret_cast<const uint8_t*>(Text.data()), Text.size()};
}

std::string Sha256_Hex(std::string_view Text) {
    std::array<uint8_t, 32> Digest;
    EXPECT_TRUE(Sha256_Of(Bytes_Of(Text), Digest));
    return Hex_Text(Digest, THex_Case::Lower);
}

// EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns a
// value.
TPublic_Key Test_Key() {
    const TPublic_Key_Reading Reading =
        Read_Public_Key(Read_File(Keys / "parvel-TEST-ONLY-key.pub"), Sha256_Of);
    EXPECT_TRUE(Reading.Ok) << Reading.Error;
    return Reading.Key;
}

TEST(Signature_Crypto, Sha256_Of_Known_Texts_In_One_Piece_And_In_Many) {
    EXPECT_EQ(Sha256_Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256_Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const std::string Long(1'000'003, 'a');
    TSha256 Pieces;
    // 4093 is no multiple of SHA-256's 64-byte block, so pieces end inside blocks and the hash
    // must carry the rest over. The million and three bytes make 244 full pieces and a last one of
    // 1311, which substr cuts short by itself.
    for (size_t k = 0; k < Long.size(); k += 4093)
        Pieces.Add(Bytes_Of(std::string_view(Long).substr(k, 4093)));
    std::array<uint8_t, 32> Digest;
    ASSERT_TRUE(Pieces.Finish(Digest));
    EXPECT_EQ(Hex_Text(Digest, THex_Case::Lower), Sha256_Hex(Long));
}

TEST(Public_Key, Reads_The_Test_Key_And_Writes_It_Back_Alike) {
    const std::string Text = Read_File(Keys / "parvel-TEST-ONLY-key.pub");
    const TPublic_Key Key = Test_Key();
    EXPECT_EQ(Key.Id, "9AC94DB911DE5D5D");
    EXPECT_EQ(Key_Id_Of(Key.Point, Sha256_Of), Key.Id);
    EXPECT_EQ(Public_Key_Text(Key), Text);
    std::string Crlf = Text;
    // Puts the CR before the final LF; the next check drops the line end altogether. Both forms
    // must still be read.
    Crlf.insert(Crlf.size() - 1, "\r");
    EXPECT_TRUE(Read_Public_Key(Crlf, Sha256_Of).Ok);
    EXPECT_TRUE(Read_Public_Key(Text.substr(0, Text.size() - 1), Sha256_Of).Ok);
}

TEST(Public_Key, Refuses_Malformed_Lines_And_A_Key_Id_That_Is_Not_The_Points) {
    const std::string Good = Read_File(Keys / "parvel-TEST-ONLY-key.pub");
    // The point starts at 29: 12 characters of "parvel-p256 ", 16 of the id and a blank. Taking 30
    // off the size also drops the final line feed.
    const std::string Point = Good.substr(29, Good.size() - 30);
    // Two blanks leave an empty id between them, hence the id error. Whatever follows the second
    // blank counts as the point, so a comment or a second line spoils it. Cutting 4 base64
    // characters leaves sound base64, but of 61 bytes instead of 64.
    const struct {
        std::string Text;
        const char* Error;
    } Cases[] = {
        {"", "not a public key line \"parvel-p256 KEY-ID POINT\""},
        {"parvel-p384 9AC94DB911DE5D5D " + Point, "not a public key line \"parvel-p256 KEY-ID POINT\""},
        {"parvel-p256 9AC94DB911DE5D5D", "not a public key line \"parvel-p256 KEY-ID POINT\""},
        {"parvel-p256  9AC94DB911DE5D5D " + Point, "the key id is not 16 upper-case hex digits"},
        {"parvel-p256 9ac94db911de5d5d " + Point, "the key id is not 16 upper-case hex digits"},
        {"parvel-p256 9AC94DB911DE5D5D " + Point + " comment",
         "the point is not the base64 text of 64 bytes"},
        {"parvel-p256 9AC94DB911DE5D5D " + Point.substr(4), "the point is not the base64 text of 64 bytes"},
        {Good + Good, "the point is not the base64 text of 64 bytes"},
        {"parvel-p256 0000000000000000 " + Point,
         "the key id 0000000000000000 is not the point's (9AC94DB911DE5D5D)"},
    };
    for (const auto& Case : Cases) {
        const TPublic_Key_Reading Reading = Read_Public_Key(Case.Text, Sha256_Of);
        EXPECT_FALSE(Reading.Ok) << Case.Text;
        EXPECT_EQ(Reading.Error, Case.Error) << Case.Text;
    }
}

TEST(Package_Signature_Check, Gives_Each_Verdict_In_Its_Order) {
    const std::string Package = Read_File(Data / "stand_in.txe");
    const std::string Good = Read_File(Data / "stand_in.txe.sig");
    TPackage_Facts Facts;
    ASSERT_TRUE(Sha256_Of(Bytes_Of(Package), Facts.Sha256));
    Facts.Size = Package.size();
    Facts.Title = "Stand-in f\xC3\xBCr \xE2\x82\xAC";
    const TPublic_Key Key = Test_Key();

    TPublic_Key Other = Key; // another key under its own id
    Other.Point[63] ^= 1;
    Other.Id = "0123456789ABCDEF";
    TPublic_Key Off_Curve = Key; // the id names it, but the point is none of the curve's
    Off_Curve.Point[63] ^= 1;

    // From must occur in the file: otherwise find gives npos and replace throws, so a row cannot
    // quietly run on an unchanged signature.
    auto Changed = [&Good](std::string_view From, std::string_view To) {
        std::string Text = Good;
        Text.replace(Text.find(From), From.size(), To);
        return Text;
    };
    std::string Crlf;
    for (char Ch : Good)
        Crlf += Ch == '\n' ? std::string("\r\n") : std::string(1, Ch);
    std::string Signature_Changed = Good;
    // The label with its leading line feed is 12 characters long, so +20 hits the ninth character
    // of the signature's value.
    Signature_Changed[Good.find("\nsignature: ") + 20] ^= 1;
    TPackage_Facts Bigger = Facts, Other_Digest = Facts, Other_Title = Facts;
    Bigger.Size += 1;
    Other_Digest.Sha256[0] ^= 1;
    Other_Title.Title = "Stand-in fur \xE2\x82\xAC";

    // A row departs from the good case in one input, so its verdict can be traced to that input.
    // The first row lists Other ahead of Key and still verifies: the key is chosen by its id, not
    // by its place. The CR LF row is Invalid, not Malformed, since the file still parses but its
    // bytes are no longer the signed ones.
    const struct {
        const char* What;
        std::string File;
        std::vector<TPublic_Key> Keys;
        TPackage_Facts Facts;
        TSignature_Verdict Verdict;
        std::string Detail;
    } Cases[] = {
        {"the openssl signature", Good, {Other, Key}, Facts, TSignature_Verdict::Verified, ""},
        {"a duplicate line",
         Changed("signed: ", "sequence: 1\nsigned: "),
         {Key},
         Facts,
         TSignature_Verdict::Malformed,
         "line 7: a second \"sequence:\" line"},
        {"no key trusted", Good, {}, Facts, TSignature_Verdict::Unknown_Key, "9AC94DB911DE5D5D"},
        {"only another key", Good, {Other}, Facts, TSignature_Verdict::Unknown_Key, "9AC94DB911DE5D5D"},
        {"a higher sequence written in",
         Changed("sequence: 202612160520", "sequence: 202612160521"),
         {Key},
         Facts,
         TSignature_Verdict::Invalid,
         ""},
        {"the lines' ends changed to CR LF", Crlf, {Key}, Facts, TSignature_Verdict::Invalid, ""},
        {"one signature byte changed", Signature_Changed, {Key}, Facts, TSignature_Verdict::Invalid, ""},
        {"a point off the curve", Good, {Off_Curve}, Facts, TSignature_Verdict::Unavailable, ""},
        {"a longer package", Good, {Key}, Bigger, TSignature_Verdict::Package_Changed, ""},
        {"another digest", Good, {Key}, Other_Digest, TSignature_Verdict::Package_Changed, ""},
        {"another title", Good, {Key}, Other_Title, TSignature_Verdict::Title_Differs, ""},
    };
    for (const auto& Case : Cases) {
        const TSignature_Check Check = Check_Package_Signature(Case.File, Case.Keys, Case.Facts);
        // A point off the curve: OpenSSL and Windows refuse to import it; Wine's CNG (on GnuTLS)
        // imports it and finds the signature invalid. Either way it is refused.
        if (Case.Verdict == TSignature_Verdict::Unavailable && Check.Verdict == TSignature_Verdict::Invalid) {
#ifdef _WIN32
            // Elsewhere the row falls through, and Invalid in place of Unavailable fails the test.
            continue;
#endif
        }
        EXPECT_EQ(Check.Verdict, Case.Verdict) << Case.What;
        EXPECT_EQ(Check.Detail, Case.Detail) << Case.What;
        if (Case.Verdict != TSignature_Verdict::Malformed) {
            // The sequence is filled in even when the verdict is a refusal: the altered row
            // reports its forged 202612160521. A caller must therefore look at the verdict before
            // using the number.
            EXPECT_EQ(Check.Signature.Sequence, Case.Verdict == TSignature_Verdict::Invalid &&
                                                        Case.File.find("160521") != std::string::npos
                                                    ? 202612160521u
                                                    : 202612160520u)
                << Case.What;
        }
    }
}

} // namespace
