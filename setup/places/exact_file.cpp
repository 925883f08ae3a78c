/*
 * Opens a file and keeps the handle only when the object behind it is the one its path names.
 * Open_Exact_File first works out the expected final path from the folder alone, then
 * Open_Checked_File opens or makes the file and lets Exact_File_Refusal judge the open handle.
 * Judging the handle and not the path matters, because a path can lead elsewhere a moment later
 * while the handle stays on the same file. The owner and identity functions take open handles for
 * the same reason.
 */
#include "setup/places/exact_file.h"

#include "tools/files/file_helpers.h"
#include "tools/texts/number_text.h"
#include "tools/texts/utf8_text.h"
#include "winui/wide_text.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

namespace {

// "\\?\C:\Dir" -> "C:\Dir", "\\?\UNC\server\share" -> "\\server\share".
std::u16string Shown(std::u16string Path) {
    // The longer prefix is tested first, since the shorter one matches it too. Position 7 is the
    // backslash after "UNC", so one more in front gives the usual two of a share path.
    if (Path.rfind(u"\\\\?\\UNC\\", 0) == 0) return u"\\" + Path.substr(7);
    if (Path.rfind(u"\\\\?\\", 0) == 0) return Path.substr(4);
    return Path;
}

// The folder part of a full path, ending with "\" (so that a drive's or share's root opens).
std::u16string Folder_Of(const std::u16string& Path) {
    const size_t last = Path.find_last_of(u'\\');
    return last == std::u16string::npos ? std::u16string() : Path.substr(0, last + 1);
}

// FILE_ID_INFO, which the headers of the oldest Windows that the installer runs on do not know.
struct TFile_Id_Info {
    ULONGLONG Volume_Serial;
    BYTE File_Id[16];
};
constexpr int File_Id_Info_Class = 18;

// Writes the bytes in memory order, so on a little-endian machine the 8-byte number 0x1234 becomes
// "3412000000000000". The text serves for comparing identities, not for reading a number back.
std::string Hex_Of(const void* Bytes, size_t Size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < Size; ++i) {
        const uint8_t byte = static_cast<const uint8_t*>(Bytes)[i];
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

} // namespace

std::u16string Final_Path(HANDLE Handle) {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    // A volume without a drive letter has no DOS name, so its GUID form is the second choice.
    for (DWORD flags : {FILE_NAME_NORMALIZED | VOLUME_NAME_DOS, FILE_NAME_NORMALIZED | VOLUME_NAME_GUID}) {
        DWORD length =
            GetFinalPathNameByHandleW(Handle, buffer.data(), static_cast<DWORD>(buffer.size()), flags);
        // On success the length excludes the closing null and is below the buffer size; a buffer
        // that is too small yields the size needed instead. The call is repeated once with that
        // room.
        if (length >= buffer.size()) {
            buffer.resize(length + 1);
            length =
                GetFinalPathNameByHandleW(Handle, buffer.data(), static_cast<DWORD>(buffer.size()), flags);
        }
        if (length > 0 && length < buffer.size())
            return Shown(std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), length));
    }
    return {};
}

std::u16string Folder_Final_Path(const std::u16string& Path, uint32_t& Error) {
    std::u16string opened = Path;
    // "D:" alone would mean the current folder of that drive, while "D:\" means its root.
    if (opened.empty() || opened.back() != u'\\') opened += u'\\';
    // Backup semantics are required to open a folder at all. Links are followed here on purpose,
    // because the caller wants the place the folder really is.
    winui::File_Handle folder(CreateFileW(winui::Wide(opened), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.Valid()) {
        Error = GetLastError();
        return {};
    }
    std::u16string path = Final_Path(folder.Get());
    Error = path.empty() ? GetLastError() : 0;
    // An empty path must come with a code other than 0, or callers would report a failure as
    // success.
    if (path.empty() && Error == 0) Error = ERROR_INVALID_NAME;
    return path;
}

TExact_File Open_Exact_File(const std::u16string& Path, uint32_t Access, uint32_t Share, TExact_Open How,
                            uint32_t Flags) {
    uint32_t error = 0;
    const std::u16string expected = Expected_Final_Path(Path, error);
    if (expected.empty()) {
        TExact_File result;
        result.Error = error;
        return result;
    }
    return Open_Checked_File(Path, expected, Access, Share, How, Flags);
}

TExact_File Open_Checked_File(const std::u16string& Path, const std::u16string& Expected, uint32_t Access,
                              uint32_t Share, TExact_Open How, uint32_t Flags, void* Security) {
    TExact_File result;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, Security, FALSE};
    // Only the CREATE_NEW call gets these rights; a file that already exists keeps its own.
    SECURITY_ATTRIBUTES* made_with = Security ? &attributes : nullptr;

    // A file that goes between the failed CREATE_NEW and the OPEN_EXISTING is tried again.
    for (int attempt = 0; attempt < 3 && !result.File.Valid(); ++attempt) {
        if (How != TExact_Open::Open_Only) {
            result.File.Reset(CreateFileW(winui::Wide(Path), Access | FILE_READ_ATTRIBUTES, Share, made_with,
                                          CREATE_NEW, Flags, nullptr));
            result.Created = result.File.Valid();
            result.Error = result.Created ? 0 : GetLastError();
            // Only a name that is already taken leads on to OPEN_EXISTING. Any other failure, such
            // as a missing folder, ends the loop with its code.
            if (result.Created || How == TExact_Open::Create_Only ||
                (result.Error != ERROR_FILE_EXISTS && result.Error != ERROR_ALREADY_EXISTS))
                break;
        }
        result.File.Reset(CreateFileW(winui::Wide(Path), Access | FILE_READ_ATTRIBUTES, Share, nullptr,
                                      OPEN_EXISTING, Flags, nullptr));
        result.Error = result.File.Valid() ? 0 : GetLastError();
        // Another round makes sense only when the file that blocked CREATE_NEW has vanished since;
        // with Open_Only the first answer is final.
        if (How == TExact_Open::Open_Only || result.Error != ERROR_FILE_NOT_FOUND) break;
    }
    if (!result.File.Valid()) return result;

    result.Refusal = Exact_File_Refusal(result.File.Get(), Expected, result.Error);
    // Both a refusal and a failed check close the handle, so a valid File means that the check was
    // passed. Created keeps its value, which tells the caller that a new file was left behind.
    if (!result.Refusal.empty() || result.Error != 0) result.File.Reset();
    return result;
}

std::u16string Expected_Final_Path(const std::u16string& Path, uint32_t& Error) {
    const std::u16string folder = Folder_Of(Path);
    // The folder part keeps its backslash, so "C:\Logs\run.txt" splits into "C:\Logs\" and
    // "run.txt". A path without a backslash, or ending in one, has no usable half and is refused.
    const std::u16string name = Path.substr(folder.size());
    if (folder.empty() || name.empty()) {
        Error = ERROR_INVALID_NAME;
        return {};
    }
    // Only the folder is resolved and the name is added as spelled. Resolving the whole path would
    // follow a link at the name itself, and the later comparison could no longer notice it.
    std::u16string expected = Folder_Final_Path(folder, Error);
    if (expected.empty()) return expected;
    // A root such as "C:\" already ends with a backslash, a deeper folder such as "C:\Logs" does
    // not.
    if (expected.back() != u'\\') expected += u'\\';
    return expected + name;
}

std::u16string Exact_File_Refusal(HANDLE File, const std::u16string& Expected, uint32_t& Error) {
    Error = 0;
    const std::u16string final_path = Final_Path(File);
    BY_HANDLE_FILE_INFORMATION information{};
    if (final_path.empty() || !GetFileInformationByHandle(File, &information)) {
        Error = GetLastError();
        // The refusal is empty both here and for an accepted file, so a code other than 0 is all
        // that tells them apart. Callers must look at both.
        if (Error == 0) Error = ERROR_INVALID_NAME;
        return {};
    }
    if (!Same_Path(final_path, Expected)) return u"it leads to " + final_path + u" (a link)";
    // The path comparison cannot reveal a hard link, since each of its names is a genuine path of
    // the file; the link count does.
    if (information.nNumberOfLinks != 1)
        return u"its file has " + Decimal_Text(static_cast<int64_t>(information.nNumberOfLinks)) +
               u" names (a hard link)";
    return {};
}

std::string Owner_Sid_Of(HANDLE Handle) {
    // The owner pointer refers into the descriptor, so the descriptor is freed only after the SID
    // has been turned into text.
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(Handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return {};
    wchar_t* text = nullptr;
    std::string sid;
    if (owner && ConvertSidToStringSidW(owner, &text)) {
        sid = Utf16_To_Utf8(reinterpret_cast<const char16_t*>(text));
        LocalFree(text);
    }
    LocalFree(descriptor);
    return sid;
}

std::string File_Identity(HANDLE File, uint64_t& Size) {
    LARGE_INTEGER size{};
    // Size stays untouched when it cannot be read.
    if (!GetFileSizeEx(File, &size)) return {};
    Size = static_cast<uint64_t>(size.QuadPart);
    return File_Identity(File);
}

std::string File_Identity(HANDLE File) {
    TFile_Id_Info id{};
    // This form has 16 + 1 + 32 = 49 characters and the fallback below 16 + 1 + 16 = 33, so
    // identities of the two forms never match, even for the same file.
    if (GetFileInformationByHandleEx(File, static_cast<FILE_INFO_BY_HANDLE_CLASS>(File_Id_Info_Class), &id, sizeof id))
        return Hex_Of(&id.Volume_Serial, sizeof id.Volume_Serial) + "-" + Hex_Of(id.File_Id, sizeof id.File_Id);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(File, &information)) return {};
    const uint64_t serial = information.dwVolumeSerialNumber;
    const uint64_t index = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return Hex_Of(&serial, sizeof serial) + "-" + Hex_Of(&index, sizeof index);
}
