#include "setup/installation/files_in_use.h"

#include "setup/installation/copy_and_exchange.h"
#include "setup/installation/installation_plan_names.h"
#include "tools/files/file_helpers.h"
#include "tools/texts/language_text.h"
#include "tools/texts/number_text.h"
#include "winui/system_library.h"
#include "winui/unique_handle.h"
#include "winui/wide_text.h"

#include <windows.h>

#include <restartmanager.h>

namespace {

// The system's code of opening Path as asked; 0 when it opened or does not exist.
uint32_t Opening_Fails(const std::u16string& Path, DWORD Access, DWORD Sharing) {
    // A read-only file cannot be replaced, whatever the opening says (an administrator's may open).
    DWORD attributes = GetFileAttributesW(winui::Wide(Path));
    if ((Access & GENERIC_WRITE) && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY))
        return ERROR_ACCESS_DENIED;
    winui::File_Handle file(CreateFileW(winui::Wide(Path), Access, Sharing, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Valid()) return 0;
    DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? 0 : code;
}

// The Restart Manager, where the system has it (not before Vista, not under Wine in full): the
// programs that hold Path. Loaded at run time so that the program starts where it is missing.
class TRestart_Manager {
  public:
    TRestart_Manager() : m_Library(winui::Load_System_Library(L"rstrtmgr.dll")) {
        if (!m_Library.Valid()) return;
        winui::Load_Function(m_Library.Get(), "RmStartSession", m_Start);
        winui::Load_Function(m_Library.Get(), "RmRegisterResources", m_Register);
        winui::Load_Function(m_Library.Get(), "RmGetList", m_Get_List);
        winui::Load_Function(m_Library.Get(), "RmEndSession", m_End);
    }

    std::u16string Holders_Of(const std::u16string& Path) {
        if (!m_Start || !m_Register || !m_Get_List || !m_End) return {};
        DWORD session = 0;
        WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
        if (m_Start(&session, 0, key) != ERROR_SUCCESS) return {};
        std::u16string holders;
        LPCWSTR files[] = {winui::Wide(Path)};
        if (m_Register(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
            RM_PROCESS_INFO found[16];
            UINT needed = 0, count = 16;
            DWORD reasons = 0;
            DWORD result = m_Get_List(session, &needed, &count, found, &reasons);
            if (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
                for (UINT i = 0; i < count && i < 16; ++i) {
                    if (!holders.empty()) holders += u", ";
                    holders += reinterpret_cast<const char16_t*>(found[i].strAppName);
                    holders += u" (" + Language_Text(u"process ~Prozess ") +
                               std::u16string(Decimal_Text(found[i].Process.dwProcessId)) + u")";
                }
            }
        }
        m_End(session);
        return holders;
    }

  private:
    winui::Library_Handle m_Library;
    DWORD(WINAPI* m_Start)(DWORD*, DWORD, WCHAR[]) = nullptr;
    DWORD(WINAPI* m_Register)(DWORD, UINT, LPCWSTR[], UINT, RM_UNIQUE_PROCESS[], UINT, LPCWSTR[]) = nullptr;
    DWORD(WINAPI* m_Get_List)(DWORD, UINT*, UINT*, RM_PROCESS_INFO[], LPDWORD) = nullptr;
    DWORD(WINAPI* m_End)(DWORD) = nullptr;
};

std::u16string Reason_Text(uint32_t Code) {
    switch (Code) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return Language_Text(u"in use by another program~von einem anderen Programm benutzt");
    case ERROR_ACCESS_DENIED:
        return Language_Text(
            u"cannot be written (access denied)~kann nicht geschrieben werden (Zugriff verweigert)");
    default:
        return Language_Text(u"Error No.: ~Fehler Nr.: ") + Decimal_Text(Code);
    }
}

constexpr uint64_t Megabyte = 1024 * 1024;
// Room beyond the files themselves: the file system's own records, the journal, rounding.
constexpr uint64_t Space_Margin = Megabyte;
constexpr uint64_t Cluster = 4096;
constexpr uint64_t No_File = ~0ull;

int64_t Megabytes_Up(uint64_t Bytes) {
    return static_cast<int64_t>((Bytes + Megabyte - 1) / Megabyte);
}

uint64_t File_Size(const std::u16string& Path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(winui::Wide(Path), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return No_File;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The deepest level of Folder that exists (Folder itself when it does). False when that level is
// a file, so that the folder cannot be made.
bool Existing_Part(const std::u16string& Folder, std::u16string& Existing) {
    Existing = Folder;
    for (;;) {
        // Asked without its "\" (except a drive's root): with it, a file of that name may not be found.
        while (Existing.size() > 3 && Existing.back() == u'\\')
            Existing.pop_back();
        DWORD attributes = GetFileAttributesW(winui::Wide(Existing));
        if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        size_t last = Existing.find_last_of(u'\\');
        if (last == std::u16string::npos || Existing.size() <= 3) return false;
        Existing.resize(last + 1);
    }
}

// Whether a new file can be made in the existing folder Folder: one is made and goes at once.
bool File_Can_Be_Made(std::u16string Folder) {
    if (!Folder.empty() && Folder.back() != u'\\') Folder += u'\\';
    winui::File_Handle probe(CreateFileW(winui::Wide(Folder + u"~pvprobe.new"), GENERIC_WRITE, 0, nullptr,
                                         CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                         nullptr));
    return probe.Valid() || GetLastError() == ERROR_FILE_EXISTS;
}

// What the run writes on one volume, and what is free there. Volumes are told apart by their
// mount point and size (a folder mounted inside a drive is a volume of its own).
struct TVolume_Need {
    std::u16string Name;
    uint64_t Total = 0;
    uint64_t Free = 0;
    uint64_t Needed = Space_Margin;
};

// A folder whose volume is known: the index in the volumes, or No_Volume where it cannot be told.
struct TFolder_Volume {
    std::u16string Folder;
    size_t Volume;
};
constexpr size_t No_Volume = ~size_t(0);

// Adds Bytes to the volume of the existing folder Folder; each folder is asked once.
void Add_Need(std::vector<TVolume_Need>& Volumes, std::vector<TFolder_Volume>& Folders,
              const std::u16string& Folder, uint64_t Bytes) {
    size_t index = No_Volume;
    bool known = false;
    for (const TFolder_Volume& folder : Folders)
        if (Same_Path(folder.Folder, Folder)) {
            index = folder.Volume;
            known = true;
        }
    if (!known) {
        ULARGE_INTEGER available, total;
        if (GetDiskFreeSpaceExW(winui::Wide(Folder), &available, &total, nullptr)) {
            wchar_t root[MAX_PATH + 1] = {};
            std::u16string name = GetVolumePathNameW(winui::Wide(Folder), root, MAX_PATH + 1)
                                      ? std::u16string(reinterpret_cast<const char16_t*>(root))
                                      : Folder.substr(0, 2);
            if (name.size() > 1 && name.back() == u'\\') name.pop_back();
            for (size_t i = 0; i < Volumes.size(); ++i)
                if (Volumes[i].Total == total.QuadPart && Same_Path(Volumes[i].Name, name)) index = i;
            if (index == No_Volume) {
                Volumes.push_back({name, total.QuadPart, available.QuadPart});
                index = Volumes.size() - 1;
            }
            if (available.QuadPart < Volumes[index].Free) Volumes[index].Free = available.QuadPart;
        }
        Folders.push_back({Folder, index});
    }
    if (index != No_Volume) Volumes[index].Needed += (Bytes + Cluster - 1) / Cluster * Cluster;
}

} // namespace

std::vector<TFile_In_Use> Files_In_Use(const TUpdate_Package& Package) {
    bool saves = Package.Package_Mode == u'U';
    // The files that are renamed to their safety copies; not those whose copy of today already
    // exists (the same package twice on one day): those stay and are replaced.
    std::vector<std::u16string> renamed;
    if (saves)
        For_Each_List_Item(Package.Rename_List, [&](const std::u16string& Path) {
            if (!File_Exists(Safety_Copy_Name(Path))) renamed.push_back(Path);
        });
    std::vector<TFile_In_Use> found;
    auto check = [&](const std::u16string& Path, DWORD Access, DWORD Sharing) {
        for (const TFile_In_Use& known : found)
            if (Same_Path(known.Path, Path)) return;
        if (uint32_t code = Opening_Fails(Path, Access, Sharing)) found.push_back({Path, code, {}});
    };
    // A rename needs delete access only: a running program's exe (shared for deleting) can be
    // renamed aside, a file held without that sharing cannot.
    for (const std::u16string& path : renamed)
        check(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    for (int k = 1; k <= Package.File_Count && k <= Max_Package_Files; ++k) {
        const std::u16string& target = Package.Target_Files[k];
        if (target.empty()) continue;
        bool renamed_away = false;
        for (const std::u16string& path : renamed)
            renamed_away = renamed_away || Same_Path(path, target);
        // Replacing writes the new file and renames the old one aside.
        if (!renamed_away) check(target, GENERIC_WRITE | DELETE, 0);
    }
    if (saves)
        For_Each_List_Item(Package.Copy_List, [&](const std::u16string& Path) {
            check(Path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
        });
    if (!found.empty()) {
        TRestart_Manager restart_manager;
        for (TFile_In_Use& file : found)
            if (file.Code == ERROR_SHARING_VIOLATION || file.Code == ERROR_LOCK_VIOLATION)
                file.Holders = restart_manager.Holders_Of(file.Path);
    }
    return found;
}

std::vector<std::u16string> Cannot_Install(const TUpdate_Package& Package) {
    std::vector<std::u16string> problems;
    std::vector<TVolume_Need> volumes;
    std::vector<TFolder_Volume> folders;
    std::vector<std::u16string> checked;
    // Each folder the run writes in (made where missing), with the file that goes there first.
    auto need = [&](const std::u16string& File, uint64_t Bytes) {
        std::u16string folder = Directory_Part(File);
        std::u16string existing;
        bool usable = Existing_Part(folder, existing);
        bool seen = false;
        for (const std::u16string& known : checked)
            seen = seen || Same_Path(known, folder);
        if (!seen) {
            checked.push_back(folder);
            if (!usable || !File_Can_Be_Made(existing)) problems.push_back(Open_Error_Text(File));
        }
        if (usable) Add_Need(volumes, folders, existing, Bytes);
    };
    for (int k = 1; k <= Package.File_Count && k <= Max_Package_Files; ++k)
        if (!Package.Target_Files[k].empty())
            need(Package.Target_Files[k], static_cast<uint64_t>(Package.Block_Length[k]));
    if (Package.Package_Mode == u'U')
        For_Each_List_Item(Package.Copy_List, [&](const std::u16string& Path) {
            std::u16string copy_name = Safety_Copy_Name(Path);
            if (File_Exists(copy_name)) return;
            uint64_t size = File_Size(Path);
            if (size != No_File) need(copy_name, size);
        });
    for (const TVolume_Need& volume : volumes)
        if (volume.Needed > volume.Free)
            problems.push_back(
                Language_Text(u"Not enough free space on ~Nicht genug freier Speicherplatz auf ") +
                volume.Name + u" (" + Decimal_Text(Megabytes_Up(volume.Needed)) +
                Language_Text(u" MB needed, ~ MB ben\u00f6tigt, ") +
                Decimal_Text(static_cast<int64_t>(volume.Free / Megabyte)) +
                Language_Text(u" MB free).~ MB frei)."));
    return problems;
}

std::u16string Files_In_Use_Text(const std::vector<TFile_In_Use>& Files) {
    std::u16string text = Language_Text(u"These files are in use or cannot be written:~"
                                        u"Diese Dateien sind in Benutzung oder k\u00f6nnen nicht geschrieben "
                                        u"werden:") +
                          u"\r\n";
    for (const TFile_In_Use& file : Files) {
        text += file.Path + u"  -  " + Reason_Text(file.Code);
        if (!file.Holders.empty()) text += u": " + file.Holders;
        text += u"\r\n";
    }
    text += Language_Text(u"Close these programs and check again ?~Diese Programme schlie\u00dfen und erneut "
                          u"pr\u00fcfen ?");
    return text;
}
