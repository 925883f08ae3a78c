// The end-to-end driver: starts the installer and steers it through window messages, step by
// step as a script says, checking every text it reads. Every wait has a deadline; on any
// failure the program under test is ended and a distinct exit code returned.
//
// Usage: parvel_e2e_driver SCRIPT_FILE
// Commands (one per line):
//   start EXE [ARGUMENTS]            start the program (working directory: the exe's folder), with
//                                    ARGUMENTS appended to its command line as they stand
//   start_hidden EXE [ARGUMENTS]     the same on a window station of its own, which nobody sees
//   start_unelevated EXE [ARGUMENTS] the same with the driver's linked (limited) token, as a
//                                    standard user's start of the exe would run
//                                    (as a service's or a scheduled task's)
//   timeout SECONDS                  deadline of every following wait (default 30)
//   open PATH | cancel_open          answer the file-open dialog
//   main                             wait until the main window is visible
//   text ID TEXT | contains ID TEXT  wait until a main-window control shows / contains TEXT; ID is
//                                    a name of setup/window/main_window_ids.h (Memo1) or a number
//   lacks ID TEXT                    the control's text does not contain TEXT (checked once)
//   caption TEXT                     the main window's caption is TEXT
//   select ID INDEX                  choose an item of a combo box and notify its owner
//   click ID                         press a main-window button
//   message TEXT [BUTTON_ID]         wait for a message box showing TEXT, press BUTTON_ID (1)
//   message_contains TEXT [BUTTON_ID]
//   see_message TEXT                 wait for a message box showing TEXT and leave it open
//   input CAPTION PROPOSAL ENTRY     wait for the input dialog, check it, enter ENTRY, press OK
//   input_cancel CAPTION PROPOSAL    ... and press Cancel
//   hold PATH | release PATH         keep PATH open without sharing, as another program would
//   hold_running PATH                keep PATH open as a running program's exe is kept (renaming shared)
//   hold_reader PATH                 wait until PATH exists and keep it open as a reader would:
//                                    sharing reading and writing, or, where that is refused,
//                                    deletion too (release as above)
//   registered PATH yes|no           the machine's journal registrations hold PATH, or not
//   hold_mutex NAME | release_mutex NAME  own the named mutex, as another installation would
//   foreign_mutex NAME owned|free    a mutex that others may only wait on, owned or not
//   abandon_mutex NAME               a thread owns the named mutex and ends without releasing it
//   hold_event NAME | release_event NAME  an event holds the name, as any user can make one
//   sleep MILLISECONDS               wait that long
//   plan_layout                      the memo fits its lines, the buttons and the window follow it
//   print ID                         write a control's text to stdout
//   stage NAME DIR                   print "STAGE NAME", wait until DIR\NAME.go exists
//   exit [CODE]                      wait until the program ends (with CODE, default 0)
#include "setup/window/main_window_ids.h"
#include "tests/installation/held_file.h"
#include "tests/e2e/driver/process_windows.h"
#include "tests/e2e/driver/script.h"
#include "tools/texts/text_lines.h"
#include "winui/unique_handle.h"

#include <windows.h>
#include <sddl.h>

#include <cstdio>
#include <map>
#include <memory>
#include <type_traits>

namespace e2e {
namespace {

enum Exit_Code : int {
    Passed = 0,
    Bad_Script = 2,
    Start_Failed = 3,
    Deadline_Passed = 4,
    Text_Mismatch = 5,
    Program_Ended = 6,
    Wrong_Exit_Code = 7,
    File_Hold_Failed = 8,
};

constexpr DWORD Poll_Ms = 100;
constexpr int Message_Box_Ok = 1;
constexpr int Input_Edit_Id = 100;
constexpr int Input_Ok_Id = 1;
constexpr int Input_Cancel_Id = 2;
constexpr int File_Name_Combo_Id = 0x47c;
constexpr int Start_Button_Id = Button2_Id;
constexpr int Exit_Button_Id = Button3_Id;
constexpr int Memo_Id = Memo1_Id;

// A main-window control as a script names it: "Memo1" (as the window code calls it) or 107.
int Control_Id(const std::wstring& Word) {
    for (const TNamed_Control& control : Main_Window_Controls)
        if (Word == std::wstring(control.Name, control.Name + std::char_traits<char>::length(control.Name)))
            return control.Id;
    return _wtoi(Word.c_str());
}

struct Failure {
    Exit_Code Code;
    std::wstring Reason;
};

void Write_Out(const std::wstring& Text) {
    std::string bytes = Narrow(Text);
    fwrite(bytes.data(), 1, bytes.size(), stdout);
    fflush(stdout);
}

void Write_Error(const std::wstring& Text) {
    std::string bytes = Narrow(Text);
    fwrite(bytes.data(), 1, bytes.size(), stderr);
    fflush(stderr);
}

// Message-box texts are compared line by line as the box shows them: each line trimmed,
// line feeds ignored, no trailing empty line.
std::wstring Shown_Lines(const std::wstring& Text) {
    std::vector<std::wstring> lines;
    for (const std::u16string& line : Split_Lines(std::u16string(Text.begin(), Text.end())))
        lines.emplace_back(line.begin(), line.end());
    for (std::wstring& line : lines) {
        size_t first = line.find_first_not_of(L" \t");
        size_t last = line.find_last_not_of(L" \t");
        line = first == std::wstring::npos ? L"" : line.substr(first, last - first + 1);
    }
    while (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    std::wstring joined;
    for (size_t i = 0; i < lines.size(); ++i)
        joined += (i ? L"\r\n" : L"") + lines[i];
    return joined;
}

class Driver {
  public:
    ~Driver() {
        if (process_.Valid() && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT)
            TerminateProcess(process_.Get(), 99);
    }

    int Run(const std::vector<Script_Line>& Lines) {
        for (const Script_Line& line : Lines) {
            std::optional<Failure> failure = Execute(line.Words);
            if (failure) {
                Write_Error(L"driver: script line " + std::to_wstring(line.Number) + L" (" + line.Words[0] +
                            L"): " + failure->Reason + L"\n");
                if (process_id_)
                    Write_Error(L"windows of the program:\n" + Describe_Windows(process_id_) + L"\n");
                return failure->Code;
            }
        }
        return Passed;
    }

  private:
    using Words = std::vector<std::wstring>;

    std::optional<Failure> Execute(const Words& W) {
        const std::wstring& c = W[0];
        auto need = [&](size_t n) { return W.size() >= n + 1; };
        if (c == L"start" && need(1)) return Start(W[1], need(2) ? W[2] : L"", false);
        if (c == L"start_hidden" && need(1)) return Start(W[1], need(2) ? W[2] : L"", true);
        if (c == L"start_unelevated" && need(1)) return Start(W[1], need(2) ? W[2] : L"", false, true);
        if (c == L"timeout" && need(1)) {
            timeout_ms_ = static_cast<DWORD>(_wtoi(W[1].c_str())) * 1000;
            return std::nullopt;
        }
        if (c == L"open" && need(1)) return Answer_Open_Dialog(&W[1]);
        if (c == L"cancel_open") return Answer_Open_Dialog(nullptr);
        if (c == L"main") return Wait_For_Main().second;
        if ((c == L"text" || c == L"contains") && need(2))
            return Wait_For_Control_Text(Control_Id(W[1]), W[2], c == L"contains");
        if (c == L"lacks" && need(2)) return Check_Lacks(Control_Id(W[1]), W[2]);
        if (c == L"caption" && need(1)) return Check_Caption(W[1]);
        if (c == L"select" && need(2)) return Select(Control_Id(W[1]), _wtoi(W[2].c_str()));
        if (c == L"click" && need(1)) return Click(Control_Id(W[1]));
        if ((c == L"message" || c == L"message_contains") && need(1))
            return Answer_Message(W[1], c == L"message_contains",
                                  need(2) ? _wtoi(W[2].c_str()) : Message_Box_Ok);
        if (c == L"see_message" && need(1)) return Answer_Message(W[1], false, 0);
        if (c == L"input" && need(3)) return Answer_Input(W[1], W[2], &W[3]);
        if (c == L"input_cancel" && need(2)) return Answer_Input(W[1], W[2], nullptr);
        if (c == L"hold" && need(1)) return Hold(W[1]);
        if (c == L"hold_running" && need(1)) return Hold(W[1], Running_Program_Sharing);
        if (c == L"release" && need(1)) return Release(W[1]);
        if (c == L"hold_reader" && need(1)) return Hold_Reader(W[1]);
        if (c == L"registered" && need(2)) return Check_Registered(W[1], W[2] == L"yes");
        if (c == L"hold_mutex" && need(1)) return Hold_Mutex(W[1]);
        if (c == L"release_mutex" && need(1)) return Release(L"mutex " + W[1]);
        if (c == L"abandon_mutex" && need(1)) return Abandon_Mutex(W[1]);
        if (c == L"foreign_mutex" && need(2)) return Foreign_Mutex(W[1], W[2] == L"owned");
        if (c == L"hold_event" && need(1)) return Hold_Event(W[1]);
        if (c == L"release_event" && need(1)) return Release(L"event " + W[1]);
        if (c == L"sleep" && need(1)) {
            Sleep(static_cast<DWORD>(_wtoi(W[1].c_str())));
            return std::nullopt;
        }
        if (c == L"plan_layout") return Check_Plan_Layout();
        if (c == L"print" && need(1)) return Print(Control_Id(W[1]));
        if (c == L"stage" && need(2)) return Stage(W[1], W[2]);
        if (c == L"exit") return Wait_For_Exit(need(1) ? static_cast<DWORD>(_wtoi(W[1].c_str())) : 0);
        return Failure{Bad_Script, L"unknown command or missing arguments"};
    }

    // Waits one poll interval; a program that ended meanwhile ends the wait at once.
    std::optional<Failure> Poll() {
        if (!process_.Valid()) return Failure{Bad_Script, L"no program started"};
        if (WaitForSingleObject(process_.Get(), Poll_Ms) == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(process_.Get(), &code);
            return Failure{Program_Ended, L"the program ended with code " + std::to_wstring(code)};
        }
        return std::nullopt;
    }

    // Polls Found until it gives a value or the deadline passes.
    template <typename T, typename F>
    std::pair<T, std::optional<Failure>> Wait_For(const wchar_t* What, F Found) {
        DWORD start = GetTickCount();
        for (;;) {
            if (T value = Found()) return {value, std::nullopt};
            if (GetTickCount() - start > timeout_ms_)
                return {T{}, Failure{Deadline_Passed, std::wstring(L"deadline passed waiting for ") + What}};
            if (auto failure = Poll()) return {T{}, failure};
        }
    }

    // One read of a window's text. A window busy under load (a file dialog filling its list, a
    // box still being laid out) answers late, not wrongly: it is asked again until the deadline.
    // A window that is gone reads as empty, and the check that follows says what it lacked.
    std::pair<std::wstring, std::optional<Failure>> Read(HWND Window, const wchar_t* What) {
        std::wstring text;
        auto [answered, failure] = Wait_For<bool>(What, [&] {
            if (!IsWindow(Window)) return true;
            std::optional<std::wstring> answer = Read_Text(Window);
            if (answer) text = std::move(*answer);
            return answer.has_value();
        });
        (void)answered;
        return {text, failure};
    }

    HWND Find_Window(const wchar_t* Class_Name, int Required_Child, int Excluded_Child) {
        for (const Window_Info& w : Visible_Windows_Of(process_id_)) {
            if (w.Class_Name != Class_Name) continue;
            if (Required_Child && !Child_With_Id(w.Handle, Required_Child)) continue;
            if (Excluded_Child && Child_With_Id(w.Handle, Excluded_Child)) continue;
            return w.Handle;
        }
        return nullptr;
    }

    // A program that ended took the window with it; the next command judges whether it should have.
    std::optional<Failure> Wait_Until_Gone(HWND Window, const wchar_t* What) {
        auto [gone, failure] =
            Wait_For<bool>(What, [&] { return !IsWindow(Window) || !IsWindowVisible(Window); });
        (void)gone;
        if (failure && failure->Code == Program_Ended) return std::nullopt;
        return failure;
    }

    // A window station of the driver's own with a desktop "Default": made by CreateWindowStationW,
    // it is not visible, as session 0's are not.
    std::optional<Failure> Make_Hidden_Station() {
        if (hidden_station_) return std::nullopt;
        HWINSTA station = CreateWindowStationW(L"ParvelHidden", 0, WINSTA_ALL_ACCESS, nullptr);
        if (!station)
            return Failure{Start_Failed,
                           L"CreateWindowStationW failed with " + std::to_wstring(GetLastError())};
        HWINSTA own = GetProcessWindowStation();
        HDESK desktop = nullptr;
        if (SetProcessWindowStation(station)) {
            desktop = CreateDesktopW(L"Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
            SetProcessWindowStation(own);
        }
        if (!desktop) {
            DWORD error = GetLastError();
            CloseWindowStation(station);
            return Failure{Start_Failed, L"CreateDesktopW failed with " + std::to_wstring(error)};
        }
        hidden_station_.reset(station);
        hidden_desktop_.reset(desktop);
        return std::nullopt;
    }

    std::optional<Failure> Start(const std::wstring& Exe, const std::wstring& Arguments, bool Hidden,
                                 bool Unelevated = false) {
        std::wstring folder = Exe.substr(0, Exe.find_last_of(L"\\/") + 1);
        std::wstring command = L"\"" + Exe + L"\"";
        if (!Arguments.empty()) command += L" " + Arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring desktop_name = L"ParvelHidden\\Default";
        if (Hidden) {
            if (std::optional<Failure> failure = Make_Hidden_Station()) return failure;
            startup.lpDesktop = desktop_name.data();
        }
        PROCESS_INFORMATION info{};
        DWORD error = 0;
        HANDLE limited = nullptr;
        if (Unelevated) {
            HANDLE own = nullptr;
            TOKEN_LINKED_TOKEN linked{};
            DWORD length = 0;
            if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own) ||
                !GetTokenInformation(own, TokenLinkedToken, &linked, sizeof linked, &length)) {
                error = GetLastError();
                if (own) CloseHandle(own);
                return Failure{Start_Failed, L"the linked token cannot be had: " + std::to_wstring(error)};
            }
            CloseHandle(own);
            limited = linked.LinkedToken;
        }
        // Wine gives ERROR_INTERNAL_ERROR (1359) for a process that its loader ended before it ran
        // its own code (seen about once in a few hundred starts under load): that start alone is
        // made once more, named [wine-start] in the output each time.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const BOOL started =
                limited ? CreateProcessAsUserW(limited, Exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                                               nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &info)
                        : CreateProcessW(Exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                         folder.empty() ? nullptr : folder.c_str(), &startup, &info);
            error = started ? 0 : GetLastError();
            if (error != ERROR_INTERNAL_ERROR || attempt > 0) break;
            std::fputs("[wine-start] CreateProcessW failed with 1359 (ended before it ran); started again\n", stdout);
            std::fflush(stdout);
        }
        if (limited) CloseHandle(limited);
        if (error != 0) return Failure{Start_Failed, L"CreateProcessW failed with " + std::to_wstring(error)};
        CloseHandle(info.hThread);
        process_.Reset(info.hProcess);
        process_id_ = info.dwProcessId;
        return std::nullopt;
    }

    std::optional<Failure> Answer_Open_Dialog(const std::wstring* Path) {
        auto [dialog, failure] = Wait_For<HWND>(
            L"the file-open dialog", [&] { return Find_Window(L"#32770", File_Name_Combo_Id, 0); });
        if (failure) return failure;
        if (Path) {
            // The file-name field appears a moment after the dialog itself.
            auto [combo, missing] = Wait_For<HWND>(L"the file-name field",
                                                   [&] { return Child_With_Id(dialog, File_Name_Combo_Id); });
            if (missing) return missing;
            if (!Write_Text(combo, *Path, timeout_ms_))
                return Failure{Deadline_Passed,
                               L"deadline passed: the file-name field did not take the path"};
        }
        PostMessageW(Button_With_Id(dialog, Path ? IDOK : IDCANCEL), BM_CLICK, 0, 0);
        return Wait_Until_Gone(dialog, L"the file-open dialog to close");
    }

    std::pair<HWND, std::optional<Failure>> Wait_For_Main() {
        return Wait_For<HWND>(L"the main window", [&] { return Find_Window(L"TForm1", 0, 0); });
    }

    std::pair<HWND, std::optional<Failure>> Main_Control(int Id) {
        auto [main, failure] = Wait_For_Main();
        if (failure) return {nullptr, failure};
        HWND control = Child_With_Id(main, Id);
        if (!control)
            return {nullptr,
                    Failure{Text_Mismatch, L"the main window has no control " + std::to_wstring(Id)}};
        return {control, std::nullopt};
    }

    std::optional<Failure> Wait_For_Control_Text(int Id, const std::wstring& Expected, bool Part) {
        auto [control, failure] = Main_Control(Id);
        if (failure) return failure;
        std::wstring last;
        auto [found, late] = Wait_For<bool>(L"a control text", [&] {
            if (auto text = Read_Text(control)) {
                last = *text;
                return Part ? last.find(Expected) != std::wstring::npos : last == Expected;
            }
            return false;
        });
        (void)found;
        // Still a deadline: under load the text may only have come late.
        if (late && late->Code == Deadline_Passed)
            return Failure{Text_Mismatch, L"deadline passed: control " + std::to_wstring(Id) + L" shows\n\"" +
                                              Visible(last) + L"\"\nexpected " +
                                              (Part ? L"it to contain" : L"") + L"\n\"" + Visible(Expected) +
                                              L"\""};
        return late;
    }

    std::optional<Failure> Check_Lacks(int Id, const std::wstring& Unwanted) {
        auto [control, failure] = Main_Control(Id);
        if (failure) return failure;
        auto [text, late] = Read(control, L"the control to answer");
        if (late) return late;
        if (text.find(Unwanted) != std::wstring::npos)
            return Failure{Text_Mismatch, L"control " + std::to_wstring(Id) + L" shows \"" +
                                              Visible(Unwanted) + L"\" in\n\"" + Visible(text) + L"\""};
        return std::nullopt;
    }

    std::optional<Failure> Check_Caption(const std::wstring& Expected) {
        auto [main, failure] = Wait_For_Main();
        if (failure) return failure;
        auto [caption, late] = Read(main, L"the main window to answer");
        if (late) return late;
        if (caption != Expected) return Failure{Text_Mismatch, L"the caption is \"" + caption + L"\""};
        return std::nullopt;
    }

    std::optional<Failure> Select(int Id, int Index) {
        auto [combo, failure] = Main_Control(Id);
        if (failure) return failure;
        DWORD_PTR result = 0;
        // CB_SETCURSEL does not notify; the owner learns of the change as from the operator. Both
        // wait within the deadline: a window busy under load is not a failure.
        if (!SendMessageTimeoutW(combo, CB_SETCURSEL, static_cast<WPARAM>(Index), 0, SMTO_NORMAL, timeout_ms_,
                                 &result))
            return Failure{Deadline_Passed, L"deadline passed: the combo box did not take the selection"};
        if (!SendMessageTimeoutW(GetParent(combo), WM_COMMAND, MAKEWPARAM(Id, CBN_SELCHANGE),
                                 reinterpret_cast<LPARAM>(combo), SMTO_NORMAL, timeout_ms_, &result))
            return Failure{Deadline_Passed, L"deadline passed: the window did not take the selection"};
        return std::nullopt;
    }

    std::optional<Failure> Click(int Id) {
        auto [button, failure] = Main_Control(Id);
        if (failure) return failure;
        // Posted: the click may open a modal window, and a sent one would wait for its end.
        PostMessageW(button, BM_CLICK, 0, 0);
        return std::nullopt;
    }

    std::optional<Failure> Answer_Message(const std::wstring& Expected, bool Part, int Button_Id) {
        // Button 0: only look at the box. Otherwise the box must have that button.
        auto [box, failure] = Wait_For<HWND>(L"a message box", [&] {
            HWND found = Find_Window(L"TForm", 0, Input_Edit_Id);
            return found && (!Button_Id || Button_With_Id(found, Button_Id)) ? found : nullptr;
        });
        if (failure) return failure;
        std::wstring shown;
        std::vector<HWND> labels = Static_Children(box);
        for (size_t i = 0; i < labels.size(); ++i) {
            auto [label, late] = Read(labels[i], L"the message box to answer");
            if (late) return late;
            shown += (i ? L"\r\n" : L"") + label;
        }
        std::wstring want = Shown_Lines(Expected);
        shown = Shown_Lines(shown);
        bool matches = Part ? shown.find(want) != std::wstring::npos : shown == want;
        if (!matches)
            return Failure{Text_Mismatch, L"the message box shows\n\"" + Visible(shown) + L"\"\nexpected " +
                                              (Part ? L"it to contain" : L"") + L"\n\"" + Visible(want) +
                                              L"\""};
        Write_Out(L"message: " + Visible(shown) + L"\n");
        if (!Button_Id) return std::nullopt;
        PostMessageW(Button_With_Id(box, Button_Id), BM_CLICK, 0, 0);
        return Wait_Until_Gone(box, L"the message box to close");
    }

    std::optional<Failure> Answer_Input(const std::wstring& Caption, const std::wstring& Proposal,
                                        const std::wstring* Entry) {
        auto [dialog, failure] =
            Wait_For<HWND>(L"the input dialog", [&] { return Find_Window(L"TForm", Input_Edit_Id, 0); });
        if (failure) return failure;
        HWND edit = Child_With_Id(dialog, Input_Edit_Id);
        auto [caption, late] = Read(dialog, L"the input dialog to answer");
        if (late) return late;
        auto [field, late_field] = Read(edit, L"the input field to answer");
        if (late_field) return late_field;
        if (caption != Caption || field != Proposal)
            return Failure{Text_Mismatch, L"the input dialog \"" + caption + L"\" proposes \"" + field +
                                              L"\", expected \"" + Caption + L"\" proposing \"" + Proposal +
                                              L"\""};
        if (Entry && !Write_Text(edit, *Entry, timeout_ms_))
            return Failure{Deadline_Passed, L"deadline passed: the input field did not take the entry"};
        PostMessageW(Button_With_Id(dialog, Entry ? Input_Ok_Id : Input_Cancel_Id), BM_CLICK, 0, 0);
        return Wait_Until_Gone(dialog, L"the input dialog to close");
    }

    // Sharing 0: held as a program holds a file it works on; Running_Program_Sharing: as the
    // system holds a running program's exe (it can be renamed, not written).
    std::optional<Failure> Hold(const std::wstring& Path, DWORD Sharing = 0) {
        THeld_File file(std::u16string(Path.begin(), Path.end()), Sharing);
        if (!file.Held())
            return Failure{File_Hold_Failed,
                           L"cannot open " + Path + L": " + std::to_wstring(GetLastError())};
        held_files_.insert_or_assign(Path, std::move(file));
        return std::nullopt;
    }

    std::optional<Failure> Hold_Reader(const std::wstring& Path) {
        const std::u16string path(Path.begin(), Path.end());
        auto [seen, failure] = Wait_For<bool>(L"the file to be there", [&] {
            return GetFileAttributesW(Path.c_str()) != INVALID_FILE_ATTRIBUTES;
        });
        (void)seen;
        if (failure) return failure;
        for (DWORD sharing : {DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE},
                              DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
            THeld_File file(path, sharing);
            if (!file.Held()) continue;
            Write_Out(L"held " + Path + (sharing & FILE_SHARE_DELETE ? L" sharing its deletion\n" : L"\n"));
            held_files_.insert_or_assign(Path, std::move(file));
            return std::nullopt;
        }
        return Failure{File_Hold_Failed, L"cannot open " + Path + L": " + std::to_wstring(GetLastError())};
    }

    // The machine's registrations (the 32-bit view), named as the installer names them: the path
    // upper-cased, "\" as "*".
    std::optional<Failure> Check_Registered(const std::wstring& Path, bool Expected) {
        std::wstring name = Path;
        CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
        for (wchar_t& c : name)
            if (c == L'\\') c = L'*';
        HKEY key = nullptr;
        const bool found = RegOpenKeyExW(HKEY_LOCAL_MACHINE, (L"SOFTWARE\\Parvel\\Setup\\Journals\\" + name).c_str(), 0,
                                         KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) == ERROR_SUCCESS;
        if (key) RegCloseKey(key);
        if (found == Expected) return std::nullopt;
        return Failure{Text_Mismatch, Path + (found ? L" is registered" : L" is not registered")};
    }

    std::optional<Failure> Hold_Mutex(const std::wstring& Name) {
        winui::Kernel_Handle mutex(CreateMutexW(nullptr, TRUE, Name.c_str()));
        if (!mutex.Valid() || GetLastError() == ERROR_ALREADY_EXISTS)
            return Failure{File_Hold_Failed, L"cannot own the mutex " + Name};
        held_mutexes_.insert_or_assign(L"mutex " + Name, std::move(mutex));
        return std::nullopt;
    }

    // A mutex that this run may only wait on (SYNCHRONIZE for everyone), as one made by another
    // user's process looks: opening it with all access is refused. Owned: as a running
    // installation holds it; free: as a script that waited on it and still has its handle.
    std::optional<Failure> Foreign_Mutex(const std::wstring& Name, bool Owned) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;0x00100000;;;WD)", SDDL_REVISION_1,
                                                                  &descriptor, nullptr))
            return Failure{File_Hold_Failed, L"cannot make the security descriptor"};
        SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
        winui::Kernel_Handle mutex(CreateMutexW(&attributes, Owned ? TRUE : FALSE, Name.c_str()));
        DWORD error = GetLastError();
        LocalFree(descriptor);
        if (!mutex.Valid() || error == ERROR_ALREADY_EXISTS)
            return Failure{File_Hold_Failed, L"cannot make the mutex " + Name};
        held_mutexes_.insert_or_assign(L"mutex " + Name, std::move(mutex));
        return std::nullopt;
    }

    // An event under the name: a mutex of that name can then be neither made nor opened.
    std::optional<Failure> Hold_Event(const std::wstring& Name) {
        winui::Kernel_Handle event(CreateEventW(nullptr, TRUE, FALSE, Name.c_str()));
        if (!event.Valid() || GetLastError() == ERROR_ALREADY_EXISTS)
            return Failure{File_Hold_Failed, L"cannot make the event " + Name};
        held_mutexes_.insert_or_assign(L"event " + Name, std::move(event));
        return std::nullopt;
    }

    // A thread owns the mutex and ends without releasing it, as a killed installation does; its
    // handle stays here, so that the mutex lives on, abandoned.
    struct Abandoned_Start {
        const wchar_t* Name;
        HANDLE Mutex;
    };
    static DWORD WINAPI Own_And_End(void* Parameter) {
        auto* start = static_cast<Abandoned_Start*>(Parameter);
        start->Mutex = CreateMutexW(nullptr, TRUE, start->Name);
        return 0;
    }
    std::optional<Failure> Abandon_Mutex(const std::wstring& Name) {
        Abandoned_Start start{Name.c_str(), nullptr};
        winui::Kernel_Handle thread(CreateThread(nullptr, 0, Own_And_End, &start, 0, nullptr));
        if (!thread.Valid() || WaitForSingleObject(thread.Get(), timeout_ms_) != WAIT_OBJECT_0 ||
            !start.Mutex)
            return Failure{File_Hold_Failed, L"cannot abandon the mutex " + Name};
        held_mutexes_.insert_or_assign(L"abandoned " + Name, winui::Kernel_Handle(start.Mutex));
        return std::nullopt;
    }

    std::optional<Failure> Release(const std::wstring& Path) {
        // A mutex is let go before its handle closes: a waiting installer takes it at once.
        auto mutex = held_mutexes_.find(Path);
        if (mutex != held_mutexes_.end() && mutex->second.Valid()) ReleaseMutex(mutex->second.Get());
        if (held_files_.erase(Path) + held_mutexes_.erase(Path) == 0)
            return Failure{Bad_Script, Path + L" is not held"};
        return std::nullopt;
    }

    // Place of a control in its window's client area.
    static RECT Client_Rect_Of(HWND Control, HWND Window) {
        RECT r;
        GetWindowRect(Control, &r);
        MapWindowPoints(HWND_DESKTOP, Window, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    // The memo is 13 pixels per line plus 11 high; each button and the client area's end lie 5
    // pixels below what is above them.
    std::optional<Failure> Check_Plan_Layout() {
        auto [main, failure] = Wait_For_Main();
        if (failure) return failure;
        HWND memo = Child_With_Id(main, Memo_Id);
        HWND start = Child_With_Id(main, Start_Button_Id);
        HWND exit = Child_With_Id(main, Exit_Button_Id);
        if (!memo || !start || !exit)
            return Failure{Text_Mismatch, L"the main window lacks the memo or a button"};
        auto [text, late] = Read(memo, L"the memo to answer");
        if (late) return late;
        long lines = 1;
        for (wchar_t c : text)
            lines += c == L'\r';
        RECT m = Client_Rect_Of(memo, main), b2 = Client_Rect_Of(start, main),
             b3 = Client_Rect_Of(exit, main);
        RECT client;
        GetClientRect(main, &client);
        auto place = [](const RECT& r) {
            return L"top " + std::to_wstring(r.top) + L" bottom " + std::to_wstring(r.bottom);
        };
        if (m.bottom - m.top != lines * 13 + 11 || b2.top != m.bottom + 5 || b3.top != b2.bottom + 5 ||
            client.bottom != b3.bottom + 5)
            return Failure{Text_Mismatch, L"the plan has " + std::to_wstring(lines) + L" lines; memo " +
                                              place(m) + L", Button2 " + place(b2) + L", Button3 " +
                                              place(b3) + L", client area " + place(client)};
        return std::nullopt;
    }

    std::optional<Failure> Print(int Id) {
        auto [control, failure] = Main_Control(Id);
        if (failure) return failure;
        auto [text, late] = Read(control, L"the control to answer");
        if (late) return late;
        std::wstring plain;
        for (wchar_t c : text)
            if (c != L'\r') plain += c;
        Write_Out(plain + L"\n");
        return std::nullopt;
    }

    // Lets an outside observer (the demo's screenshots) act while the program stands still.
    std::optional<Failure> Stage(const std::wstring& Name, const std::wstring& Folder) {
        Write_Out(L"STAGE " + Name + L"\n");
        std::wstring go = Folder + L"\\" + Name + L".go";
        auto [seen, failure] = Wait_For<bool>(L"the stage to be released", [&] {
            return GetFileAttributesW(go.c_str()) != INVALID_FILE_ATTRIBUTES;
        });
        (void)seen;
        return failure;
    }

    std::optional<Failure> Wait_For_Exit(DWORD Expected) {
        if (!process_.Valid()) return Failure{Bad_Script, L"no program started"};
        if (WaitForSingleObject(process_.Get(), timeout_ms_) != WAIT_OBJECT_0)
            return Failure{Deadline_Passed, L"deadline passed waiting for the program to end"};
        DWORD code = 0;
        GetExitCodeProcess(process_.Get(), &code);
        process_.Reset();
        if (code != Expected)
            return Failure{Wrong_Exit_Code, L"the program ended with code " + std::to_wstring(code)};
        return std::nullopt;
    }

    winui::Kernel_Handle process_;
    DWORD process_id_ = 0;
    DWORD timeout_ms_ = 30000;
    std::map<std::wstring, THeld_File> held_files_;
    std::map<std::wstring, winui::Kernel_Handle> held_mutexes_; // by "mutex NAME"
    struct Station_Closer {
        void operator()(HWINSTA Station) const { CloseWindowStation(Station); }
    };
    struct Desktop_Closer {
        void operator()(HDESK Desktop) const { CloseDesktop(Desktop); }
    };
    // The desktop closes before its station.
    std::unique_ptr<std::remove_pointer_t<HWINSTA>, Station_Closer> hidden_station_;
    std::unique_ptr<std::remove_pointer_t<HDESK>, Desktop_Closer> hidden_desktop_;
};

} // namespace
} // namespace e2e

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        e2e::Write_Error(L"usage: parvel_e2e_driver SCRIPT_FILE\n");
        return e2e::Bad_Script;
    }
    FILE* file = _wfopen(argv[1], L"rb");
    if (!file) {
        e2e::Write_Error(std::wstring(L"driver: cannot read ") + argv[1] + L"\n");
        return e2e::Bad_Script;
    }
    std::string content;
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, file)) > 0;)
        content.append(chunk, n);
    fclose(file);
    std::wstring error;
    std::vector<e2e::Script_Line> lines = e2e::Parse_Script(content, error);
    if (!error.empty()) {
        e2e::Write_Error(L"driver: " + error + L"\n");
        return e2e::Bad_Script;
    }
    e2e::Driver driver;
    return driver.Run(lines);
}
