/*
 * Signs a package and proves the signature file before it gets its final name. One copy of the
 * package in memory feeds the trial reading, the hash and the signed facts, so all three speak of
 * the same bytes. The signature text is then staged, and both it and the package are read from the
 * disk again and checked with the public half of the signing key. Only the verdict Verified leads
 * to the commit; other ways out leave the staged file to its destructor.
 */
#include "txepack/package_signing.h"

#include "signature/package_signature_check.h"
#include "signature/signature_crypto.h"
#include "tools/texts/utf8_text.h"
#include "txepack/output_file.h"
#include "txepack/signed_package.h"
#include "txepack/tool_reading.h"

#include <ctime>

namespace fs = std::filesystem;

namespace {

// tm_year counts from 1900 and tm_mon from 0, so 126 and 11 stand for December 2026.
std::string Utc_Now() {
    const std::time_t Now = std::time(nullptr);
    std::tm Utc{};
    gmtime_r(&Now, &Utc);
    return Signature_Time_Text(Utc.tm_year + 1900, Utc.tm_mon + 1, Utc.tm_mday, Utc.tm_hour, Utc.tm_min,
                               Utc.tm_sec);
}

// "2026-12-16T05:20:41Z" -> 202612160520.
uint64_t Sequence_Of_Signing_Time(const std::string& Time) {
    uint64_t Sequence = 0;
    // The first 16 characters end with the minutes, which gives 12 digits. The seconds are
    // dropped, so two signings within one minute get the same sequence.
    for (size_t k = 0; k < Time.size() && k < 16; ++k)
        if (Time[k] >= '0' && Time[k] <= '9') Sequence = Sequence * 10 + static_cast<uint64_t>(Time[k] - '0');
    return Sequence;
}

} // namespace

bool Sign_Package(const fs::path& Package, const TSigning_Key& Key, uint64_t Sequence, TTool_Console& Console,
                  const TSigning_Hooks& Hooks, TPackage_Signature& Signed, std::string& Error) {
    const std::string Name = Utf16_To_Utf8(Package.u16string());
    std::string Bytes;
    if (!Read_Package_Bytes(Package, Bytes, Error)) return false;
    const TTool_Read Reading = Read_For_Tool(std::string_view(Bytes), Console);
    if (!Reading.Read) {
        Error = Name + " does not read as the installer reads it, so it is not signed: " +
                Utf16_To_Utf8(Reading.Failure_Text);
        return false;
    }
    TPackage_Facts Facts;
    if (!Package_Facts_Of(Bytes, Facts, Error)) return false;

    TPublic_Key Public;
    Public.Point = Key.Public_Point();
    Public.Id = Key_Id_Of(Public.Point, Sha256_Of);
    TPackage_Signature Signature;
    Signature.Key_Id = Public.Id;
    Signature.Package_Sha256 = Facts.Sha256;
    Signature.Package_Size = Facts.Size;
    Signature.Package_Title = Facts.Title;
    Signature.Signed_Time = Hooks.Now ? Hooks.Now() : Utc_Now();
    // The time must be set first, since a sequence of 0 is replaced by one derived from it.
    Signature.Sequence = Sequence != 0 ? Sequence : Sequence_Of_Signing_Time(Signature.Signed_Time);
    const std::string Lines = Signature_Lines(Signature);
    // The signature covers Lines, and the same Lines go into the file. A field changed after they
    // are made would be neither signed nor written.
    if (!Key.Sign(Lines, Signature.Signature, Error)) return false;
    const std::string Text = Signature_File_Text(Lines, Signature.Signature);
    // A title that the file cannot carry (a line break in a hand-made header) is found here.
    const TSignature_Reading Own = Read_Signature_File(Text);
    if (!Own.Ok) {
        Error = "the package cannot be described in a signature file: " + Own.Error;
        return false;
    }

    TOutput_File Staged(Signature_Path_Of(Package));
    if (!Staged.Create(Error) || !Staged.Write(Text, Error) || !Staged.Finish(Error)) return false;
    if (Hooks.Before_Reading_Again) Hooks.Before_Reading_Again();

    // What lies on the disk now, checked as the installer will check it.
    std::string Again, Staged_Text;
    TPackage_Facts Facts_Again;
    if (!Read_Package_Bytes(Package, Again, Error) || !Package_Facts_Of(Again, Facts_Again, Error) ||
        !Read_Package_Bytes(Staged.Temporary_Path(), Staged_Text, Error))
        return false;
    // The key just used is the only one offered to the check, so a signature naming a different
    // key cannot pass.
    const TSignature_Check Check = Check_Package_Signature(Staged_Text, {&Public, 1}, Facts_Again);
    if (Check.Verdict == TSignature_Verdict::Package_Changed) {
        Error = Name + " changed while it was signed; nothing was written";
        return false;
    }
    if (Check.Verdict != TSignature_Verdict::Verified) {
        Error = "the signature written does not verify: " + Signature_Refusal_Text(Check) +
                "; nothing was written";
        return false;
    }
    if (!Staged.Commit(Error)) return false;
    // Filled only after the commit, so a failure leaves the caller's Signed untouched.
    Signed = Check.Signature;
    return true;
}
