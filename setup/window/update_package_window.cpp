#include "setup/window/update_package_window.h"

#include "package/update_package.h"
#include "tools/texts/language_text.h"

namespace {

// Title, language, colour and plan, once the package is read and its signature accepted.
void Show_Header(TForm1& Form, char16_t Language) {
    Form.Label1->Set_Caption(Update_Package.Title);
    Center_Label(*Form.Label1);
    Current_Language = Language == u'D' ? u'D' : u'E';
    Form.ComboBox1->Set_ItemIndex(Current_Language == u'D' ? 1 : 0);
    Form.Set_Color(Package_Color);
    Form.Show_Package_Texts(Update_Package.Welcome_Text);
    // Painted now: the caller goes on without returning to the message loop first.
    RedrawWindow(Form.Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// The package file: the one named on the command line, else the operator's choice; false when
// the operator cancelled the dialog.
bool Choose_Package_File(TForm1& Form, const std::u16string& Package, std::u16string& Path) {
    if (!Package.empty()) {
        Path = Package;
        return true;
    }
    TOpenDialog& dialog = *Form.OpenDialog1;
    dialog.Set_Filter(u"E-Mail-Datei (*.TXE)|*.TXE");
    dialog.Set_FilterIndex(1);
    dialog.Set_InitialDir(u"c:\\");
    if (!dialog.Execute()) return false;
    Path = dialog.FileName();
    return true;
}

} // namespace

TRead_Outcome Read_Package(TForm1& Form, TOperator& Operator, const std::u16string& Package,
                           char16_t Language, const TPackage_File_Reader& Read_File,
                           const std::function<void(const std::u16string&)>& Chosen,
                           const std::function<void()>& Header_Read) {
    std::u16string path;
    if (!Choose_Package_File(Form, Package, path)) return TRead_Outcome::Cancelled;
    Chosen(path);
    TReading_Hooks hooks;
    hooks.Header_Read = [&](const TUpdate_Package&) {
        Header_Read();
        Show_Header(Form, Language);
    };
    switch (Read_File(path, Operator, hooks)) {
    case TPackage_Reading::Read:
        return TRead_Outcome::Read;
    case TPackage_Reading::Not_Trusted:
        return TRead_Outcome::Not_Trusted;
    case TPackage_Reading::Failed:
        break;
    }
    return TRead_Outcome::Failed;
}
