/*
 * Gives every target file its "File before" line while reading a file only once where its safety
 * copy reads it anyway. TFiles_Before::Note comes first and either hashes a target at once or puts
 * it in m_Owed. A TCopy_Digest then accompanies each copy, lends it a hash if the path is owed,
 * and settles the debt afterwards. Note_Owed comes last and settles what no copy took. Taking a
 * path out of m_Owed is what keeps its line from being written twice.
 */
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

// Compared through the file system, since the same file may be spelled differently in the list and
// in the package. An empty list gives false.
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

} // namespace

// Takes Path's owed lines off: the target files as the package names them (a list may spell
// them otherwise).
std::vector<std::u16string> TFiles_Before::Take_Owed(const std::u16string& Path) {
    std::vector<std::u16string> taken;
    for (auto at = m_Owed.begin(); at != m_Owed.end();) {
        if (m_Files.Same_Path(*at, Path)) {
            taken.push_back(*at);
            // erase returns the following entry, so the iterator advances only in the other
            // branch; advancing in both would skip entries.
            at = m_Owed.erase(at);
        } else {
            ++at;
        }
    }
    return taken;
}

bool TFiles_Before::Owes(const std::u16string& Path) const {
    for (const std::u16string& owed : m_Owed)
        if (m_Files.Same_Path(owed, Path)) return true;
    return false;
}

// An empty file gets the digest of zero bytes, not "new file", which is kept for a missing file or
// folder.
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
        // A failure midway drops the partial hash, so a digest always covers the whole file.
        if (uint32_t code = Files.Read(file.Id(), block.data(), block.size(), read))
            return u"not readable, system error " + Decimal_Text(code);
        if (read == 0) break;
        hash.Add(std::span<const uint8_t>(block.data(), read));
    }
    return Finished_Digest_Text(hash);
}

void TFiles_Before::Note(const TUpdate_Package& Package, TOperator& Operator) {
    TFile_System& Files = m_Files;
    m_Owed.clear();
    // Stays true for an empty rename list, which can move nothing away.
    bool renames_only_targets = true;
    For_Each_List_Item(Package.Rename_List, [&](const std::u16string& Path) {
        renames_only_targets = renames_only_targets && Is_Target(Files, Package, Path);
    });
    // Outside update mode this is false and every target is hashed at once.
    const bool copies_read = Package.Package_Mode == u'U' && renames_only_targets;
    for (int k = 1; k <= Package.File_Count && k <= Max_Package_Files; ++k) {
        const std::u16string& path = Package.Target_Files[k];
        const TPath_Kind kind = copies_read ? Files.Kind_Of(path) : TPath_Kind::None;
        // With targets A and B, A on the copy list and B on the rename list, A is owed and B is
        // hashed now, because a rename reads no content. If the rename list also held a C that is
        // no target, both would be hashed now.
        if ((kind == TPath_Kind::File || kind == TPath_Kind::Read_Only_File) &&
            On_List(Files, Package.Copy_List, path) && !On_List(Files, Package.Rename_List, path)) {
            m_Owed.push_back(path);
            continue;
        }
        Note_Line(path, File_Digest_Text(Files, path), Operator);
    }
}

TCopy_Digest::TCopy_Digest(TFiles_Before* Before, const std::u16string& Path)
    : m_Before(Before), m_Path(Path) {
    // Only looks the path up; the entry stays owed until Note, so a copy that never gets that far
    // leaves it to Note_Owed.
    if (m_Before && m_Before->Owes(Path)) m_Hash = std::make_unique<TSha256>();
}

// Defined here because the header only declares TSha256, and unique_ptr needs the complete type to
// delete it.
TCopy_Digest::~TCopy_Digest() = default;

void TCopy_Digest::Note(uint32_t Copy_Code, TOperator& Operator) {
    if (!m_Before) return;
    const std::vector<std::u16string> targets = m_Before->Take_Owed(m_Path);
    if (targets.empty()) return;
    // A copy that failed, or was not made (its name taken already), read not all of the file.
    const std::u16string digest = m_Hash && Copy_Code == 0 ? Finished_Digest_Text(*m_Hash)
                                                           : File_Digest_Text(m_Before->m_Files, m_Path);
    // One digest serves every spelling under which the package names this file.
    for (const std::u16string& target : targets)
        Note_Line(target, digest, Operator);
    // The hash is finished and can take no more bytes; from here on Hash() returns null.
    m_Hash.reset();
}

void TFiles_Before::Note_Owed(TOperator& Operator) {
    while (!m_Owed.empty()) {
        // A copy, not a reference: Take_Owed erases this very entry. It removes at least that one,
        // so the loop ends.
        const std::u16string path = m_Owed.front();
        const std::u16string digest = File_Digest_Text(m_Files, path);
        for (const std::u16string& target : Take_Owed(path))
            Note_Line(target, digest, Operator);
    }
}
