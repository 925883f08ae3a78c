#include "setup/unattended/unattended_run.h"

#include "package/update_package.h"
#include "setup/installation/installation.h"
#include "setup/installation/package_file.h"
#include "tools/texts/language_text.h"

TExit_Code Run_Unattended(const TCommand_Line& Line, TOperator& Operator, TInstallation_Record& Record) {
    Record.Line(u"Package", Line.Package);
    TReading_Hooks hooks;
    hooks.Header_Read = [&](const TUpdate_Package& Package) { Record.Line(u"Title", Package.Title); };
    // The language the window would start with, unless the command line chose one.
    Current_Language = Line.Language ? Line.Language : u'E';
    switch (Read_Package_File(Line.Package, Operator, hooks)) {
    case TPackage_Reading::Read:
        break;
    case TPackage_Reading::Failed:
        return Exit_Not_Read;
    case TPackage_Reading::Not_Trusted:
        return Exit_Not_Trusted;
    }
    return Exit_Code_Of(Install_Package(Operator));
}
