/*
 * Decides whether a package that has already been hashed may be used, and words a refusal in
 * English and German. Decide_Package_Trust notes digest and size, then asks in a fixed order: are
 * keys built in, is there a signature file, is there a digest, do the key lines read, does the
 * signature fit. The cause travels as a TReason to Refuse, which puts it in the record and before
 * the operator. The caller's TPackage_Trust is cleared on entry and filled after a verified
 * signature alone, so a package accepted without one leaves it empty.
 */
#include "setup/trust/package_trust.h"

#include "setup/trust/file_digests.h"
#include "setup/trust/trusted_keys.h"
#include "signature/package_signature_check.h"
#include "signature/public_key.h"
#include "signature/signature_crypto.h"
#include "tools/texts/number_text.h"
#include "tools/texts/utf8_text.h"

#include <vector>

namespace {

std::u16string Text_Of(std::string_view Utf8) {
    std::u16string text;
    Utf8_To_Utf16(Utf8, text);
    return text;
}

// 0xC000A000: the form the system's documentation writes its status codes in.
std::u16string Status_Text(uint32_t Status) {
    std::u16string text = u"0x";
    // The highest byte goes first: for 0xC000A000 the shifts 24, 16, 8 and 0 give the bytes C0,
    // 00, A0 and 00.
    for (int shift = 24; shift >= 0; shift -= 8)
        text += Hex_Byte(static_cast<uint8_t>(Status >> shift));
    return text;
}

// One cause as a clause in both languages. It starts in lower case and has no full stop, because
// Not_Trusted_Text and the question about an unsigned package set it in the middle of a sentence.
struct TReason {
    std::u16string English;
    std::u16string German;
};

TReason Verdict_Reason(const TSignature_Check& Check, const TPackage_File_Facts& Facts) {
    const std::u16string detail = Text_Of(Check.Detail);
    switch (Check.Verdict) {
    // Decide_Package_Trust asks for no reason when the signature is verified. If a caller did, the
    // text after the switch would be returned.
    case TSignature_Verdict::Verified:
        break;
    case TSignature_Verdict::Malformed:
        return {u"its signature file is malformed (" + detail + u")",
                u"seine Signaturdatei ist fehlerhaft (" + detail + u")"};
    case TSignature_Verdict::Unknown_Key:
        return {u"it is signed with an unknown key (" + detail + u")",
                u"es ist mit einem unbekannten Schl\u00fcssel signiert (" + detail + u")"};
    case TSignature_Verdict::Invalid:
        return {u"its signature is invalid", u"seine Signatur ist ung\u00fcltig"};
    case TSignature_Verdict::Package_Changed:
        return {u"the package was changed after signing",
                u"das Paket wurde nach dem Signieren ver\u00e4ndert"};
    case TSignature_Verdict::Title_Differs:
        // Both titles are quoted, the one that was signed and the one read from the package's
        // header, so that the operator can see which package the signature belongs to.
        return {u"its signature names another package (\"" + Text_Of(Check.Signature.Package_Title) +
                    u"\", not \"" + Text_Of(Facts.Title) + u"\")",
                u"seine Signatur nennt ein anderes Paket (\"" + Text_Of(Check.Signature.Package_Title) +
                    u"\", nicht \"" + Text_Of(Facts.Title) + u"\")"};
    case TSignature_Verdict::Unavailable:
        break;
    }
    return {u"its signature cannot be verified on this computer (status " + Status_Text(Check.Status) + u")",
            u"seine Signatur kann auf diesem Computer nicht gepr\u00fcft werden (Status " +
                Status_Text(Check.Status) + u")"};
}

// The record gets the English reason alone, the message both languages. Refuse returns nothing, so
// the caller still has to return Not_Trusted itself.
void Refuse(const TReason& Reason, TOperator& Operator) {
    Operator.Note(u"Signature", u"refused: " + Reason.English);
    Operator.Show_Message(Not_Trusted_Text(Reason.English, Reason.German));
}

// Shared by the question about an unsigned package and by the refusal, so that both name the
// missing file in the same words.
TReason Missing_Reason(const std::u16string& Signature_Path) {
    return {u"its signature file " + Signature_Path + u" is missing",
            u"seine Signaturdatei " + Signature_Path + u" fehlt"};
}

} // namespace

std::u16string Not_Trusted_Text(std::u16string_view Reason, std::u16string_view Grund) {
    return u"The package is not trusted: " + std::u16string(Reason) + u". Nothing was installed.\r\n" +
           u"Das Paket ist nicht vertrauensw\u00fcrdig: " + std::u16string(Grund) +
           u". Es wurde nichts installiert.";
}

// Refuses without looking at the key lines and without a TPackage_Trust: what the caller holds
// stays as it was. The code is a system error and is written in decimal, unlike the hash and
// signature statuses, which Status_Text writes in hexadecimal.
void Refuse_Unreadable_Signature(const std::u16string& Signature_Path, uint32_t Code, TOperator& Operator) {
    Refuse({u"its signature file " + Signature_Path + u" cannot be read (system error " + Decimal_Text(Code) +
                u")",
            u"seine Signaturdatei " + Signature_Path + u" kann nicht gelesen werden (Systemfehler " +
                Decimal_Text(Code) + u")"},
           Operator);
}

// The ids keep the order of the key lines, and a key built in twice appears twice. A line that
// does not read is passed over here, while Decide_Package_Trust refuses the package over it.
std::vector<std::string> Trusted_Key_Ids() {
    std::vector<std::string> ids;
    for (std::string_view line : Trusted_Key_Lines()) {
        TPublic_Key_Reading reading = Read_Public_Key(line, Sha256_Of);
        if (reading.Ok) ids.push_back(reading.Key.Id);
    }
    return ids;
}

TTrust_Decision Decide_Package_Trust(const std::u16string& Package_Path, bool Found,
                                     std::string_view Signature_Bytes, const TPackage_File_Facts& Facts,
                                     TOperator& Operator, TPackage_Trust& Trust) {
    // Cleared before the first return, so that what was vouched for in an earlier package cannot
    // be carried over to this one.
    Trust = {};
    // Noted before anything is decided, so that the record identifies a refused package too. After
    // a failed hash the status is noted in place of a digest.
    Operator.Note(u"Package SHA-256", Facts.Hash_Status == 0
                                          ? Digest_Text(Facts.Sha256)
                                          : u"not computed (status " + Status_Text(Facts.Hash_Status) + u")");
    Operator.Note(u"Package size", Decimal_Text(static_cast<int64_t>(Facts.Size)) + u" bytes");
    const std::u16string signature_path = Package_Path + u".sig";
    const std::span<const std::string_view> key_lines = Trusted_Key_Lines();
    // Without keys there is nothing to check against, so the package is accepted even when its
    // digest could not be computed. Trusted means here that it may be used; Trust.Verified stays
    // false.
    if (key_lines.empty()) {
        Operator.Note(u"Signature",
                      Found ? u"not verified: no trusted key built in (a signature file is present, "
                              u"not checked)"
                            : u"not verified: no trusted key built in");
        return TTrust_Decision::Trusted;
    }
    if (!Found) {
        const TReason reason = Missing_Reason(signature_path);
        if (Ask_About_Unsigned_Package()) {
            TAnswer answer = Operator.Ask_Unsigned_Package(
                u"The package is not signed: " + reason.English + u". Install it anyway ?\r\n" +
                u"Das Paket ist nicht signiert: " + reason.German + u". Trotzdem installieren ?");
            // An answer other than Yes falls through to the refusal below. After a Yes,
            // Trust.Verified is still false, so the installation can tell that no key vouched for
            // the package.
            if (answer == TAnswer::Yes) {
                Operator.Note(u"Signature", u"missing; installed on the operator's answer");
                return TTrust_Decision::Trusted;
            }
        }
        Refuse(reason, Operator);
        return TTrust_Decision::Not_Trusted;
    }

    // Without a digest the signature has nothing to be compared with. A check result is made up
    // here, so that Verdict_Reason words this failure like one met during the check itself.
    if (Facts.Hash_Status != 0) {
        TSignature_Check failed;
        failed.Verdict = TSignature_Verdict::Unavailable;
        failed.Status = Facts.Hash_Status;
        Refuse(Verdict_Reason(failed, Facts), Operator);
        return TTrust_Decision::Not_Trusted;
    }
    std::vector<TPublic_Key> keys;
    for (std::string_view line : key_lines) {
        TPublic_Key_Reading reading = Read_Public_Key(line, Sha256_Of);
        // A built-in key is checked when the exe is built; only a failing digest lands here.
        if (!reading.Ok) {
            // One line that does not read refuses the package even if other keys were read: with a
            // shorter list, a good signature could be reported as made by an unknown key. The
            // status is asked of a newly made hash.
            TSignature_Check failed;
            failed.Verdict = TSignature_Verdict::Unavailable;
            failed.Status = TSha256().Status();
            Refuse(Verdict_Reason(failed, Facts), Operator);
            return TTrust_Decision::Not_Trusted;
        }
        keys.push_back(reading.Key);
    }
    // The facts the signature check compares. The hash status is left behind, as a failed hash has
    // been refused above.
    TPackage_Facts facts;
    facts.Sha256 = Facts.Sha256;
    facts.Size = Facts.Size;
    facts.Title = Facts.Title;
    const TSignature_Check check = Check_Package_Signature(Signature_Bytes, keys, facts);
    // A malformed file has no fields worth noting. For the other verdicts they are noted before
    // the refusal, so that the record shows which key and sequence a refused file claimed.
    if (check.Verdict != TSignature_Verdict::Malformed) {
        Operator.Note(u"Signing key", Text_Of(check.Signature.Key_Id));
        Operator.Note(u"Sequence", Decimal_Text(static_cast<int64_t>(check.Signature.Sequence)));
        Operator.Note(u"Signed", Text_Of(check.Signature.Signed_Time));
    }
    // Tested against Verified rather than against a list of bad verdicts, so that a verdict added
    // later is refused until it is handled.
    if (check.Verdict != TSignature_Verdict::Verified) {
        Refuse(Verdict_Reason(check, Facts), Operator);
        return TTrust_Decision::Not_Trusted;
    }
    Operator.Note(u"Signature", u"verified");
    // From here on the key id and the sequence are vouched for by a built-in key; until now they
    // were claims of the signature file.
    Trust.Verified = true;
    Trust.Key_Id = check.Signature.Key_Id;
    Trust.Sequence = check.Signature.Sequence;
    return TTrust_Decision::Trusted;
}
