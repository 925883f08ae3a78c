/*
 * Walks a folder path from its root downwards and holds each checked level open while the next one
 * is opened or made. Alongside the path as spelled it builds the final path expected at that
 * depth, and a level whose handle reports another place is refused. The order is the point: a
 * level joins the chain only after its checks, and nothing is made below it before that. An early
 * return still carries the levels held so far, so callers must look at Error and Refusal, not at
 * Levels.
 */
#include "setup/places/folder_chain.h"

#include "setup/places/exact_file.h"
#include "setup/places/protected_folder.h"
#include "tools/files/file_helpers.h"
#include "winui/wide_text.h"

#include <windows.h>

namespace {

// "D:\" of D:\..., "\\server\share\" of \\server\share\...; empty for anything else.
std::u16string Root_Of(const std::u16string& Path) {
    if (Path.size() >= 3 && Path[1] == u':' && Path[2] == u'\\') return Path.substr(0, 3);
    if (Path.rfind(u"\\\\", 0) != 0) return {};
    const size_t server = Path.find(u'\\', 2);
    if (server == std::u16string::npos || server == 2) return {};
    // "\\srv\data\logs" gives "\\srv\data\", and "\\srv\data" gets its last backslash added;
    // "\\srv" alone gives nothing.
    const size_t share = Path.find(u'\\', server + 1);
    if (share == server + 1) return {};
    return share == std::u16string::npos ? Path + u"\\" : Path.substr(0, share + 1);
}

std::u16string Without_Last_Separator(std::u16string Path) {
    // Stopping at three characters keeps the backslash of "C:\", without which it would no longer
    // name the root.
    while (Path.size() > 3 && Path.back() == u'\\')
        Path.pop_back();
    return Path;
}

winui::File_Handle Open_Level(const std::u16string& Level, DWORD Access) {
    // Opening the reparse point itself lets the caller see a link's own attributes instead of
    // those of its target.
    return winui::File_Handle(CreateFileW(winui::Wide(Level), Access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                          nullptr));
}

} // namespace

TFolder_Chain Open_Folder_Chain(const std::u16string& Folder, bool Make, const std::string* Running_User) {
    TFolder_Chain chain;
    const std::u16string root = Root_Of(Folder);
    if (root.empty()) {
        chain.Error = ERROR_INVALID_NAME;
        return chain;
    }
    chain.Local = GetDriveTypeW(winui::Wide(root)) != DRIVE_REMOTE;
    const bool owners = Running_User && chain.Local;
    // The root is followed: if X: stands for C:\Data, the levels of X:\Logs are expected below
    // C:\Data.
    std::u16string expected = Without_Last_Separator(Folder_Final_Path(root, chain.Error));
    if (expected.empty()) return chain;
    // Data access: a handle for attributes alone would not stop a rename.
    const DWORD access = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | (owners ? READ_CONTROL : 0);
    // For "D:\Logs\Run" the first pass takes "Logs" from position 3 and the second "Run" from
    // position 8. A path that is only a root yields no levels.
    for (size_t start = root.size(); start < Folder.size();) {
        size_t end = Folder.find(u'\\', start);
        if (end == std::u16string::npos) end = Folder.size();
        const std::u16string name = Folder.substr(start, end - start);
        start = end + 1;
        // Doubled or closing backslashes give empty names, which are not levels.
        if (name.empty()) continue;
        const std::u16string level = Folder.substr(0, end);
        if (expected.back() != u'\\') expected += u'\\';
        expected += name;
        winui::File_Handle handle = Open_Level(level, access);
        if (!handle.Valid() && Make &&
            (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)) {
            // Inside a level that was checked and is held: nobody can have put a link above it.
            if (!CreateDirectoryW(winui::Wide(level), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
                chain.Error = GetLastError();
                return chain;
            }
            // A folder just made, or made by someone else in between, is opened again and passes
            // the same checks as one that was there before.
            handle = Open_Level(level, access);
        }
        if (!handle.Valid()) {
            chain.Error = GetLastError();
            return chain;
        }
        BY_HANDLE_FILE_INFORMATION information{};
        if (!GetFileInformationByHandle(handle.Get(), &information)) {
            chain.Error = GetLastError();
            return chain;
        }
        if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            chain.Refusal = u"its folder " + level + u" is a link or a junction";
            return chain;
        }
        const std::u16string final_path = Without_Last_Separator(Final_Path(handle.Get()));
        if (!Same_Path(final_path, expected)) {
            chain.Refusal = u"its folder " + level + u" leads to " + final_path + u" (a link)";
            return chain;
        }
        if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            chain.Error = ERROR_DIRECTORY;
            return chain;
        }
        if (owners) {
            const std::string owner = Owner_Sid_Of(handle.Get());
            if (!Owner_Is_Trusted(owner, *Running_User)) {
                chain.Refusal = u"its folder " + level + u" is owned by " +
                                std::u16string(owner.begin(), owner.end()) + u", not by an administrator";
                return chain;
            }
        }
        // From here on the held handle keeps this level in place while the next is opened.
        chain.Levels.push_back(std::move(handle));
    }
    return chain;
}
