#include "setup/installation/files_in_use.h"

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

} // namespace

std::vector<TFile_In_Use> Files_In_Use(const TUpdate_Package& Package) {
    bool saves = Package.Package_Mode == u'U';
    std::vector<std::u16string> renamed;
    if (saves)
        For_Each_List_Item(Package.Rename_List, [&](const std::u16string& Path) { renamed.push_back(Path); });
    std::vector<TFile_In_Use> found;
    auto check = [&](const std::u16string& Path, DWORD Access, DWORD Sharing) {
        for (const TFile_In_Use& known : found)
            if (Same_Path(known.Path, Path)) return;
        if (uint32_t code = Opening_Fails(Path, Access, Sharing)) found.push_back({Path, code, {}});
    };
    for (int k = 1; k <= Package.File_Count && k <= Max_Package_Files; ++k) {
        const std::u16string& target = Package.Target_Files[k];
        if (target.empty()) continue;
        bool renamed_away = false;
        for (const std::u16string& path : renamed)
            renamed_away = renamed_away || Same_Path(path, target);
        if (!renamed_away) check(target, GENERIC_WRITE, 0);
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
