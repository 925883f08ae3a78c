/*
 * Built on the TFile_System interface alone, so it works the same over Win32 and over a file
 * system in memory; the mask match uses plain strings and touches no file.
 */
#include "setup/transaction/file_system.h"

#include "tools/files/system_codes.h"

#include <cwctype>
#include <vector>

namespace {

char16_t Upper(char16_t C) {
    return static_cast<char16_t>(std::towupper(static_cast<wint_t>(C)));
}

} // namespace

uint32_t TOpen_File::Close() {
    if (m_Id == 0) return 0;
    // Cleared before the call, so that the destructor does not close the id again after a failed
    // close.
    TFile_Id id = m_Id;
    m_Id = 0;
    return m_System.Close(id);
}

bool Any_Entry(TFile_System& Files, const std::u16string& Mask) {
    return !Files.List(Mask).empty();
}

uint32_t Make_Folder_Path(TFile_System& Files, const std::u16string& Path) {
    std::u16string level = Path;
    while (!level.empty() && (level.back() == u'\\' || level.back() == u'/'))
        level.pop_back();
    std::vector<std::u16string> missing;
    // "C:" and "\\server\share" are there or not: nothing to make.
    while (level.size() > 2 && Files.Kind_Of(level) == TPath_Kind::None) {
        // Gathered from the deepest level upwards and made in reverse: with only C:\a there,
        // C:\a\b\c gives C:\a\b\c and C:\a\b, and C:\a\b is made first.
        missing.push_back(level);
        size_t last = level.find_last_of(u"\\/");
        if (last == std::u16string::npos) break;
        level.resize(last);
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder)
        if (uint32_t code = Files.Make_Folder(*folder)) return code;
    return 0;
}

bool Matches_Mask(std::u16string_view Name, std::u16string_view Mask) {
    // Iterative wildcard match: on a mismatch, the last "*" takes one character more.
    size_t n = 0, m = 0, star = std::u16string_view::npos, resume = 0;
    while (n < Name.size()) {
        if (m < Mask.size() && (Mask[m] == u'?' || Upper(Mask[m]) == Upper(Name[n]))) {
            ++n;
            ++m;
        } else if (m < Mask.size() && Mask[m] == u'*') {
            star = m++;
            resume = n;
        } else if (star != std::u16string_view::npos) {
            // For "RQ_a.b.exe" and "RQ_*.Exe", the first "." fits but "b" is not "E", so the star
            // grows until it holds "a.b".
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m < Mask.size() && Mask[m] == u'*')
        ++m;
    return m == Mask.size();
}
