/*
 * Holds the steps around a signature that do not sign: reading a package whole, drawing its hash,
 * size and title from the bytes, naming the signature file and wording a verdict. The facts come
 * from the bytes passed in, not from the disk, so the caller decides which reading they describe;
 * signing uses this to compare the package before and after.
 */
#include "txepack/signed_package.h"

#include "package/header_line.h"
#include "signature/signature_crypto.h"
#include "tools/texts/utf8_text.h"
#include "tools/texts/windows_1252.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

bool Read_Package_Bytes(const fs::path& Path, std::string& Bytes, std::string& Error) {
    std::ifstream File(Path, std::ios::binary);
    if (!File) {
        Error = "cannot open " + Utf16_To_Utf8(Path.u16string());
        return false;
    }
    Bytes.assign(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
    if (File.bad()) {
        Error = "cannot read " + Utf16_To_Utf8(Path.u16string());
        return false;
    }
    return true;
}

bool Package_Facts_Of(std::string_view Bytes, TPackage_Facts& Facts, std::string& Error) {
    TSha256 Hash;
    Hash.Add({reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()});
    if (!Hash.Finish(Facts.Sha256)) {
        char Status[16];
        std::snprintf(Status, sizeof Status, "0x%08X", static_cast<unsigned>(Hash.Status()));
        Error = std::string("SHA-256 is not available (status ") + Status + ")";
        return false;
    }
    Facts.Size = Bytes.size();
    // The title's bytes are taken as Windows-1252 and end as UTF-8: the byte 0xE9 becomes U+00E9,
    // stored as C3 A9.
    Facts.Title = Utf16_To_Utf8(Windows_1252_To_Utf16(Header_Title_Bytes(Stored_Header_Line(Bytes))));
    return true;
}

fs::path Signature_Path_Of(const fs::path& Package) {
    fs::path Path = Package;
    // += adds the suffix to the file name itself; /= would make it a name inside a folder called
    // like the package.
    Path += std::string(Signature_File_Suffix);
    return Path;
}

std::string Signature_Refusal_Text(const TSignature_Check& Check) {
    switch (Check.Verdict) {
    case TSignature_Verdict::Verified:
        return "verified";
    case TSignature_Verdict::Malformed:
        return "the signature file is malformed: " + Check.Detail;
    case TSignature_Verdict::Unknown_Key:
        return "signed by the unknown key " + Check.Detail;
    case TSignature_Verdict::Invalid:
        return "the signature is invalid";
    case TSignature_Verdict::Package_Changed:
        return "the package changed after signing";
    case TSignature_Verdict::Title_Differs:
        return "the signed title \"" + Check.Signature.Package_Title + "\" is not the package's";
    case TSignature_Verdict::Unavailable:
        // Leaves the switch for the status text below, as the code tells why no verdict was
        // reached.
        break;
    }
    char Status[16];
    std::snprintf(Status, sizeof Status, "0x%08X", static_cast<unsigned>(Check.Status));
    return std::string("verification is not available (status ") + Status + ")";
}
