/*
 * Turns a signature file, a list of keys and a package's facts into one verdict. The text is
 * parsed first, because the key id it yields picks the key and its signed bytes feed the
 * verification. The parsed fields are compared with the package after the signature has verified
 * under that key.
 */
#include "signature/package_signature_check.h"

#include "signature/signature_crypto.h"

TSignature_Verdict Signature_Fits_Package(const TPackage_Signature& Signature,
                                          const TPackage_Facts& Package) {
    if (Signature.Package_Size != Package.Size || Signature.Package_Sha256 != Package.Sha256)
        return TSignature_Verdict::Package_Changed;
    if (Signature.Package_Title != Package.Title) return TSignature_Verdict::Title_Differs;
    return TSignature_Verdict::Verified;
}

TSignature_Check Check_Package_Signature(std::string_view Signature_File, std::span<const TPublic_Key> Keys,
                                         const TPackage_Facts& Package) {
    TSignature_Check Check;
    TSignature_Reading Reading = Read_Signature_File(Signature_File);
    if (!Reading.Ok) {
        Check.Detail = Reading.Error;
        return Check;
    }
    Check.Signature = std::move(Reading.Signature);
    const TPackage_Signature& Signature = Check.Signature;

    const TPublic_Key* Key = nullptr;
    // The loop does not stop at a match, so of two keys with the same id the later one is used.
    for (const TPublic_Key& Each : Keys)
        if (Each.Id == Signature.Key_Id) Key = &Each;
    if (!Key) {
        Check.Verdict = TSignature_Verdict::Unknown_Key;
        Check.Detail = Signature.Key_Id;
        return Check;
    }
    const TVerification Verification =
        Verify_P256_Sha256(Key->Point, Signature.Signed_Bytes, Signature.Signature);
    // A check that could not run is kept apart from a bad signature, and its system status is
    // passed on.
    if (Verification.Result == TVerify_Result::Failed) {
        Check.Verdict = TSignature_Verdict::Unavailable;
        Check.Status = Verification.Status;
        return Check;
    }
    if (Verification.Result == TVerify_Result::Invalid) {
        Check.Verdict = TSignature_Verdict::Invalid;
        return Check;
    }
    Check.Verdict = Signature_Fits_Package(Signature, Package);
    return Check;
}
