#include "setup/installation/installation_plan.h"

#include "package/update_package.h"
#include "setup/installation/files_before.h"
#include "setup/transaction/file_system.h"
#include "setup/installation/installation_plan_names.h"
#include "setup/transaction/transaction.h"
#include "tools/files/system_codes.h"
#include "tools/texts/language_text.h"
#include "tools/texts/number_text.h"

bool Install_Error = false;

namespace {

constexpr std::u16string_view Line_Break = u"\r\n";

// Takes one safety copy as a change of the run's transaction; the operating system's code, 0 on
// success.
uint32_t Take_Safety_Copy(TTransaction& Transaction, const std::u16string& Path,
                          const std::u16string& Copy_Name, bool Rename, TSha256* Hash) {
    return Rename ? Transaction.Rename(Path, Copy_Name) : Transaction.Copy(Path, Copy_Name, Hash);
}

} // namespace

std::u16string Make_Safety_Copies(TFile_System& Files, TTransaction* Transaction, TFiles_Before* Before,
                                  const std::u16string& List, bool Rename, TOperator* Operator) {
    std::u16string result;
    For_Each_List_Item(List, [&](const std::u16string& Path) {
        // Describing makes the folder as it always did; executing makes it as a change of the run.
        if (Transaction)
            Transaction->Make_Folder(Directory_Part(Path));
        else
            Make_Folder_Path(Files, Directory_Part(Path));
        std::u16string copy_name = Safety_Copy_Name(Path);
        bool silent = Path.find(u".xy") != std::u16string::npos;
        if (!silent) {
            result += u"   - ";
            result +=
                Language_Text(Rename ? u"Rename of \"~Umbenennen von \"" : u"Copy of \"~Kopieren von \"");
            result += Path + Language_Text(u"\" to \"~\" nach \"") + copy_name + u"\"";
        }
        if (Transaction) {
            // A copy hashes the old file for the record on its way (files_before.h).
            TCopy_Digest digest(Before, Path);
            uint32_t copied = System_File_Exists;
            if (Any_Entry(Files, copy_name)) {
                // Repeated on the same day: the first copy of the day is the one to keep.
                if (!silent) result += Language_Text(u"  -  File already exist~  -  Datei bereits vorhanden");
            } else {
                uint32_t code =
                    Take_Safety_Copy(*Transaction, Path, copy_name, Rename, Rename ? nullptr : digest.Hash());
                copied = code;
                // The file is not there, so nothing was saved.
                if (Operator && code != System_File_Not_Found)
                    Operator->File_Done(Rename ? TFile_Action::Saved_By_Rename : TFile_Action::Saved_By_Copy,
                                        Path, code);
                // The file is not there, so there was nothing to save.
                bool saved = code == 0 || code == System_File_Not_Found;
                if (!silent && saved) result += u"    -      OK !";
                if (!silent && !saved) {
                    result += Language_Text(u"  -  Error No.: ~  -  Fehler Nr.: ") + Decimal_Text(code);
                    Install_Error = true;
                }
            }
            if (Operator && !Rename) digest.Note(copied, *Operator);
        }
        if (!silent) result += Line_Break;
    });
    return result;
}

void Plan_Safety_Copies(TTransaction& Transaction, const std::u16string& List, bool Rename) {
    For_Each_List_Item(List, [&](const std::u16string& Path) {
        Transaction.Make_Folder_Ahead(Directory_Part(Path));
        const std::u16string copy_name = Safety_Copy_Name(Path);
        if (Transaction.Exists_Ahead(copy_name)) return;
        if (Rename)
            Transaction.Rename_Ahead(Path, copy_name);
        else
            Transaction.Copy_Ahead(Path, copy_name);
    });
}

std::u16string Plan_Text(TFile_System& Files) {
    const TUpdate_Package& package = Update_Package;
    std::u16string text;
    if (Current_Language == u'D')
        text = u" Dieses Installationsprogrammm wird auf Ihrem Rechner die folgenden \u00c4nderungen "
               u"durchf\u00fchren:\r\n\r\n 1. Erstellen von Sicherheitskopien\r\n\r\n";
    else
        text = u" This installation program will execute the following changes on your computer:\r\n\r\n"
               u" 1. Creating safety copies\r\n\r\n";
    text += Make_Safety_Copies(Files, nullptr, nullptr, package.Rename_List, true);
    text += Make_Safety_Copies(Files, nullptr, nullptr, package.Copy_List, false);
    text += Line_Break;
    text +=
        Language_Text(u" 2. Exchanging of the following program files with newer versions:~ 2. Austauschen "
                      u"der folgenden Programmdateien durch neuere Versionen:");
    text += u"\r\n\r\n";
    for (int k = 1; k <= package.File_Count && k <= Max_Package_Files; ++k)
        text += u"   - " + package.Target_Files[k] + u"\r\n";
    // The line break after the last entry goes; with no entries, the heading's second one.
    text.resize(text.size() - 2);
    text += u"\r\n\r\n";
    text += Language_Text(
        u" 3. Erasing of no longer used files:~ 3. Nicht mehr ben\u00f6tigte Dateien l\u00f6schen");
    text += u"\r\n\r\n\r\n";
    return text;
}
