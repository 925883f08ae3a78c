#include "setup/installation/files_before.h"

#include "package/update_package.h"
#include "setup/installation/installation_plan_names.h"
#include "setup/transaction/file_system.h"
#include "setup/trust/file_digests.h"
#include "signature/signature_crypto.h"
#include "tools/files/system_codes.h"
#include "tools/texts/number_text.h"

#include <vector>

namespace {

constexpr size_t Block_Size = 256 * 1024;

// The target files whose lines their copies owe, each as often as the package names it.
std::vector<std::u16string> Owed;

bool On_List(TFile_System& Files, const std::u16string& List, const std::u16string& Path) {
    bool found = false;
    For_Each_List_Item(List,
                       [&](const std::u16string& Item) { found = found || Files.Same_Path(Item, Path); });
    return found;
}

bool Is_Target(TFile_System& Files, const TUpdate_Package& Package, const std::u16string& Path) {
    for (int k = 1; k <= Package.File_Count && k <= Max_Package_Files; ++k)
        if (Files.Same_Path(Package.Target_Files[k], Path)) return true;
    return false;
}

void Note_Line(const std::u16string& Path, const std::u16string& Digest, TOperator& Operator) {
    Operator.Note(u"File before", Path + u"  -  " + Digest);
}

// Takes Path's owed lines off: the target files as the package names them (a list may spell
// them otherwise).
std::vector<std::u16string> Take_Owed(TFile_System& Files, const std::u16string& Path) {
    std::vector<std::u16string> taken;
    for (auto at = Owed.begin(); at != Owed.end();) {
        if (Files.Same_Path(*at, Path)) {
            taken.push_back(*at);
            at = Owed.erase(at);
        } else {
            ++at;
        }
    }
    return taken;
}

} // namespace

std::u16string File_Digest_Text(TFile_System& Files, const std::u16string& Path) {
    TOpen_File file(Files);
    if (uint32_t code = Files.Open_For_Reading(Path, file.Receiver())) {
        if (code == System_File_Not_Found || code == System_Path_Not_Found) return u"new file";
        return u"not readable, system error " + Decimal_Text(code);
    }
    TSha256 hash;
    std::vector<uint8_t> block(Block_Size);
    for (;;) {
        size_t read = 0;
        if (uint32_t code = Files.Read(file.Id(), block.data(), block.size(), read))
            return u"not readable, system error " + Decimal_Text(code);
        if (read == 0) break;
        hash.Add(std::span<const uint8_t>(block.data(), read));
    }
    return Finished_Digest_Text(hash);
}

void Note_Files_Before(TFile_System& Files, const TUpdate_Package& Package, TOperator& Operator) {
    Owed.clear();
    bool renames_only_targets = true;
    For_Each_List_Item(Package.Rename_List, [&](const std::u16string& Path) {
        renames_only_targets = renames_only_targets && Is_Target(Files, Package, Path);
    });
    const bool copies_read = Package.Package_Mode == u'U' && renames_only_targets;
    for (int k = 1; k <= Package.File_Count && k <= Max_Package_Files; ++k) {
        const std::u16string& path = Package.Target_Files[k];
        const TPath_Kind kind = copies_read ? Files.Kind_Of(path) : TPath_Kind::None;
        if ((kind == TPath_Kind::File || kind == TPath_Kind::Read_Only_File) &&
            On_List(Files, Package.Copy_List, path) && !On_List(Files, Package.Rename_List, path)) {
            Owed.push_back(path);
            continue;
        }
        Note_Line(path, File_Digest_Text(Files, path), Operator);
    }
}

TCopy_Digest::TCopy_Digest(TFile_System& Files, const std::u16string& Path) : m_Files(Files), m_Path(Path) {
    for (const std::u16string& owed : Owed)
        if (m_Files.Same_Path(owed, Path)) {
            m_Hash = std::make_unique<TSha256>();
            break;
        }
}

TCopy_Digest::~TCopy_Digest() = default;

void TCopy_Digest::Note(uint32_t Copy_Code, TOperator& Operator) {
    const std::vector<std::u16string> targets = Take_Owed(m_Files, m_Path);
    if (targets.empty()) return;
    // A copy that failed, or was not made (its name taken already), read not all of the file.
    const std::u16string digest =
        m_Hash && Copy_Code == 0 ? Finished_Digest_Text(*m_Hash) : File_Digest_Text(m_Files, m_Path);
    for (const std::u16string& target : targets)
        Note_Line(target, digest, Operator);
    m_Hash.reset();
}

void Note_Owed_Files_Before(TFile_System& Files, TOperator& Operator) {
    while (!Owed.empty()) {
        const std::u16string path = Owed.front();
        const std::u16string digest = File_Digest_Text(Files, path);
        for (const std::u16string& target : Take_Owed(Files, path))
            Note_Line(target, digest, Operator);
    }
}
