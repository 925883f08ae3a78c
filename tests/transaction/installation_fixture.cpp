/*
 * Runs whole installations and recoveries of three small packages on an in-memory disk, so that
 * tests can cut a run at a chosen operation and compare what is left. Lay_Out_Old puts the old
 * files on the disk and empties the sequence store. Install fills the global Update_Package and
 * Package_Buffer and runs the package through a new transaction, and Recover starts another
 * transaction over whatever the disk and the store hold by then. Both carry their state from call
 * to call, so a test that repeats a run lays out the old files first.
 */
#include "tests/transaction/installation_fixture.h"

#include "package/update_package.h"
#include "setup/installation/installation_plan_names.h"
#include "setup/installation/installation_run.h"
#include "setup/installation/interrupted_installation.h"
#include "setup/installation/target_directory.h"
#include "setup/transaction/transaction.h"
#include "tests/installation/recording_operator.h"
#include "tools/texts/language_text.h"

#include <cstring>

namespace {

struct TFile {
    std::u16string Target;
    std::string Bytes;
};

// Fills the global package: targets and block lengths are indexed from 1, and the contents lie end
// to end in Package_Buffer in the same order.
void Put_Package(const std::u16string& Title, const std::vector<TFile>& Files,
                 const std::u16string& Rename_List, const std::u16string& Copy_List) {
    Update_Package = TUpdate_Package{};
    Update_Package.Title = Title;
    Update_Package.Package_Mode = u'U';
    Update_Package.File_Count = static_cast<int32_t>(Files.size());
    Update_Package.Rename_List = Rename_List;
    Update_Package.Copy_List = Copy_List;
    Package_Buffer.Allocate();
    // Counted from 1 too: the 9 bytes of "new dorne" go to offset 0 and move position to 10, so
    // "new help" starts at offset 9.
    int32_t position = 1;
    for (size_t k = 0; k < Files.size(); ++k) {
        Update_Package.Target_Files[k + 1] = Files[k].Target;
        Update_Package.Block_Length[k + 1] = static_cast<int32_t>(Files[k].Bytes.size());
        std::memcpy(Package_Buffer.Data() + (position - 1), Files[k].Bytes.data(), Files[k].Bytes.size());
        position += static_cast<int32_t>(Files[k].Bytes.size());
    }
}

} // namespace

const std::u16string TInstallation_Fixture::Journal_Folder = u"C:\\Program Files (x86)\\Parvel Setup\\";
const std::u16string TInstallation_Fixture::Key_Id = u"0123ABCD";

std::u16string TMemory_Sequence_Store::Folder_Key(const std::u16string& Directory) {
    std::u16string folder = Directory;
    while (!folder.empty() && folder.back() == u'\\')
        folder.pop_back();
    if (m_Disk.Kind_Of(folder) != TPath_Kind::Folder) return {};
    for (char16_t& c : folder)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return folder + u'\\';
}

uint32_t TMemory_Sequence_Store::Raise(const std::u16string& Key_Id, const std::u16string& Folder_Key,
                                       uint64_t Sequence) {
    // A pair not seen before starts at 0. The stored sequence never goes down, so raising it again
    // with the same number changes nothing.
    uint64_t& stored = Stored[{Key_Id, Folder_Key}];
    if (stored < Sequence) stored = Sequence;
    return 0;
}

decltype(TMemory_Sequence_Store::Stored) TInstallation_Fixture::Stored_When_Installed() const {
    if (m_Kind == TPackage_Kind::Application)
        return {{{Key_Id, u"C:\\PRG\\"}, Sequence}, {{Key_Id, u"C:\\PRG\\SUB\\"}, Sequence}};
    if (m_Kind == TPackage_Kind::Repeated)
        return {{{Key_Id, u"C:\\APP\\"}, Sequence}, {{Key_Id, u"C:\\APP\\NEW\\"}, Sequence}};
    return {{{Key_Id, u"C:\\SERVER\\"}, Sequence}};
}

// The package's files plus one safety copy; renames are not counted. Repeated writes two paths
// twice, which makes 4, and only its first copy of A.Exe is made.
unsigned TInstallation_Fixture::Files_Written() const {
    return m_Kind == TPackage_Kind::Server ? 2 + 1 : 4 + 1;
}

TInstallation_Fixture::TInstallation_Fixture(TPackage_Kind Kind) : m_Kind(Kind) {
    Current_Language = u'E';
    Lay_Out_Old();
}

// Target_Prompt is global and a Server run sets it, so it is cleared for the tests that follow.
TInstallation_Fixture::~TInstallation_Fixture() {
    Target_Prompt = false;
}

TTransaction TInstallation_Fixture::New_Transaction() {
    return TTransaction(Disk, Registration, Sequences, Journal_Folder);
}

void TInstallation_Fixture::Lay_Out_Old() {
    Disk = TMemory_File_System{};
    Sequences.Stored.clear();
    Disk.Put_Folder(Journal_Folder);
    if (m_Kind == TPackage_Kind::Application) {
        Disk.Put_File(u"C:\\PRG\\DORNE.Exe", "old dorne");
        Disk.Put_File(u"C:\\PRG\\HELP.Txt", "old help");
        Disk.Put_File(u"C:\\PRG\\DATA.Ini", "old data");
        // Copies older than a week: two go in the clean-up, so that a second clean-up could tell.
        for (int month : {1, 2, 3})
            Disk.Put_File(Safety_Copy_Name(u"C:\\PRG\\DATA.Ini", {2020, month, 10}), "copy");
    } else if (m_Kind == TPackage_Kind::Repeated) {
        Disk.Put_File(u"C:\\APP\\A.Exe", "old a");
        Disk.Put_File(u"C:\\APP\\B.Ini", "old b");
    } else {
        // The name is built from a single digit, so the numbers must stay below 10.
        for (int number = 5; number <= 9; ++number)
            Disk.Put_File(u"C:\\SERVER\\RQ_000" + std::u16string(1, static_cast<char16_t>(u'0' + number)) +
                              u".Exe",
                          "server " + std::to_string(number));
        Disk.Put_File(u"C:\\SERVER\\RQ5.Ini", "old settings");
    }
}

void TInstallation_Fixture::Set_Package() {
    Target_Prompt = false;
    if (m_Kind == TPackage_Kind::Application) {
        Put_Package(u"APPLICATION",
                    {{u"C:\\PRG\\DORNE.Exe", "new dorne"},
                     {u"C:\\PRG\\HELP.Txt", "new help"},
                     {u"C:\\PRG\\DATA.Ini", "new data"},
                     {u"C:\\PRG\\sub\\NEW.Dll", "new dll"}},
                    u"C:\\PRG\\DORNE.Exe", u"C:\\PRG\\DATA.Ini");
        // As the installation names them: the new folder does not exist before the run.
        m_Run_Sequence = {Key_Id, Sequence, {u"C:\\PRG\\", u"C:\\PRG\\sub\\"}};
    } else if (m_Kind == TPackage_Kind::Repeated) {
        // B.Ini is renamed, then its copy is skipped (its safety copy's name is taken by then);
        // A.Exe's second copy too.
        Put_Package(u"REPEATED",
                    {{u"C:\\APP\\A.Exe", "a 1"},
                     {u"C:\\APP\\new\\N.Dll", "n 1"},
                     {u"C:\\APP\\A.Exe", "a 2"},
                     {u"C:\\APP\\new\\N.Dll", "n 2"}},
                    u"C:\\APP\\B.Ini", u"C:\\APP\\B.Ini^C:\\APP\\A.Exe^C:\\APP\\A.Exe");
        m_Run_Sequence = {Key_Id, Sequence, {u"C:\\APP\\", u"C:\\APP\\new\\"}};
    } else {
        Put_Package(u"SERVER",
                    {{u"#C:\\SERVER\\RQ_0001.Exe", "server 10"}, {u"C:\\SERVER\\RQ5.Ini", "new settings"}},
                    {}, u"C:\\SERVER\\RQ5.Ini");
        // Two spellings of one folder: Folder_Key turns both into C:\SERVER\, which is why
        // Stored_When_Installed expects a single entry.
        m_Run_Sequence = {Key_Id, Sequence, {u"C:\\SERVER\\", u"C:\\server\\"}};
    }
}

// Returns false only when a cut ended the process; a run that failed but came to its end returns
// true. Whether the package was installed is told through Installed, which stays untouched after a
// process end or when the directory is not settled, so callers set it beforehand.
bool TInstallation_Fixture::Install(std::vector<TCut> Cuts, bool* Installed) {
    Set_Package();
    Disk.New_Process(std::move(Cuts));
    // The directory as proposed; "No" to going on without a safety copy.
    TRecording_Operator recording;
    recording.Default_Answer = TAnswer::No;
    if (m_Kind == TPackage_Kind::Server) recording.Answers = {TAnswer::Yes};
    // The installer's process ends with the run, and its transaction with it.
    TTransaction transaction = New_Transaction();
    try {
        if (m_Kind == TPackage_Kind::Server) {
            Target_Prompt = true;
            std::u16string directory;
            if (Settle_First_Target(Disk, recording, directory) != TAnswer::Yes) return true;
        }
        // Begun as the installation begins it, with the sequence its commit carries.
        const TUpdate_Package& package = Update_Package;
        if (transaction.Begin(package.Title, package.Rename_List, package.Copy_List, m_Run_Sequence) != 0) {
            if (Installed) *Installed = false;
            return true;
        }
        TInstallation_Run run(transaction);
        bool installed = Run_Installation(run, recording);
        if (Installed) *Installed = installed;
        return true;
    } catch (const TProcess_End&) {
        return false;
    }
}

// True means only that the recovery came to its end; callers compare the disk to learn whether the
// old or the new installation stands. After a cut it can be called again on the same disk.
bool TInstallation_Fixture::Recover(std::vector<TCut> Cuts) {
    Disk.New_Process(std::move(Cuts));
    TRecording_Operator recording;
    TTransaction transaction = New_Transaction();
    try {
        // As the start does: a registration whose journal is gone goes first.
        transaction.Remove_Stale_Journal_Registrations();
        Recover_Interrupted_Installation(transaction, recording);
        return true;
    } catch (const TProcess_End&) {
        return false;
    }
}

bool TInstallation_Fixture::Journal_Exists() const {
    return Disk.Has(Journal_Folder + u"ParvelSetup.journal");
}
