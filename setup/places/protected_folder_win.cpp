/*
 * Reports the state Own_Folder() holds as an outcome for the journal's folder, and checks that an
 * open handle is the file its path names, using that same state's Expected path for files inside
 * it.
 */
#include "setup/places/protected_folder.h"

#include "setup/places/exact_file.h"
#include "setup/places/own_folder.h"
#include "tools/files/file_helpers.h"

#include <windows.h>

TFolder_Outcome Make_Protected_Folder(const std::u16string&, const std::u16string& Folder) {
    TFolder_Outcome outcome;
    const TOwn_Folder& own = Own_Folder();
    outcome.Final_Path = own.Expected;
    // The outcome starts as Failed, so a mismatch only adds a code; a refusal below leaves
    // System_Code at 0.
    if (own.Path.empty() || !Same_Path(Folder, own.Path)) {
        outcome.System_Code = ERROR_BAD_PATHNAME;
        return outcome;
    }
    if (!own.Refusal.empty()) {
        outcome.State = TFolder_State::Not_Itself;
        return outcome;
    }
    outcome.State = TFolder_State::Ready;
    return outcome;
}

bool Is_Opened_As_Named(void* Handle, const std::u16string& Path) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(Handle, &information) ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return false;
    uint32_t error = 0;
    // A file of the installer's own folder is compared with the path that folder must have, not
    // with wherever its folder leads now.
    const size_t name = Path.find_last_of(u'\\') + 1;
    const std::u16string own = Own_File_Path(u"");
    const std::u16string expected = !own.empty() && Same_Path(Path.substr(0, name), own)
                                        ? Own_Folder().Expected + u"\\" + Path.substr(name)
                                        : Expected_Final_Path(Path, error);
    // error is read last, so a code left by either helper fails the check even when no refusal
    // text came back.
    return !expected.empty() && Exact_File_Refusal(Handle, expected, error).empty() && error == 0;
}
