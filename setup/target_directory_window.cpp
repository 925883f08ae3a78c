/*
 * Answers the click that starts an installation: takes the language from the combo box, settles
 * where the package's first program goes, runs the installation and reports how it ended. The
 * directory is asked for only while Target_Prompt is set. The answer is written into
 * Update_Package.Target_Files[1] before Run_Installation is called, and the same entry and
 * directory are handed to Remove_Old_Versions afterwards.
 */
#include "setup/target_directory.h"

#include "package/update_package.h"
#include "setup/installation_run.h"
#include "setup/main_form.h"
#include "tools/dialogs/input_dialog.h"
#include "tools/files/file_helpers.h"
#include "tools/texts/language_text.h"
#include "tools/texts/message_dialogs.h"
#include "winui/pause_painted.h"

#include <algorithm>
#include <cwctype>

namespace {

constexpr int Dialog_Left = 100;
constexpr int Dialog_Top = 100;
constexpr unsigned Report_Pause_Ms = 1000;
const std::u16string Server_Mask = u"RQ_*.Exe";

// Upper-cases its own copy, so "C:\Dorne4\x.exe" counts in any letter case; the word may stand
// anywhere in the path, the folder included.
bool Names_Single_Program(std::u16string Proposal) {
    std::transform(Proposal.begin(), Proposal.end(), Proposal.begin(),
                   [](char16_t c) { return static_cast<char16_t>(std::towupper(c)); });
    return Proposal.find(u"DORNE") != std::u16string::npos;
}

// Asks until the operator confirms a usable directory; false when the question was cancelled.
bool Settle_First_Target(std::u16string& Directory) {
    std::u16string& first_target = Update_Package.Target_Files[1];
    for (;;) {
        std::u16string entry = Target_Proposal(first_target);
        if (Names_Single_Program(entry)) {
            if (!Input_Dialog(Dialog_Left, Dialog_Top, 30, u"Dorne4-Verzeichnis",
                              u"Vollst\u00e4ndige Pfadangabe zum Dorne4-Verzeichnis:", entry)) {
                Show_Message(u"OK - Abbruch");
                return false;
            }
            // Only the directory of the typed path counts here; the program's name is fixed.
            Directory = Directory_Of(entry);
            first_target = Directory + u"DORNE.Exe";
            return true;
        }
        if (!Input_Dialog(Dialog_Left, Dialog_Top, 60, u"RQ5-Server-Verzeichnis",
                          u"Vollst\u00e4ndige Pfadangabe zum RQ5-Server-Verzeichnis:", entry)) {
            Show_Message(u"OK - Abbruch");
            return false;
        }
        Directory = Directory_Of(entry);
        // Wider than Server_Mask: a folder holding only RQ5.Exe is accepted too, though it has no
        // "RQ_" file yet.
        if (File_Exists(Directory + u"RQ*.Exe")) {
            first_target = Directory + u"RQ_" + Next_Version_Number(Directory, Server_Mask) + u".Exe";
            return true;
        }
        Show_Message(u"Pfad zur RQ5-Server-Verzeichnis nicht korrekt !");
    }
}

} // namespace

void TForm1::Button2Click() {
    Current_Language = ComboBox1->ItemIndex() == 1 ? u'D' : u'E';
    // The empty test must come first, as [0] is read next. The prompt is only switched on here, so
    // one set elsewhere stays set.
    if (!Update_Package.Target_Files[1].empty() && Update_Package.Target_Files[1][0] == u'#')
        Target_Prompt = true;
    std::u16string directory;
    // A cancelled question leaves the target entry as it was and the window open, so the button
    // can be pressed again.
    if (Target_Prompt && !Settle_First_Target(directory)) return;

    bool installed = Run_Installation();

    if (Target_Prompt) {
        std::u16string report = Remove_Old_Versions(directory, Server_Mask, Update_Package.Target_Files[1]);
        Memo1->Set_Text(Memo1->Text() + report);
        Memo1->Repaint();
        Pause_Painted(Report_Pause_Ms);
    }
    if (installed)
        Show_Message(Language_Text(u"Installation successful !~Installation erfolgreich abgeschlossen !"));
    else
        Show_Message(
            Language_Text(u"Installation not successful !!!~Installation nicht erfolgreich !!!") + u"\r\n" +
            Language_Text(u"Please clear reason of the error and try again !~Bitte Fehlerursache beseitigen "
                          u"und noch einmal versuchen !"));
    Close();
}
