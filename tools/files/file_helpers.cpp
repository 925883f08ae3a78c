#include "tools/files/file_helpers.h"

#include "tools/files/find_handle.h"
#include "tools/files/system_codes.h"
#include "tools/texts/error_proc.h"
#include "winui/wide_text.h"

static_assert(System_File_Not_Found == ERROR_FILE_NOT_FOUND && System_Access_Denied == ERROR_ACCESS_DENIED);
static_assert(Attribute_Read_Only == FILE_ATTRIBUTE_READONLY && Attribute_Hidden == FILE_ATTRIBUTE_HIDDEN &&
              Attribute_System == FILE_ATTRIBUTE_SYSTEM && Attribute_Directory == FILE_ATTRIBUTE_DIRECTORY);

namespace {

constexpr char16_t Separator = u'\\';

bool Ends_With_Separator(const std::u16string& path) {
    return !path.empty() && path.back() == Separator;
}

// Removes characters from the end, at least one, until the text is empty or ends with "\".
void Drop_Last_Component(std::u16string& path) {
    do {
        path.pop_back();
    } while (!path.empty() && !Ends_With_Separator(path));
}

// A directory (ending with "\") exists when a search inside it finds anything; FindFirstFileW
// does not filter by attributes, so every kind of entry counts.
bool Directory_Has_Entries(const std::u16string& directory) {
    return TFind_Handle(directory + u"*.*").Found();
}

// Directory ends with "\". Creates it after its parent; the search afterwards decides, so a
// directory that another process made meanwhile counts as made.
bool Ensure_Directory(const std::u16string& directory) {
    if (Directory_Has_Entries(directory)) return true;
    std::u16string parent = directory;
    parent.pop_back();
    while (!parent.empty() && !Ends_With_Separator(parent))
        parent.pop_back();
    // A root without any entry counts as missing: it cannot be made.
    if (parent.empty()) return false;
    if (!Ensure_Directory(parent)) return false;
    CreateDirectoryW(winui::Wide(directory), nullptr);
    return Directory_Has_Entries(directory);
}

} // namespace

bool Force_Path(const std::u16string& Path) {
    if (Path.empty()) return true;
    std::u16string directory = Path;
    // Only the last component can be a file name, and only when the path does not end with
    // "\": a dot in a directory name (C:\Program Files\Measure 2.1\) must not cut the path.
    if (!Ends_With_Separator(directory)) {
        const size_t last_separator = directory.rfind(Separator);
        const size_t last_start = last_separator == std::u16string::npos ? 0 : last_separator + 1;
        if (directory.find(u'.', last_start) != std::u16string::npos) Drop_Last_Component(directory);
    }
    if (directory.empty()) {
        Error_Proc(u"No path specified!");
        return true;
    }
    if (!Ends_With_Separator(directory)) directory += Separator;
    return Ensure_Directory(directory);
}

bool File_Exists(const std::u16string& Name) {
    return TFind_Handle(Name).Found();
}

std::vector<TFound_Entry> Find_Entries(const std::u16string& Mask) {
    std::vector<TFound_Entry> entries;
    TFind_Handle search(Mask);
    if (!search.Found()) return entries;
    do {
        const WIN32_FIND_DATAW& entry = search.Entry();
        entries.push_back({std::u16string(reinterpret_cast<const char16_t*>(entry.cFileName)),
                           static_cast<uint32_t>(entry.dwFileAttributes)});
    } while (search.Next());
    return entries;
}

bool Same_Path(const std::u16string& A, const std::u16string& B) {
    return CompareStringOrdinal(winui::Wide(A), static_cast<int>(A.size()), winui::Wide(B),
                                static_cast<int>(B.size()), TRUE) == CSTR_EQUAL;
}
