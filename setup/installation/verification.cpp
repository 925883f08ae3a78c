#include "setup/installation/verification.h"

#include "package/update_package.h"
#include "setup/trust/file_digests.h"
#include "setup/transaction/file_system.h"
#include "setup/installation/target_directory.h"
#include "signature/signature_crypto.h"
#include "tools/texts/number_text.h"
#include "winui/unique_handle.h"
#include "winui/wide_text.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The digest's hex digits, or "unknown" when the system could not compute it.
std::u16string Digest_Of(TSha256& Hash) {
    std::array<uint8_t, 32> digest{};
    return Hash.Finish(digest) ? Digest_Text(digest) : std::u16string(u"unknown");
}

std::u16string Size_Text(uint64_t Size) {
    return Decimal_Text(Size) + u" bytes";
}

// Compares the file Path with Content; the state as the record names it, empty when equal.
std::u16string Compare_File(const std::u16string& Path, std::span<const uint8_t> Content) {
    winui::File_Handle file(CreateFileW(winui::Wide(Path), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return u"missing";
        return u"cannot be read, system error " + Decimal_Text(code);
    }
    TSha256 installed;
    std::vector<uint8_t> chunk(1 << 16);
    uint64_t size = 0;
    bool equal = true;
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr))
            return u"cannot be read, system error " + Decimal_Text(GetLastError());
        if (read == 0) break;
        if (equal) {
            equal =
                size + read <= Content.size() && std::equal(chunk.begin(), chunk.begin() + read,
                                                            Content.begin() + static_cast<ptrdiff_t>(size));
        }
        installed.Add(std::span<const uint8_t>(chunk.data(), read));
        size += read;
    }
    if (equal && size == Content.size()) return {};
    TSha256 package;
    package.Add(Content);
    return u"different: installed " + Size_Text(size) + u", SHA-256 " + Digest_Of(installed) + u"; package " +
           Size_Text(Content.size()) + u", SHA-256 " + Digest_Of(package);
}

// The first target's path when it is marked "#": the directory asked once (the unattended
// operator answers with /DIR), never checked by asking again, since a verifying run waits for
// nobody. False when nobody gave one; an empty Target when the server kind finds no program
// there (the record says why).
bool Settle_Marked_Target(TFile_System& Files, TOperator& Operator, const TVerify_Report& Report,
                          std::u16string& Target) {
    const std::u16string& first = Update_Package.Target_Files[1];
    std::u16string entry = Target_Proposal(first);
    const bool single_program = Names_Single_Program(entry);
    if (Operator.Ask_Directory(Directory_Question(single_program), entry) != TAnswer::Yes) return false;
    const std::u16string directory = Directory_Of(Files, entry);
    if (single_program) {
        Target = directory + u"DORNE.Exe";
        return true;
    }
    Target.clear();
    if (Files.Kind_Of(directory) != TPath_Kind::Folder) {
        Report(u"Verified", directory + u"  -  missing: the server folder does not exist");
        return true;
    }
    if (!Any_Entry(Files, directory + u"RQ*.Exe")) {
        Report(u"Verified", directory + u"RQ*.Exe  -  missing: the server folder holds no server program");
        return true;
    }
    // The installed server program is the newest numbered one, not the next number.
    std::u16string name = Highest_Version_Name(Files, directory, std::u16string(Server_Mask));
    if (name.empty()) {
        Report(u"Verified", directory + u"RQ_nnnn.Exe  -  missing: no numbered server program");
        return true;
    }
    Target = directory + name;
    return true;
}

} // namespace

TVerify_Outcome Verify_Package(TFile_System& Files, TOperator& Operator, const TVerify_Report& Report) {
    const TUpdate_Package& package = Update_Package;
    bool installed = true;
    for (int block = 1; block <= package.File_Count; ++block) {
        std::u16string target = package.Target_Files[block];
        if (block == 1 && !target.empty() && target[0] == u'#') {
            if (!Settle_Marked_Target(Files, Operator, Report, target)) return TVerify_Outcome::Unanswerable;
            if (target.empty()) {
                installed = false;
                continue;
            }
        }
        std::u16string state = Compare_File(target, Block_Content(package, Package_Buffer, block));
        Report(u"Verified", target + u"  -  " + (state.empty() ? u"equal" : state));
        installed = installed && state.empty();
    }
    return installed ? TVerify_Outcome::Installed : TVerify_Outcome::Not_Installed;
}
