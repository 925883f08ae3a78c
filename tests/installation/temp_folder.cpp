/*
 * Gives the installation tests real files to work on: a folder of their own, plain reading and
 * writing, listings and past dates. A folder is emptied before use and removed with its owner,
 * both by the same recursive removal. That removal and the tree comparison find their entries
 * through the sorted name listing, so paths passed to them must end in "\".
 */
#include "tests/installation/temp_folder.h"

#include "setup/installation/installation_plan_names.h"
#include "tools/texts/number_text.h"
#include "winui/unique_handle.h"

#include <algorithm>

namespace {

void Remove_Tree(const std::u16string& Folder) {
    for (const std::u16string& name : Names_In(Folder)) {
        std::u16string path = Folder + name;
        DWORD attributes = GetFileAttributesW(Wide(path));
        // DeleteFileW refuses a read-only file, and some tests set that attribute. The old
        // attributes are read first to tell folders from files.
        SetFileAttributesW(Wide(path), FILE_ATTRIBUTE_NORMAL);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            Remove_Tree(path + u"\\");
        else
            DeleteFileW(Wide(path));
    }
    RemoveDirectoryW(Wide(Folder));
}

} // namespace

std::string Narrow(const std::u16string& Text) {
    std::string out;
    for (char16_t c : Text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

Temp_Folder::Temp_Folder() {
    static int counter = 0;
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    m_Path = reinterpret_cast<const char16_t*>(base);
    // The process number separates test programs running at once, the counter the folders within
    // one program.
    m_Path += u"parvel_installation_" + Decimal_Text(GetCurrentProcessId()) + u"_" + Decimal_Text(++counter) +
              u"\\";
    // Windows reuses process numbers, so an earlier program may have left a folder of this name.
    Remove_Tree(m_Path);
    CreateDirectoryW(Wide(m_Path), nullptr);
}

Temp_Folder::~Temp_Folder() {
    Remove_Tree(m_Path);
}

void Write_File(const std::u16string& Path, const std::string& Content) {
    winui::File_Handle file(
        CreateFileW(Wide(Path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    WriteFile(file.Get(), Content.data(), static_cast<DWORD>(Content.size()), &written, nullptr);
}

std::optional<std::string> Read_File(const std::u16string& Path) {
    // Sharing everything allows reading a file that another handle has open, provided that handle
    // shares reading.
    winui::File_Handle file(CreateFileW(Wide(Path), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
    // No value means the file could not be opened; an empty file gives an empty string.
    if (!file.Valid()) return std::nullopt;
    std::string content;
    char block[4096];
    DWORD read = 0;
    while (ReadFile(file.Get(), block, sizeof block, &read, nullptr) && read > 0)
        content.append(block, read);
    return content;
}

bool Exists(const std::u16string& Path) {
    return GetFileAttributesW(Wide(Path)) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::u16string> Names_In(const std::u16string& Folder) {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW found;
    std::u16string mask = Folder + u"*";
    winui::Find_Handle search(FindFirstFileW(Wide(mask), &found));
    if (!search.Valid()) return names;
    do {
        std::u16string name = reinterpret_cast<const char16_t*>(found.cFileName);
        if (name != u"." && name != u"..") names.push_back(name);
    } while (FindNextFileW(search.Get(), &found));
    std::sort(names.begin(), names.end());
    return names;
}

TCivil_Date Days_Ago(int Days) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME time;
    SystemTimeToFileTime(&now, &time);
    ULARGE_INTEGER ticks{};
    ticks.LowPart = time.dwLowDateTime;
    ticks.HighPart = time.dwHighDateTime;
    // File times count steps of 100 nanoseconds, so one day is 864,000,000,000 steps. Subtracting
    // there lets the conversion back handle month and year ends.
    ticks.QuadPart -= static_cast<uint64_t>(Days) * 24 * 3600 * 10'000'000ULL;
    time.dwLowDateTime = ticks.LowPart;
    time.dwHighDateTime = ticks.HighPart;
    SYSTEMTIME then;
    FileTimeToSystemTime(&time, &then);
    return {then.wYear, then.wMonth, then.wDay};
}

std::map<std::u16string, std::optional<std::string>> Tree_Of(const std::u16string& Folder) {
    std::map<std::u16string, std::optional<std::string>> tree;
    for (const std::u16string& name : Names_In(Folder)) {
        std::u16string path = Folder + name;
        DWORD attributes = GetFileAttributesW(Wide(path));
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            tree[name] = std::nullopt;
            // Entries below a folder get its name in front: NEW.Dll in "sub" becomes
            // "sub\NEW.Dll".
            for (const auto& [below, content] : Tree_Of(path + u"\\"))
                tree[name + u"\\" + below] = content;
        } else {
            tree[name] = Read_File(path);
        }
    }
    return tree;
}
