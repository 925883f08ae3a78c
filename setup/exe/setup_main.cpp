// The installer's entry: the unit Tools starts, the command line is read and the record begun;
// then either the main window runs until it closes, or the unattended run does its work.
#include "package/update_package.h"
#include "setup/field/command_line.h"
#include "setup/installation/exit_codes.h"
#include "setup/field/installation_lock.h"
#include "setup/installation/installation_plan.h"
#include "setup/field/installation_record.h"
#include "setup/window/installation_window.h"
#include "setup/window/main_form.h"
#include "setup/field/record_file.h"
#include "setup/unattended/unattended_operator.h"
#include "setup/unattended/unattended_run.h"
#include "setup/window/update_package_window.h"
#include "setup/window/window_operator.h"
#include "tools/dates/date_format.h"
#include "tools/dialogs/tools_form.h"
#include "tools/texts/error_proc.h"
#include "tools/texts/language_text.h"
#include "tools/dialogs/message_dialogs.h"
#include "winui/system_library.h"

#include <exception>
#include <memory>

namespace {

// The operator that the unit's error reports reach (a message in the window, the record alone
// in an unattended run).
TOperator* Reporting_Operator = nullptr;

void Report_Error(const std::u16string& Text) {
    if (Reporting_Operator) Reporting_Operator->Show_Message(Text);
}

const std::u16string Already_Running_Text =
    u"Another installation is running. Please wait until it has ended.\r\n"
    u"Eine andere Installation l\u00e4uft bereits. Bitte warten Sie, bis sie beendet ist.";

TExit_Code Run_Window(const TCommand_Line& Line, TInstallation_Record& Record) {
    Application.Initialize();
    auto main_window = std::make_unique<TForm1>();
    Form1 = main_window.get();
    auto tools_form = std::make_unique<TForm_Tools>();
    Form_Tools = tools_form.get();

    TWindow_Operator window_operator(*Form1, Line.Directory);
    TRecorded_Operator recorded(window_operator, Record);
    Reporting_Operator = &recorded;
    // An error that no handler catches is shown (and recorded), and the window stays open.
    Application.OnException = [&](const std::u16string& Text) { recorded.Show_Message(Text); };
    Form1->Package_Reader = [&] {
        TRead_Outcome outcome = Read_Package(
            *Form1, recorded, Line.Package, Line.Language,
            [&](const std::u16string& Path) { Record.Line(u"Package", Path); },
            [&] { Record.Line(u"Title", Update_Package.Title); });
        return outcome;
    };
    Form1->Plan_Source = Plan_Text;
    Form1->Start_Installation = [&] { Start_Installation_In_Window(*Form1, recorded, Record); };
    Application.Run(*Form1);
    Reporting_Operator = nullptr;
    return Form1->Exit_Code;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before anything can load a DLL: none from the exe's own folder.
    winui::Restrict_Dll_Search();
    // The unit Tools: Current_Language starts as 'D'; errors reach the operator.
    Error_Proc = Report_Error;
    Init_Date_Format();

    const std::u16string command_line = reinterpret_cast<const char16_t*>(GetCommandLineW());
    const TCommand_Line line = Read_Command_Line(Split_Command_Line(command_line));
    const std::u16string record_path = line.Log.empty() ? Default_Record_Path() : line.Log;
    TInstallation_Record record([&](std::string_view Bytes) { Append_To_Record(record_path, Bytes); });
    record.Start(Local_Time_Text(), u"2.1");
    record.Line(u"Command line", command_line);
    record.Line(u"Mode", line.Silent ? u"silent" : u"window");
    record.Line(u"Language", line.Language ? std::u16string(1, line.Language)
                             : line.Silent ? std::u16string(u"E")
                                           : std::u16string(u"as chosen in the window (E at start)"));

    TExit_Code code = Exit_Failed;
    auto finish = [&](TExit_Code Code, const char16_t* Result = nullptr) {
        record.Finish(Result ? Result : Exit_Code_Text(Code), Code);
        return static_cast<int>(Code);
    };
    if (!line.Error.empty() || line.Help) {
        std::u16string text = line.Error.empty() ? Usage_Text() : line.Error + u"\r\n\r\n" + Usage_Text();
        record.Line(line.Error.empty() ? u"Usage" : u"Usage error", text);
        if (!line.Silent) Show_Message(text);
        return line.Error.empty() ? finish(Exit_Installed, u"the usage was shown") : finish(Exit_Usage);
    }
    TInstallation_Lock lock;
    if (!lock.Held()) {
        record.Line(u"Message", Already_Running_Text);
        if (!line.Silent) Show_Message(Already_Running_Text);
        return finish(Exit_Already_Running);
    }

    try {
        Package_Buffer.Allocate();
        if (line.Silent) {
            TUnattended_Operator unattended(line);
            TRecorded_Operator recorded(unattended, record);
            Reporting_Operator = &recorded;
            code = Run_Unattended(line, recorded, record);
            Reporting_Operator = nullptr;
        } else {
            code = Run_Window(line, record);
        }
    } catch (const std::exception& Error) {
        // The program must not end without saying why: no window, no package area.
        Reporting_Operator = nullptr;
        std::u16string text = u"Parvel Setup cannot start: ";
        for (const char* c = Error.what(); *c; ++c)
            text += static_cast<char16_t>(static_cast<unsigned char>(*c));
        record.Line(u"Message", text);
        if (!line.Silent) Show_Message(text);
        code = Exit_Failed;
    }
    return finish(code);
}
