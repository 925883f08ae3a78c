#include "setup/update_package_window.h"

#include "package/update_package.h"
#include "setup/installation_plan.h"
#include "setup/main_form.h"
#include "tools/texts/language_text.h"
#include "tools/texts/message_dialogs.h"

namespace {

// Title, language, colour and plan, while the body is still to be read.
void Show_Header() {
    Form1->Label1->Set_Caption(Update_Package.Title);
    Center_Label(*Form1->Label1);
    Current_Language = u'E';
    Form1->ComboBox1->Set_ItemIndex(0);
    Form1->Set_Color(Package_Color);
    Show_Package_Texts();
    // Reading a large body blocks the window: show the header now, not afterwards.
    RedrawWindow(Form1->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// The package file: the one named on the command line, else the operator's choice; false when
// the operator cancelled the dialog.
bool Choose_Package_File(std::u16string& Path) {
    if (!Package_Argument.empty()) {
        Path = Package_Argument;
        return true;
    }
    TOpenDialog& dialog = *Form1->OpenDialog1;
    dialog.Set_Filter(u"E-Mail-Datei (*.TXE)|*.TXE");
    dialog.Set_FilterIndex(1);
    dialog.Set_InitialDir(u"c:\\");
    if (!dialog.Execute()) return false;
    Path = dialog.FileName();
    return true;
}

} // namespace

std::u16string Package_Argument;

bool Read_Package() {
    std::u16string path;
    if (!Choose_Package_File(path)) return false;
    std::unique_ptr<TByte_Source> source = Open_Package_File(path);
    if (!source) {
        Show_Message(std::u16string(Cannot_Open_Text));
        return false;
    }
    TReading_Hooks hooks;
    hooks.Header_Read = [](const TUpdate_Package&) { Show_Header(); };
    std::u16string failure;
    if (!Read_Package_Source(*source, Update_Package, Package_Buffer, hooks, failure)) {
        // Nothing may be installed from a package that was not read completely.
        Show_Message(failure);
        return false;
    }
    return true;
}
