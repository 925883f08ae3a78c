/*
 * Keeps a second installation run out by holding a file open that nobody else can open for reading
 * or writing. The constructor repeats Try until the file is owned, a failure other than a sharing
 * violation ends the attempt, or the deadline passes. Try chooses the file by elevation, and an
 * elevated run must also get past Take_Earlier_Lock before it counts as the owner. The outcome
 * stays in m_State, m_Error and m_Refusal, from which the two text functions at the end build
 * their wording.
 */
#include "setup/field/installation_lock.h"

#include "setup/places/exact_file.h"
#include "setup/places/own_folder.h"
#include "setup/places/protected_folder.h"
#include "setup/places/setup_places.h"
#include "tools/texts/number_text.h"
#include "winui/wide_text.h"

#include <windows.h>

namespace {

// Between two tries while another run holds the lock.
constexpr DWORD Poll_Ms = 250;

// Data access without sharing: every other open that reads or writes fails while this one stands
// (an open for attributes alone would neither be stopped nor stop anyone).
constexpr DWORD Lock_Access = GENERIC_READ | GENERIC_WRITE;

// The cast to int64_t keeps a code with its top bit set from turning negative.
std::u16string Code_Text(unsigned long Error) {
    return Decimal_Text(static_cast<int64_t>(Error));
}

// The user's own folder (what the user's programs may write anyway), made when missing.
TExact_File Open_User_Lock(std::u16string& Path) {
    const std::u16string folder = User_Setup_Folder();
    TExact_File opened;
    if (folder.empty()) {
        // No open was tried, so the code is set by hand; Try then has a cause to report.
        opened.Error = ERROR_PATH_NOT_FOUND;
        return opened;
    }
    Path = folder + Installation_Lock_Name;
    // Starting at 3 skips the drive: "C:\A\B\" makes C:\A, then C:\A\B. The last level is made
    // only because the folder ends in a backslash. Results are ignored, since an existing level
    // also fails and a real failure shows in the open below.
    for (size_t end = folder.find(u'\\', 3); end != std::u16string::npos; end = folder.find(u'\\', end + 1))
        CreateDirectoryW(winui::Wide(folder.substr(0, end)), nullptr);
    return Open_Exact_File(Path, Lock_Access, 0);
}

} // namespace

TInstallation_Lock::TInstallation_Lock(unsigned Wait_Seconds, const std::function<void()>& Waiting) {
    // Widened before the multiplication, so that a long wait cannot overflow 32 bits.
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(Wait_Seconds) * 1000;
    bool told = false;
    // Try comes before the deadline is looked at, so a wait of 0 seconds still makes one attempt.
    while (!Try() && m_State == TLock_State::Held_By_Another_Run) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return;
        if (!told && Waiting) Waiting();
        told = true;
        const ULONGLONG left = deadline - now;
        // The last sleep shrinks to the time left: with 100 ms to go it sleeps 100, not 250, and
        // Try runs once more.
        Sleep(left < Poll_Ms ? static_cast<DWORD>(left) : Poll_Ms);
    }
}

bool TInstallation_Lock::Try() {
    const bool elevated = Running_Elevated();
    // An elevated run's path is set here for the messages; otherwise Open_User_Lock fills it in.
    m_Path = elevated ? Own_File_Path(Installation_Lock_Name) : std::u16string();
    TExact_File opened = elevated ? Open_Own_File(Installation_Lock_Name, Lock_Access, 0) : Open_User_Lock(m_Path);
    m_Error = opened.Error;
    m_Refusal = opened.Refusal;
    if (opened.File.Valid()) {
        m_File = std::move(opened.File);
        if (elevated && !Take_Earlier_Lock()) {
            // Both locks or neither: the new file is given back, so it is not held while the
            // constructor sleeps between tries.
            m_File.Reset();
            m_State = TLock_State::Held_By_Another_Run;
            m_Error = 0;
            return false;
        }
        m_State = TLock_State::Owned;
        return true;
    }
    // A refusal outranks the error code. Only Held_By_Another_Run makes the constructor wait and
    // try again.
    m_State = !m_Refusal.empty()                          ? TLock_State::Refused
              : m_Error == ERROR_SHARING_VIOLATION        ? TLock_State::Held_By_Another_Run
                                                          : TLock_State::System_Error;
    if (m_State == TLock_State::Held_By_Another_Run) m_Error = 0;
    return false;
}

// Returns false only when another's hold on the earlier lock counts; every other way out lets the
// run go on, with or without that file.
bool TInstallation_Lock::Take_Earlier_Lock() {
    if (m_Earlier_File.Valid()) return true;
    // Only in an administrator's folder, and only a lock an administrator's run made: what a user
    // could make or plant there must not hold up this run (Earlier_Folder_Refusal).
    if (!Earlier_Folder_Refusal().empty()) return true;
    const std::u16string path = Earlier_Machine_Setup_Folder() + Installation_Lock_Name;
    // Asking for READ_CONTROL alone does not collide with a holder that shares nothing, so owner
    // and rights can be read while the lock is held.
    TExact_File looked = Open_Exact_File(path, READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         TExact_Open::Open_Only);
    const std::string running_user = Running_User_Sid();
    if (looked.File.Valid() && !Owner_Is_Trusted(Owner_Sid_Of(looked.File.Get()), running_user)) return true;
    TFolder_Rights rights;
    const bool read = looked.File.Valid() && Read_Handle_Rights(looked.File.Get(), rights);
    looked.File.Reset();
    // If this exclusive open fails there is no handle to inspect, which is why the rights were
    // read beforehand.
    TExact_File opened = Open_Exact_File(path, Lock_Access, 0);
    if (opened.File.Valid()) {
        m_Earlier_File = std::move(opened.File);
        return true;
    }
    if (opened.Error != ERROR_SHARING_VIOLATION) return true;
    if (Earlier_Lock_Hold_Counts(rights, read, running_user)) return false;
    m_Earlier_Note = path + u" is held, but others may open it: its hold proves no earlier version's run; "
                            u"this run goes on without it";
    return true;
}

std::u16string Lock_Refusal_Line(const TInstallation_Lock& Lock) {
    switch (Lock.State()) {
    case TLock_State::Owned:
        return {};
    case TLock_State::Held_By_Another_Run:
        return Lock.Path() + u" is held by another installation";
    case TLock_State::Refused:
        return Lock.Path() + u" is refused: " + Lock.Refusal();
    case TLock_State::System_Error:
        break;
    }
    return Lock.Path() + u" cannot be taken (system error " + Code_Text(Lock.Error()) + u")";
}

// Tells only Refused from the rest, so Held_By_Another_Run must not come here: it would read as
// system error 0.
std::u16string Lock_Refusal_Message(const TInstallation_Lock& Lock) {
    const std::u16string why = Lock.State() == TLock_State::Refused
                                   ? u"its lock " + Lock.Path() + u" is refused: " + Lock.Refusal()
                                   : u"its lock " + Lock.Path() + u" cannot be taken (system error " +
                                         Code_Text(Lock.Error()) + u")";
    const std::u16string warum = Lock.State() == TLock_State::Refused
                                     ? u"ihre Sperre " + Lock.Path() + u" wird abgelehnt: " + Lock.Refusal()
                                     : u"ihre Sperre " + Lock.Path() + u" kann nicht genommen werden (Systemfehler " +
                                           Code_Text(Lock.Error()) + u")";
    return u"The installation cannot begin: " + why + u". Please ask your administrator.\r\n" +
           u"Die Installation kann nicht beginnen: " + warum + u". Bitte fragen Sie Ihren Administrator.";
}
