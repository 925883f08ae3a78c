// The installer's entry: one order at start, one function per step. (1) the command line, showing
// nothing yet; (2) no interactive desktop for a run that would show one: 4; (3) a usage error: 4,
// help: 0, and /AUDIT, which checks the audit trail and ends there; (4) the lock, honouring /WAIT:
// 6; (5) an interrupted installation; (6) the package; (7) verify, or install in the window or
// unattended. Nothing on disk changes before (4) but the record's block of a run that ends there
// (and the installer's own folder that its audit trail needs).
#include "package/update_package.h"
#include "setup/exe/crash_filter.h"
#include "setup/exe/record_start.h"
#include "setup/exe/start_recovery.h"
#include "setup/exe/test_faults.h"
#include "setup/field/audit_trail.h"
#include "setup/field/command_line.h"
#include "setup/field/installation_lock.h"
#include "setup/field/installation_record.h"
#include "setup/field/interactive_desktop.h"
#include "setup/field/record_file.h"
#include "setup/operator/exit_codes.h"
#include "setup/places/setup_places.h"
#include "setup/installation/installation_plan.h"
#include "setup/trust/package_file.h"
#include "setup/transaction/journal_registration.h"
#include "setup/transaction/transaction.h"
#include "setup/installation/verification.h"
#include "setup/places/own_folder.h"
#include "setup/unattended/unattended_operator.h"
#include "setup/unattended/audit_run.h"
#include "setup/unattended/unattended_run.h"
#include "setup/unattended/verify_run.h"
#include "setup/window/installation_window.h"
#include "setup/window/main_form.h"
#include "setup/window/update_package_window.h"
#include "setup/window/window_operator.h"
#include "tools/dates/date_format.h"
#include "tools/dialogs/message_dialogs.h"
#include "tools/dialogs/tools_form.h"
#include "tools/files/file_helpers.h"
#include "tools/texts/error_proc.h"
#include "tools/texts/language_text.h"
#include "tools/texts/number_text.h"
#include "tools/dialogs/message_dialogs.h"
#include "winui/system_library.h"

#include <exception>
#include <memory>
#include <optional>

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

std::u16string Text_Of(const std::exception& Error) {
    std::u16string text;
    for (const char* c = Error.what(); *c; ++c)
        text += static_cast<char16_t>(static_cast<unsigned char>(*c));
    return text;
}

// An error that a handler caught while the installation ran: what the run changed is undone now,
// as after any failure (after the commit every file is written, and the next start finishes the
// clean-up).
TExit_Code Broken_Installation_Code(TTransaction& Transaction) {
    if (!Transaction.Open() || Transaction.Committed())
        return Transaction.Open() ? Exit_Not_Restored : Exit_Failed;
    for (const TUndo_Step& step : Transaction.Undo())
        if (step.Code != 0) return Exit_Not_Restored;
    return Exit_Failed;
}

// Step (1): the command line, read; nothing shown yet. The record's first lines are kept until
// the run holds the lock.
void Begin_Record(TInstallation_Record& Record, const std::u16string& Command_Line,
                  const TCommand_Line& Line) {
    Start_Record_Block(Record);
    Record.Line(u"Command line", Command_Line);
    Record.Line(u"Mode", Line.Audit ? u"audit" : Line.Verify ? u"verify" : Line.Silent ? u"silent" : u"window");
    Record.Line(u"Language", Line.Language         ? std::u16string(1, Line.Language)
                             : !Shows_Window(Line) ? std::u16string(u"E")
                                                   : std::u16string(u"as chosen in the window (E at start)"));
}

// Step (2): a run that would show a window where nobody sees one would wait for ever.
bool Refused_For_Want_Of_Desktop(const TCommand_Line& Line, TInstallation_Record& Record) {
    if (!Refused_For_No_Desktop(Shows_Window(Line), Window_Station_Flags())) return false;
    Record.Line(u"Message", No_Desktop_Text);
    return true;
}

// Step (3): a usage error (4) or the help asked for (0); the usage box in a window run.
std::optional<TExit_Code> Answer_Usage(const TCommand_Line& Line, TInstallation_Record& Record) {
    if (Line.Error.empty() && !Line.Help) return std::nullopt;
    std::u16string text = Line.Error.empty() ? Usage_Text() : Line.Error + u"\r\n\r\n" + Usage_Text();
    Record.Line(Line.Error.empty() ? u"Usage" : u"Usage error", text);
    if (Shows_Window(Line)) Show_Message(text);
    return Line.Error.empty() ? Exit_Installed : Exit_Usage;
}

void Record_Waiting(const TCommand_Line& Line, TInstallation_Record& Record) {
    Record.Line(u"Lock", u"another installation is running; waiting up to " + Decimal_Text(Line.Wait_Seconds) +
                             u" s (/WAIT) for it to end");
}

// Step (4), first: an elevated run's own folder, where its lock lies, and its registry keys, made
// or checked; what was set aside, reset or dropped stands in the record (and so in the audit trail). A folder that cannot be
// used refuses the lock, whose line says why.
void Note_Own_Folder(TInstallation_Record& Record) {
    if (!Running_Elevated()) return;
    for (const std::u16string& note : Own_Folder().Notes)
        Record.Line(u"Installer's folder", note);
    for (TOwn_Key_Name key : {TOwn_Key_Name::Setup, TOwn_Key_Name::Journals, TOwn_Key_Name::Sequences})
        for (const std::u16string& note : Own_Key(key).Notes)
            Record.Line(u"Registry key", note);
}

// Step (4): the lock, waiting as /WAIT allows. Only a run that holds it goes on; the record names
// why any other did not. The record is written as it goes once step (5) has put the block of a
// recovery before it.
bool Take_Lock(TInstallation_Lock& Lock, const TCommand_Line& Line, TInstallation_Record& Record) {
    if (!Lock.Earlier_Note().empty()) Record.Line(u"Lock", Lock.Earlier_Note());
    if (Lock.Held()) return true;
    Record.Line(u"Lock", Lock_Refusal_Line(Lock));
    const std::u16string text =
        Lock.State() == TLock_State::Held_By_Another_Run ? Already_Running_Text : Lock_Refusal_Message(Lock);
    Record.Line(u"Message", text);
    if (Shows_Window(Line)) Show_Message(text);
    return false;
}

// Step (5), first: the journal's folder, made so that only administrators write in it, and the
// registrations whose journal is gone. Not in a verifying run, which changes nothing.
bool Prepare_Journal_Place(TTransaction& Transaction, TInstallation_Record& Record) {
    const TFolder_Outcome folder = Transaction.Prepare_Journal_Folder();
    const std::u16string path = Transaction.Journal_Folder();
    switch (folder.State) {
    case TFolder_State::Ready:
        break;
    case TFolder_State::Taken_Over:
        Record.Line(u"Journal folder", path + u": others could write in it; its owner and rights were reset");
        break;
    case TFolder_State::Not_Itself:
        Record.Line(u"Journal folder",
                    path + u" leads to " + folder.Final_Path + u"; nothing there is read or written");
        return false;
    case TFolder_State::Failed:
        Record.Line(u"Journal folder",
                    path + u" cannot be made (system error " + Decimal_Text(folder.System_Code) + u")");
        break;
    }
    const TAudit_Trail_Check audit = Prepare_Audit_Trail(Audit_Trail_Path());
    if (audit.Foreign)
        Record.Line(
            u"Audit trail",
            Audit_Trail_Path() + u" is owned by " + std::u16string(audit.Owner.begin(), audit.Owner.end()) +
                u", not by an administrator; left alone" +
                (audit.Aside.empty()
                     ? u" (it cannot be renamed aside: system error " + Decimal_Text(audit.Code) + u")"
                     : u" as " + audit.Aside));
    for (const std::u16string& stale : Transaction.Remove_Stale_Journal_Registrations())
        Record.Line(u"Journal registration",
                    stale + u": its journal file is gone; the registration was removed");
    return true;
}

// A journal in the places of the other kind of run (elevated or not) is never this run's to act on.
void Note_Journal_Of_Other_Kind(const TTransaction& Transaction, TInstallation_Record& Record) {
    const bool elevated = Journal_Owner() == TJournal_Owner::Machine;
    const TJournal_Owner other = elevated ? TJournal_Owner::User : TJournal_Owner::Machine;
    if (Decide_Journal(elevated, other) == TJournal_Decision::Act) return;
    const std::u16string folder =
        other == TJournal_Owner::Machine ? Machine_Setup_Folder() : User_Setup_Folder();
    const std::u16string path = folder + u"ParvelSetup.journal";
    if (folder.empty() || path == Transaction.Journal_Folder() + u"ParvelSetup.journal" ||
        GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.c_str())) == INVALID_FILE_ATTRIBUTES)
        return;
    Record.Line(u"Interrupted installation",
                path + (elevated ? u": an unelevated run's journal waits; only an unelevated run of its user "
                                   u"recovers it"
                                 : u": an elevated run's journal waits; only an elevated run recovers it"));
}

// A journal that this installer did not write: nothing in it is done. An installing run renames it
// aside for whoever investigates and goes on as if there were none; a verifying run only notes it.
// False when it cannot be set aside (held open): no installation begins while it is there.
bool Leave_Foreign_Journal(TTransaction& Transaction, const TJournal_Summary& Journal, const TCommand_Line& Line,
                           TInstallation_Record& Record) {
    std::u16string text = Journal.Path + u" was not written by this installer; left alone";
    bool aside_or_verifying = true;
    if (!Line.Verify) {
        std::u16string aside;
        if (uint32_t code = Transaction.Put_Foreign_Journal_Aside(aside)) {
            text += u" (it cannot be renamed aside: system error " + Decimal_Text(code) +
                    u"); no installation begins while it is there";
            aside_or_verifying = false;
        } else {
            text += u" as " + aside;
        }
    }
    Record.Line(u"Foreign journal", text);
    return aside_or_verifying;
}

// Step (5), last: the folder where earlier versions kept their journal, taken up once and only as
// the registry says: a journal registered there is finished or undone as any other, and only when
// that folder is an administrator's (Earlier_Folder_Refusal). The mark in HKLM keeps every later
// run out of it, so that a <ProgramData>\Parvel that a user makes later is never opened.
std::optional<TExit_Code> Carry_Over_Earlier_Folder(const TCommand_Line& Line, TInstallation_Record& Record) {
    if (!Running_Elevated() || Earlier_Folder_Carried_Over()) return std::nullopt;
    const std::u16string earlier = Earlier_Machine_Setup_Folder();
    bool registered = false;
    for (const std::u16string& path : Platform_Journal_Registration().Registered(TJournal_Owner::Machine, earlier))
        registered = registered || (!earlier.empty() && path.size() > earlier.size() &&
                                    Same_Path(path.substr(0, earlier.size()), earlier));
    if (registered) {
        const std::u16string refusal = Earlier_Folder_Refusal();
        if (!refusal.empty()) {
            Record.Line(u"Earlier folder", earlier + u": a journal is registered there, but " + refusal +
                                               u"; not opened");
        } else {
            Record.Line(u"Earlier folder", earlier + u": an earlier version's journal is registered there; "
                                                     u"taken up once");
            // The recovery makes that folder's own transaction, apart from the run's, and leaves a
            // missing or foreign journal alone.
            if (Recover_At_Start(Line, earlier) == Exit_Not_Restored) {
                Record.Line(u"Interrupted installation", u"could not be completed: see the block before");
                return Exit_Not_Restored;
            }
        }
    }
    if (const uint32_t code = Mark_Earlier_Folder_Carried_Over())
        Record.Line(u"Earlier folder", earlier + u": its carry-over cannot be marked (system error " +
                                           Decimal_Text(code) + u"); looked at again by the next run");
    return std::nullopt;
}

// Step (5): an interrupted installation. A verifying run only reports that its journal waits (and
// answers 9 unless the journal holds its commit); any other run undoes or finishes it first, in a
// block of its own that lands before this run's.
std::optional<TExit_Code> Look_At_Interrupted_Installation(TTransaction& Transaction, const TCommand_Line& Line,
                                                           TInstallation_Record& Record) {
    Note_Journal_Of_Other_Kind(Transaction, Record);
    if (!Line.Verify && !Prepare_Journal_Place(Transaction, Record)) return std::nullopt;
    std::optional<TJournal_Summary> journal = Transaction.Unfinished_Journal();
    if (journal && journal->Foreign) {
        if (!Leave_Foreign_Journal(Transaction, *journal, Line, Record)) return Exit_Failed;
        journal.reset();
    }
    if (Line.Verify) {
        if (!journal) return std::nullopt;
        // After its commit the new version is in place and only its clean-up pends: the files
        // answer. Before it (or unreadable) the installation was interrupted: not installed.
        if (journal->Readable && journal->Committed) {
            Record.Line(u"Interrupted installation",
                        journal->Path + u": the new version is in place, its clean-up pends; the next "
                                        u"installing run finishes it");
            return std::nullopt;
        }
        Record.Line(u"Interrupted installation",
                    journal->Path + u": its journal waits; the next installing run recovers it");
        return Exit_Not_Installed;
    }
    if (journal && Recover_At_Start(Line) == Exit_Not_Restored) {
        Record.Line(u"Interrupted installation", u"could not be completed: see the block before");
        return Exit_Not_Restored;
    }
    return Carry_Over_Earlier_Folder(Line, Record);
}

// Step (6), for the window and the unattended run alike: the package file, read completely, its
// signature's verdict in Trust for the installation.
TPackage_Reading Read_The_Package(const std::u16string& Path, TOperator& Operator,
                                  const TReading_Hooks& Hooks, TPackage_Trust& Trust) {
    return Read_Package_File(Path, Operator, Hooks, Trust);
}

// Steps (6) and (7) in the window: it reads the package at its first activation and installs on
// "Start Installation".
TExit_Code Run_Window(TTransaction& Transaction, const TCommand_Line& Line, TInstallation_Record& Record) {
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
    // The verdict on the package the window read, for the installation the button starts.
    TPackage_Trust trust;
    const TPackage_File_Reader read_file = [&](const std::u16string& Path, TOperator& Operator,
                                               const TReading_Hooks& Hooks) {
        return Read_The_Package(Path, Operator, Hooks, trust);
    };
    Form1->Package_Reader = [&] {
        // A package read half way must not be offered for installation.
        try {
            return Read_Package(
                *Form1, recorded, Line.Package, Line.Language, read_file,
                [&](const std::u16string& Path) { Record.Line(u"Package", Path); },
                [&] {
                    Record.Line(u"Title", Update_Package.Title);
                    Test_Fault("reading");
                });
        } catch (const std::exception& Error) {
            recorded.Show_Message(u"Error while reading the package: " + Text_Of(Error));
            return TRead_Outcome::Failed;
        }
    };
    Form1->Plan_Source = [] { return Plan_Text(Platform_File_System()); };
    Form1->Start_Installation = [&] {
        try {
            Test_Fault("installing");
            Start_Installation_In_Window(Transaction, trust, *Form1, recorded, Record);
        } catch (const std::exception& Error) {
            // Not a cancel: the installation failed, and the window ends as after any failure.
            recorded.Show_Message(u"Error during the installation: " + Text_Of(Error));
            Form1->Exit_Code = Broken_Installation_Code(Transaction);
            Form1->Close();
        }
    };
    Application.Run(*Form1);
    Reporting_Operator = nullptr;
    return Form1->Exit_Code;
}

// Steps (6) and (7) without a window: read the package, then verify it or install it.
TExit_Code Run_Without_Window(TTransaction& Transaction, const TCommand_Line& Line, TInstallation_Record& Record) {
    TUnattended_Operator unattended(Line);
    TRecorded_Operator recorded(unattended, Record);
    Reporting_Operator = &recorded;
    Record.Line(u"Package", Line.Package);
    TReading_Hooks hooks;
    hooks.Header_Read = [&](const TUpdate_Package& Package) {
        Record.Line(u"Title", Package.Title);
        Test_Fault("reading");
    };
    // The language the window would start with, unless the command line chose one.
    Current_Language = Line.Language ? Line.Language : u'E';
    TPackage_Trust trust;
    try {
        switch (Read_The_Package(Line.Package, recorded, hooks, trust)) {
        case TPackage_Reading::Read:
            break;
        case TPackage_Reading::Failed:
            return Exit_Not_Read;
        case TPackage_Reading::Not_Trusted:
            return Exit_Not_Trusted;
        }
    } catch (const std::exception& Error) {
        recorded.Show_Message(u"Error while reading the package: " + Text_Of(Error));
        return Exit_Not_Read;
    }
    try {
        Test_Fault("installing");
        if (Line.Verify) return Verify_Installed(recorded, Record);
        return Run_Unattended(Transaction, trust, recorded);
    } catch (const std::exception& Error) {
        recorded.Show_Message(u"Error during the installation: " + Text_Of(Error));
        return Line.Verify ? Exit_Not_Installed : Broken_Installation_Code(Transaction);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before anything can load a DLL: none from the exe's own folder.
    winui::Restrict_Dll_Search();
    // The unit Tools: Current_Language starts as 'D'; errors reach the operator.
    Error_Proc = Report_Error;
    Init_Date_Format();

    // (1)
    const std::u16string command_line = reinterpret_cast<const char16_t*>(GetCommandLineW());
    const TCommand_Line line = Read_Command_Line(Split_Command_Line(command_line));
    // The inspector's check appends nothing to the trail it reads.
    TRecord_File record_file(line.Log.empty() ? Default_Record_Path() : line.Log, Default_Record_Path(),
                             line.Audit ? std::u16string() : Audit_Trail_Path(), Running_Elevated());
    TInstallation_Record record([&](std::string_view Bytes) { record_file.Write(Bytes); });
    Begin_Record(record, command_line, line);
    Install_Crash_Filter();
    Set_Crash_Record(&record_file);
    auto finish = [&](TExit_Code Code, const char16_t* Result = nullptr) {
        record.Finish(Result ? Result : Exit_Code_Text(Code), Code);
        Set_Crash_Record(nullptr);
        record_file.Close();
        return static_cast<int>(Code);
    };

    if (Refused_For_Want_Of_Desktop(line, record)) return finish(Exit_Usage); // (2)
    if (std::optional<TExit_Code> code = Answer_Usage(line, record))          // (3)
        return *code == Exit_Installed ? finish(*code, u"the usage was shown") : finish(*code);
    if (line.Audit) { // no window, no lock, nothing changed
        const TAudit_Outcome audit = Check_Audit(record);
        return finish(audit.Code, audit.Result);
    }
    Note_Own_Folder(record); // (4)
    TInstallation_Lock lock(line.Wait_Seconds, [&] { Record_Waiting(line, record); });
    if (!Take_Lock(lock, line, record))
        return lock.State() == TLock_State::Held_By_Another_Run ? finish(Exit_Already_Running)
                                                                : finish(Exit_Failed, u"the lock could not be taken");
    // The run's transaction, held here above every handler of the run's failures, which undo it;
    // a crash's exit code asks it whether its journal is open.
    TTransaction transaction = Installer_Transaction();
    const TCrash_Transaction_Scope crash_transaction(transaction);
    std::optional<TExit_Code> interrupted; // (5)
    try {
        interrupted = Look_At_Interrupted_Installation(transaction, line, record);
    } catch (const std::exception& Error) {
        // A journal that the start could not take up stays as it is for the next start: the
        // recovery's transaction ended with the error, untouched.
        record.Line(u"Message", u"Error while looking at an interrupted installation: " + Text_Of(Error));
        interrupted = Exit_Not_Restored;
    }
    record_file.Begin_Writing();
    if (interrupted) return finish(*interrupted);

    TExit_Code code = Exit_Failed;
    try {
        Package_Buffer.Allocate();
        code = Shows_Window(line) ? Run_Window(transaction, line, record)
                                   : Run_Without_Window(transaction, line, record); // (6), (7)
    } catch (const std::exception& Error) {
        // The program must not end without saying why: no window, no package area.
        Reporting_Operator = nullptr;
        std::u16string text = u"Parvel Setup cannot start: " + Text_Of(Error);
        record.Line(u"Message", text);
        if (Shows_Window(line)) Show_Message(text);
        code = Exit_Failed;
    }
    if (line.Verify)
        return finish(code,
                      code == Exit_Installed ? u"verified: every file of the package is installed" : nullptr);
    return finish(code);
}
