#include "setup/installation/copy_and_exchange.h"

#include "package/update_package.h"
#include "setup/installation/file_digests.h"
#include "setup/installation/installation_plan_names.h"
#include "tools/dates/date_format.h"
#include "tools/files/file_helpers.h"
#include "tools/files/system_codes.h"
#include "tools/texts/language_text.h"
#include "tools/texts/number_text.h"
#include "winui/unique_handle.h"
#include "winui/wide_text.h"

#include <windows.h>

#include <vector>

namespace {

constexpr DWORD Copy_Block_Size = 16384;
constexpr double Safety_Copy_Keep_Days = 7.0;

using winui::File_Handle;
using winui::Wide;

// The code of the failure that just happened; a short write without a code means a full disk.
uint32_t Failure_Code(DWORD Fallback) {
    DWORD code = GetLastError();
    return code != 0 ? code : Fallback;
}

// Folder of Path for the new file that is written beside it.
std::u16string Folder_Of(const std::u16string& Path) {
    size_t last = Path.find_last_of(u"\\/");
    return last == std::u16string::npos ? u"." : Path.substr(0, last + 1);
}

bool Write_All(HANDLE File, const uint8_t* Data, size_t Length) {
    while (Length > 0) {
        DWORD chunk = Length > (1u << 20) ? (1u << 20) : static_cast<DWORD>(Length);
        DWORD written = 0;
        if (!WriteFile(File, Data, chunk, &written, nullptr) || written != chunk) return false;
        Data += chunk;
        Length -= chunk;
    }
    return true;
}

// Names of the safety copies of one file, as the directory search returns them.
std::vector<std::u16string> Safety_Copies_Of(const std::u16string& Mask) {
    std::vector<std::u16string> names;
    for (const TFound_Entry& entry : Find_Entries(Mask)) {
        uint32_t kind = entry.Attributes;
        if (kind == Attribute_System || kind == Attribute_Volume_Label || kind == Attribute_Directory)
            continue;
        std::u16string trimmed = Trim_Text(entry.Name);
        if (trimmed.empty() || trimmed[0] == u'.') continue;
        names.push_back(entry.Name);
    }
    return names;
}

} // namespace

uint32_t Rename_File(const std::u16string& Path, const std::u16string& New_Name) {
    return MoveFileW(Wide(Path), Wide(New_Name)) ? 0 : Failure_Code(ERROR_ACCESS_DENIED);
}

uint32_t Copy_File_Checked(const std::u16string& Path, const std::u16string& Copy_Name) {
    File_Handle source(CreateFileW(Wide(Path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!source.Valid()) return Failure_Code(ERROR_OPEN_FAILED);
    File_Handle copy(CreateFileW(Wide(Copy_Name), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!copy.Valid()) return Failure_Code(ERROR_OPEN_FAILED);
    uint32_t code = 0;
    std::vector<uint8_t> block(Copy_Block_Size);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(source.Get(), block.data(), Copy_Block_Size, &read, nullptr)) {
            code = Failure_Code(ERROR_READ_FAULT);
            break;
        }
        if (read == 0) break;
        DWORD written = 0;
        if (!WriteFile(copy.Get(), block.data(), read, &written, nullptr) || written != read) {
            code = Failure_Code(ERROR_DISK_FULL);
            break;
        }
    }
    if (code == 0 && !FlushFileBuffers(copy.Get())) code = Failure_Code(ERROR_WRITE_FAULT);
    if (!copy.Close() && code == 0) code = Failure_Code(ERROR_WRITE_FAULT);
    if (code != 0) DeleteFileW(Wide(Copy_Name));
    return code;
}

TReplace_Outcome Replace_File_Contents(const std::u16string& Path, const uint8_t* Data, size_t Length,
                                       uint32_t& Code) {
    Code = 0;
    // A read-only target refuses to be replaced, as it refuses to be opened for writing.
    DWORD attributes = GetFileAttributesW(Wide(Path));
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
        Code = ERROR_ACCESS_DENIED;
        return TReplace_Outcome::Open_Failed;
    }
    wchar_t new_name[MAX_PATH];
    if (!GetTempFileNameW(Wide(Folder_Of(Path)), L"pvl", 0, new_name)) {
        Code = Failure_Code(ERROR_OPEN_FAILED);
        return TReplace_Outcome::Open_Failed;
    }
    File_Handle file(
        CreateFileW(new_name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        Code = Failure_Code(ERROR_OPEN_FAILED);
        DeleteFileW(new_name);
        return TReplace_Outcome::Open_Failed;
    }
    bool written = Write_All(file.Get(), Data, Length) && FlushFileBuffers(file.Get());
    if (!written) Code = Failure_Code(ERROR_DISK_FULL);
    if (!file.Close() && written) {
        Code = Failure_Code(ERROR_WRITE_FAULT);
        written = false;
    }
    if (!written) {
        DeleteFileW(new_name);
        return TReplace_Outcome::Write_Failed;
    }
    if (!MoveFileExW(new_name, Wide(Path), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        Code = Failure_Code(ERROR_ACCESS_DENIED);
        DeleteFileW(new_name);
        return TReplace_Outcome::Open_Failed;
    }
    return TReplace_Outcome::Written;
}

void Report_Open_Error(const std::u16string& Path, TOperator& Operator) {
    // Only the fixed parts are language texts: a "~" in the path (PROGRA~1) must not split it.
    Operator.Show_Message(Language_Text(u"Impossible to open the file ~Datei ") + Path +
                          Language_Text(u" for writing !!~ kann nicht ge\u00f6ffnet werden !!"));
}

void Report_Write_Error(const std::u16string& Path, TOperator& Operator) {
    Operator.Show_Message(Language_Text(u"Error during writing the file ~Fehler beim Schreiben der Datei ") +
                          Path + u" !!");
}

bool Write_Block_File(const std::u16string& Path, int32_t Position, int32_t Length, TOperator& Operator) {
    Force_Path(Directory_Part(Path));
    if (Path.empty()) {
        Report_Open_Error(Path, Operator);
        Operator.File_Done(TFile_Action::Written, Path, ERROR_INVALID_NAME);
        return false;
    }
    if (Position < 1 || Length < 0 || Length > Package_Buffer_Size - (Position - 1)) {
        Report_Write_Error(Path, Operator);
        Operator.File_Done(TFile_Action::Written, Path, ERROR_INVALID_DATA);
        return false;
    }
    uint32_t code = 0;
    TReplace_Outcome outcome = Replace_File_Contents(Path, Package_Buffer.Data() + (Position - 1),
                                                     static_cast<size_t>(Length), code);
    if (outcome == TReplace_Outcome::Open_Failed) Report_Open_Error(Path, Operator);
    if (outcome == TReplace_Outcome::Write_Failed) Report_Write_Error(Path, Operator);
    Operator.File_Done(TFile_Action::Written, Path, code);
    if (outcome == TReplace_Outcome::Written)
        Operator.Note(u"File written",
                      Path + u"  -  " +
                          Bytes_Digest_Text(std::span<const uint8_t>(Package_Buffer.Data() + (Position - 1),
                                                                     static_cast<size_t>(Length))));
    return outcome == TReplace_Outcome::Written;
}

std::u16string Erase_Old_Safety_Copies(const std::u16string& List, TOperator& Operator) {
    std::u16string report;
    double now = Now_Date_Time();
    For_Each_List_Item(List, [&](const std::u16string& Path) {
        std::u16string directory = Directory_Part(Path);
        std::u16string mask = Safety_Copy_Mask(Path);
        size_t date_at = Safety_Copy_Date_Offset(mask);
        std::vector<std::u16string> names = Safety_Copies_Of(mask);
        if (names.size() <= 2) return;
        size_t rounds = names.size() - 2;
        for (size_t round = 0; round < rounds; ++round) {
            size_t candidate = names.size();
            double oldest = now;
            for (size_t i = 0; i < names.size(); ++i) {
                double date = 0;
                if (names[i].size() < date_at + 10 ||
                    !Read_Safety_Copy_Date(names[i].substr(date_at, 10), date))
                    continue;
                if (date < now - Safety_Copy_Keep_Days && date < oldest) {
                    candidate = i;
                    oldest = date;
                }
            }
            if (candidate == names.size()) continue;
            report += u"\r\n" + directory + names[candidate];
            std::u16string erased = directory + names[candidate];
            Operator.File_Done(TFile_Action::Erased, erased,
                               DeleteFileW(Wide(erased)) ? 0 : Failure_Code(ERROR_ACCESS_DENIED));
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(candidate));
        }
    });
    return report;
}
