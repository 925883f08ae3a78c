// The signature check on real package files: nothing of a refused package is used (its title is
// never shown), and what the record hears; the rollback guard and its store.
#include "package/package_writer.h"
#include "package/update_package.h"
#include "setup/installation/installation.h"
#include "setup/trust/installed_sequences.h"
#include "setup/trust/package_file.h"
#include "setup/trust/package_trust.h"
#include "setup/installation/target_directory.h"
#include "tests/installation/recording_operator.h"
#include "tests/installation/temp_folder.h"
#include "tests/installation/test_transaction.h"
#include "tests/installation/test_trusted_keys.h"
#include "tools/texts/language_text.h"
#include "tools/texts/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Compares whole lines. Text that varies, such as a digest, has to be looked for by its beginning
// instead.
bool Has(const std::vector<std::u16string>& Lines, const std::u16string& Line) {
    return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
}

// One installation as a run of the installer makes it: with a transaction of its own, its journal
// in a folder of the test's, and the reading's verdict Trust.
TInstall_Outcome Install(TOperator& Operator, const TPackage_Trust& Trust) {
    // Declared before the transaction, so it is destroyed after it and the journal's folder
    // outlasts the transaction using it.
    Temp_Folder journal;
    TTransaction transaction = Real_Transaction(journal.Path());
    return Install_Package(transaction, Trust, Operator);
}

// SetUp writes an unsigned package and trusts one key; a test then adds a signature file or
// changes the keys, calls Read and looks at what the recording operator, the header hook and the
// global Update_Package have received.
class Package_Trust_Check : public ::testing::Test {
  protected:
    void SetUp() override {
        // The buffer, the package, the language and the key list are globals shared by all tests
        // in the program, so each test of the fixture starts by setting them afresh.
        Package_Buffer.Allocate();
        Update_Package = TUpdate_Package{};
        Current_Language = u'E';
        Test_Key_Lines = {Test_Key_Line};
        Test_Asks_About_Unsigned = false;
        // A real package of one file, read by the same reader as any.
        TPackage_Description description;
        description.Title = u"TRUST";
        description.Files.push_back({folder / u"PROG.Exe", u"prog"});
        std::string bytes;
        std::u16string refusal;
        // A failed assertion in SetUp makes GoogleTest skip the test body, so no test runs on a
        // half-built package.
        ASSERT_TRUE(Build_Header_Line(description, bytes, refusal));
        // The header line is closed before the block lines are appended; the reader meets the
        // header first and the file's content after it.
        bytes += "\r\n";
        std::vector<uint8_t> stream;
        const std::string content = "new prog";
        // The content is compressed into raw bytes first and only then turned into the lines that
        // the package file holds.
        ASSERT_TRUE(Compress_Block(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(content.data()), content.size()),
            stream, refusal));
        Append_Block_Lines(stream, bytes);
        Write_File(Package_Path, bytes);
    }
    // Takes the trusted key away again, since the list would otherwise carry over into tests that
    // set no keys.
    void TearDown() override { Test_Key_Lines.clear(); }

    // Reads the package, telling whether the header was ever handed on (the window would show it).
    TPackage_Reading Read() {
        TReading_Hooks hooks;
        // The hook runs when the header is passed on, so the flag stays false as long as the
        // package is refused before that point.
        hooks.Header_Read = [this](const TUpdate_Package&) { Header_Shown = true; };
        return Read_Package_File(Package_Path, Operator, hooks, Trust);
    }

    Temp_Folder folder;
    // Built from folder, which must therefore stay declared above it: members are initialised in
    // the order of their declaration.
    const std::u16string Package_Path = folder / u"UPDATE.TXE";
    TRecording_Operator Operator;
    TPackage_Trust Trust;
    bool Header_Shown = false;
};

TEST_F(Package_Trust_Check, RefusedSignatureFilesStopBeforeTheHeaderIsRead) {
    const std::u16string sig = Package_Path + u".sig";
    // The rows fail one step later each time: no file, a bad first line, a well-formed file with a
    // key id that is not in the list, and a listed key whose signature does not fit.
    const struct {
        const char* What;
        const char* Signature; // nullptr: no signature file
        std::u16string Reason;
    } cases[] = {
        {"missing", nullptr, u"its signature file " + sig + u" is missing"},
        {"malformed", "parvel-signature: 2\n",
         u"its signature file is malformed (line 1: the format version is not 1)"},
        {"unknown key",
         "parvel-signature: 1\nkey: 0123456789ABCDEF\npackage-sha256: "
         "18b1184e0d3d5ec9208107d4741b3cc35d028ade665b66685d2c8b1a04d17da8\npackage-size: 24\npackage: "
         "TRUST\n"
         "sequence: 1\nsigned: 2026-12-16T05:20:41Z\nsignature: "
         "FwEqLvta3lGD4tqH0sVBjD88hyqgEfqieUm814PlBmFgFVjmgg45pKsaA7fEeW5Ol9lKP2CMoiVJPWbQWC9KrQ==\n",
         u"it is signed with an unknown key (0123456789ABCDEF)"},
        {"a signature of other bytes by the test key",
         "parvel-signature: 1\nkey: 9AC94DB911DE5D5D\npackage-sha256: "
         "18b1184e0d3d5ec9208107d4741b3cc35d028ade665b66685d2c8b1a04d17da8\npackage-size: 24\npackage: "
         "TRUST\n"
         "sequence: 202612160520\nsigned: 2026-12-16T05:20:41Z\nsignature: "
         "FwEqLvta3lGD4tqH0sVBjD88hyqgEfqieUm814PlBmFgFVjmgg45pKsaA7fEeW5Ol9lKP2CMoiVJPWbQWC9KrQ==\n",
         u"its signature is invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Removes the previous row's signature. On the first row there is none, and the failed
        // deletion does not matter.
        DeleteFileW(Wide(sig));
        if (c.Signature) Write_File(sig, c.Signature);
        // A fresh recorder for the row, so that the count of exactly one message below is not
        // raised by earlier rows.
        Operator = TRecording_Operator{};
        Header_Shown = false;
        EXPECT_EQ(Read(), TPackage_Reading::Not_Trusted);
        EXPECT_FALSE(Header_Shown);
        // This is the title a default TUpdate_Package has, set in SetUp. TRUST here would mean
        // that the refused header had been parsed.
        EXPECT_EQ(Update_Package.Title, u"RQ-SETUP"); // untouched
        ASSERT_EQ(Operator.Messages.size(), 1u);
        // The message holds several lines parted by CR LF. Cutting at the first break leaves the
        // English sentence to compare as a whole.
        EXPECT_EQ(Operator.Messages[0].substr(0, Operator.Messages[0].find(u"\r\n")),
                  u"The package is not trusted: " + c.Reason + u". Nothing was installed.");
        // The German text follows although the current language is English, so a refusal is given
        // in both languages.
        EXPECT_NE(Operator.Messages[0].find(u"\r\nDas Paket ist nicht vertrauensw\u00fcrdig: "),
                  std::u16string::npos);
        EXPECT_TRUE(Has(Operator.Notes, u"Signature: refused: " + c.Reason));
        EXPECT_FALSE(Trust.Verified);
    }
}

// Where nobody can say yes (no key built in aside), a package without a signature stays unread.
TEST_F(Package_Trust_Check, UnsignedPackageByPolicyAndAnswer) {
    // Questions counts how often the operator was asked. The first two rows have Yes ready but
    // expect no question: without keys the package is read anyway, and with keys and no permission
    // to ask it is refused. An unanswerable question ends like No.
    const struct {
        const char* What;
        bool Keys;
        bool Ask;
        TAnswer Answer;
        TPackage_Reading Expected;
        size_t Questions;
        std::u16string Note;
    } cases[] = {
        {"no key built in", false, false, TAnswer::Yes, TPackage_Reading::Read, 0,
         u"Signature: not verified: no trusted key built in"},
        {"refuse", true, false, TAnswer::Yes, TPackage_Reading::Not_Trusted, 0, u""},
        {"ask, Yes", true, true, TAnswer::Yes, TPackage_Reading::Read, 1,
         u"Signature: missing; installed on the operator's answer"},
        {"ask, No", true, true, TAnswer::No, TPackage_Reading::Not_Trusted, 1, u""},
        {"ask, nobody to answer", true, true, TAnswer::Unanswerable, TPackage_Reading::Not_Trusted, 1, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Test_Key_Lines.clear();
        if (c.Keys) Test_Key_Lines = {Test_Key_Line};
        Test_Asks_About_Unsigned = c.Ask;
        Operator = TRecording_Operator{};
        // Set after the recorder is replaced, because the assignment above would overwrite it.
        Operator.Default_Answer = c.Answer;
        Header_Shown = false;
        EXPECT_EQ(Read(), c.Expected);
        // The header must be handed on exactly when the package is read, so a refusal by answer
        // keeps the title hidden as well.
        EXPECT_EQ(Header_Shown, c.Expected == TPackage_Reading::Read);
        EXPECT_FALSE(Trust.Verified); // read on an answer or without keys, never vouched for
        EXPECT_EQ(Operator.Questions.size(), c.Questions);
        // An empty Note means that the row makes no claim about the notes, not that none were
        // written.
        if (!c.Note.empty()) {
            EXPECT_TRUE(Has(Operator.Notes, c.Note));
        }
        // Update_Package is not reset between rows, so after the first row the title may still be
        // TRUST from an earlier reading. It is therefore compared only where the package was read;
        // Header_Shown covers the refusals.
        if (c.Expected == TPackage_Reading::Read) {
            EXPECT_EQ(Update_Package.Title, u"TRUST");
        }
    }
}

// A keyless exe does not even read a signature file; the record says one is there.
TEST_F(Package_Trust_Check, KeylessBuildRecordsDigestAndPresentSignature) {
    // Undoes the key that SetUp put in, which turns this run into one without any trusted key.
    Test_Key_Lines.clear();
    // The content is no valid signature file. With a key it would be refused as malformed, so a
    // successful reading shows that it was not parsed.
    Write_File(Package_Path + u".sig", "not a signature");
    EXPECT_EQ(Read(), TPackage_Reading::Read);
    EXPECT_TRUE(
        Has(Operator.Notes,
            u"Signature: not verified: no trusted key built in (a signature file is present, not checked)"));
    // The label is 17 characters long and a SHA-256 digest has 32 bytes, written as 64 hexadecimal
    // digits. The digest itself is not compared, only its length.
    EXPECT_TRUE(std::any_of(Operator.Notes.begin(), Operator.Notes.end(), [](const std::u16string& n) {
        return n.starts_with(u"Package SHA-256: ") && n.size() == 17 + 64;
    }));
    // The expected size is taken from the package file as it lies on disk; the signature file
    // beside it does not count.
    EXPECT_TRUE(Has(Operator.Notes,
                    u"Package size: " +
                        std::u16string(Decimal_Text(static_cast<int64_t>(Read_File(Package_Path)->size()))) +
                        u" bytes"));
}

void Remove_Store(const std::string& Key) {
    // Deletes the key id's whole entry with its values. The 32-bit registry view has to be named
    // here, as it is where the tests create the key, or a 64-bit process would look in another
    // place. Changes under HKEY_LOCAL_MACHINE normally need an elevated process.
    RegDeleteKeyExW(
        HKEY_LOCAL_MACHINE,
        Wide(u"SOFTWARE\\Parvel\\Setup\\Installed sequences\\" + std::u16string(Key.begin(), Key.end())),
        KEY_WOW64_32KEY, 0);
}

// The rollback store keeps the highest sequence per key and folder, and knows the folder by what
// it is: every spelling of it meets the one entry; a folder that does not exist has none.
TEST(Installed_Sequences, KeepTheHighestPerKeyAndFolderWhateverItsSpelling) {
    Temp_Folder folder;
    ASSERT_TRUE(CreateDirectoryW(Wide(folder / u"Srv"), nullptr));
    ASSERT_TRUE(CreateDirectoryW(Wide(folder / u"Other"), nullptr));
    // The process id keeps test programs running side by side apart. Process 23456, for example,
    // works under 00000000TEST3456.
    const std::string key = "00000000TEST" + std::to_string(GetCurrentProcessId() % 10000);
    const std::u16string directory = folder / u"Srv\\";
    // Nothing has been stored yet, and that reads as 0, the same answer a missing folder gets
    // below.
    EXPECT_EQ(Installed_Sequence(key, directory), 0u);
    EXPECT_EQ(Store_Installed_Sequence(key, directory, 7), 0u);
    // Storing a lower number reports success but leaves the 7 in place, as the readings below
    // show.
    EXPECT_EQ(Store_Installed_Sequence(key, directory, 5), 0u);
    std::u16string upper = directory;
    CharUpperBuffW(reinterpret_cast<wchar_t*>(upper.data()), static_cast<DWORD>(upper.size()));
    // The spellings differ in case, in a dot step, in a detour through the sibling folder, in a
    // trailing dot that Windows drops from a name, and in the missing last backslash.
    for (const std::u16string& spelling :
         {directory, upper, folder / u"Srv\\.\\", folder / u"Other\\..\\Srv\\", folder / u"Srv.\\",
          folder / u"Srv"}) {
        SCOPED_TRACE(Narrow(spelling));
        EXPECT_EQ(Installed_Sequence(key, spelling), 7u);
    }
    // The entry belongs to the pair of key and folder: neither a sibling folder under the same key
    // nor the same folder under another key sees the 7.
    EXPECT_EQ(Installed_Sequence(key, folder / u"Other\\"), 0u);
    EXPECT_EQ(Installed_Sequence("FFFFFFFFFFFFFFFF", directory), 0u);
    // Stored through one spelling and read through another, the 9 replaces the 7 and does not
    // start a second entry.
    EXPECT_EQ(Store_Installed_Sequence(key, folder / u"Srv\\.\\", 9), 0u);
    EXPECT_EQ(Installed_Sequence(key, directory), 9u);
    // A folder that does not exist cannot be identified, so storing returns a Windows error code
    // and the reading after it gives 0.
    EXPECT_EQ(Store_Installed_Sequence(key, folder / u"Missing\\", 9),
              static_cast<uint32_t>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(Installed_Sequence(key, folder / u"Missing\\"), 0u);
    Remove_Store(key);
}

// An entry stored by an earlier version under the spelling that was typed still counts, and is
// kept under the folder's marked key from then on.
TEST(Installed_Sequences, AnEntryUnderATypedSpellingCountsAndMoves) {
    Temp_Folder folder;
    ASSERT_TRUE(CreateDirectoryW(Wide(folder / u"Srv"), nullptr));
    const std::string key = "22222222TEST" + std::to_string(GetCurrentProcessId() % 10000);
    // The spelling to be found later: upper case and with a dot step, unlike the plain path that
    // the test asks for.
    std::u16string typed = folder / u"Srv\\.\\";
    CharUpperBuffW(reinterpret_cast<wchar_t*>(typed.data()), static_cast<DWORD>(typed.size()));
    HKEY created = nullptr;
    // Goes to the registry directly, because Store_Installed_Sequence would file the entry under
    // the folder's own key and not under the typed text.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              Wide(u"SOFTWARE\\Parvel\\Setup\\Installed sequences\\" +
                                   std::u16string(key.begin(), key.end())),
                              0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &created, nullptr),
              ERROR_SUCCESS);
    const uint64_t old_sequence = 500;
    RegSetValueExW(created, Wide(typed), 0, REG_QWORD, reinterpret_cast<const BYTE*>(&old_sequence),
                   sizeof old_sequence);
    // This reading also moves the entry, so it has to come before the two registry queries that
    // look for the result.
    EXPECT_EQ(Installed_Sequence(key, folder / u"Srv\\"), 500u);
    const std::u16string folder_key = Sequence_Folder_Key(folder / u"Srv");
    uint64_t moved = 0;
    // On the call size holds the room in the buffer, eight bytes for a REG_QWORD; the registry
    // then writes back the length it used.
    DWORD type = 0, size = sizeof moved;
    EXPECT_EQ(
        RegQueryValueExW(created, Wide(Stored_Name(folder_key)), nullptr, &type, reinterpret_cast<BYTE*>(&moved),
                         &size),
        ERROR_SUCCESS);
    EXPECT_EQ(moved, 500u);
    // The old value must be gone and not just copied. For a missing value the registry answers
    // ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(RegQueryValueExW(created, Wide(typed), nullptr, nullptr, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(created);
    // The entry is still found after the move, now through a dotted spelling again.
    EXPECT_EQ(Installed_Sequence(key, folder / u"Srv\\.\\"), 500u);
    Remove_Store(key);
}

// A lower sequence than the one installed into the settled directory changes nothing; the same
// one installs and the store keeps it.
TEST(Rollback_Guard, LowerSequenceRefusedSameSequenceInstalls) {
    // No package file is read here. The test fills the globals as a reading would have left them
    // and hands Install a finished verdict: verified, key id, sequence.
    Temp_Folder folder;
    Package_Buffer.Allocate();
    Update_Package = TUpdate_Package{};
    Target_Prompt = false;
    Current_Language = u'E';
    Update_Package.Package_Mode = u'N';
    Update_Package.File_Count = 1;
    Update_Package.Target_Files[1] = folder / u"PROG.Exe";
    // The content of file 1 is the first three bytes of the buffer, with its length in
    // Block_Length[1]. Files are numbered from 1, not from 0.
    std::memcpy(Package_Buffer.Data(), "new", 3);
    Update_Package.Block_Length[1] = 3;
    Write_File(folder / u"PROG.Exe", "old");
    const std::string key = "11111111TEST" + std::to_string(GetCurrentProcessId() % 10000);
    ASSERT_EQ(Store_Installed_Sequence(key, folder.Path(), 20), 0u);

    TRecording_Operator refused;
    // 19 is below the stored 20, so the run is refused; the old content and the empty list of
    // files show that it stopped before writing.
    EXPECT_EQ(Install(refused, {true, key, 19}), TInstall_Outcome::Not_Trusted);
    EXPECT_EQ(Exit_Code_Of(TInstall_Outcome::Not_Trusted), 7);
    EXPECT_EQ(Read_File(folder / u"PROG.Exe"), "old");
    EXPECT_TRUE(refused.Files.empty());
    ASSERT_EQ(refused.Messages.size(), 1u);
    EXPECT_TRUE(refused.Messages[0].starts_with(u"The package is not trusted: it is older than the one "
                                                u"installed (sequence 19, installed 20). Nothing"));

    // Runs on the same globals and the same folder as the refused run, so it also shows that the
    // refusal left them usable.
    TRecording_Operator same;
    // 20 against 20 passes: the guard refuses a strictly lower sequence, and installing the same
    // package again stays possible.
    EXPECT_EQ(Install(same, {true, key, 20}), TInstall_Outcome::Installed);
    EXPECT_EQ(Read_File(folder / u"PROG.Exe"), "new");
    // The digest noted is that of the file before it is replaced, which still holds the old
    // content because the first run changed nothing.
    EXPECT_TRUE(Has(same.Notes,
                    u"File before: " + folder / u"PROG.Exe" +
                        u"  -  SHA-256 cba06b5736faf67e54b07b561eae94395e774c517a7d910a54369e1263ccfbd4"));
    EXPECT_TRUE(Has(same.Notes, u"Installed sequence: 20 for " + folder.Path() + u" remembered"));
    EXPECT_EQ(Installed_Sequence(key, folder.Path()), 20u);
    Remove_Store(key);
}

// Every folder the package writes into is compared, not only the first target's; after success
// each of them is remembered.
TEST(Rollback_Guard, AHigherSequenceInAnyFolderWrittenIntoRefuses) {
    Temp_Folder folder;
    ASSERT_TRUE(CreateDirectoryW(Wide(folder / u"Help"), nullptr));
    Package_Buffer.Allocate();
    Update_Package = TUpdate_Package{};
    Target_Prompt = false;
    Current_Language = u'E';
    Update_Package.Package_Mode = u'N';
    Update_Package.File_Count = 2;
    Update_Package.Target_Files[1] = folder / u"PROG.Exe";
    Update_Package.Target_Files[2] = folder / u"Help\\HELP.Txt";
    // Both files lie one after the other in the buffer: three bytes for PROG.Exe, then four for
    // HELP.Txt. The lengths below must add up to the seven copied.
    std::memcpy(Package_Buffer.Data(), "newhelp", 7);
    Update_Package.Block_Length[1] = 3;
    Update_Package.Block_Length[2] = 4;
    Write_File(folder / u"PROG.Exe", "old");
    const std::string key = "33333333TEST" + std::to_string(GetCurrentProcessId() % 10000);
    // The 30 is stored for the Help folder alone, through a roundabout spelling. The first
    // target's folder has no entry, so a guard that looked just there would let 29 pass.
    ASSERT_EQ(Store_Installed_Sequence(key, folder / u"Help\\..\\Help\\", 30), 0u);

    TRecording_Operator refused;
    EXPECT_EQ(Install(refused, {true, key, 29}), TInstall_Outcome::Not_Trusted);
    // PROG.Exe goes into a folder without an entry and is still unchanged, so the folders are
    // compared before the first file is written.
    EXPECT_EQ(Read_File(folder / u"PROG.Exe"), "old");
    EXPECT_FALSE(Exists(folder / u"Help\\HELP.Txt"));

    TRecording_Operator installed;
    EXPECT_EQ(Install(installed, {true, key, 31}), TInstall_Outcome::Installed);
    // This folder had no entry before. It now has 31 like the Help folder, whose 30 was raised.
    EXPECT_EQ(Installed_Sequence(key, folder.Path()), 31u);
    EXPECT_EQ(Installed_Sequence(key, folder / u"Help\\"), 31u);
    Remove_Store(key);
}

// The second test key pair (tests/keys), the maker's reserve key here.
const std::string_view Reserve_Key_Line = PARVEL_RESERVE_TEST_KEY_LINE;

// A key line's id: "parvel-p256 ID POINT".
std::string Id_Of(std::string_view Line) {
    // For "parvel-p256 ID POINT" the first space is at 11, so the id starts at 12. The next space
    // is at 14, which leaves two characters, "ID".
    const size_t start = Line.find(' ') + 1;
    return std::string(Line.substr(start, Line.find(' ', start) - start));
}

// A value in the rollback store as it stands in the registry, named Name (a folder key, or the
// spelling an earlier version stored).
void Store_Value(const std::string& Key_Id, const std::u16string& Name, uint64_t Sequence) {
    HKEY created = nullptr;
    // Opens the key if it is already there and leaves its other values alone. A failed ASSERT
    // returns from this helper only; the calling test goes on.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              Wide(u"SOFTWARE\\Parvel\\Setup\\Installed sequences\\" +
                                   std::u16string(Key_Id.begin(), Key_Id.end())),
                              0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &created, nullptr),
              ERROR_SUCCESS);
    // Writes the number as given, without the rule that the highest one stays, and under whatever
    // name the test chooses.
    EXPECT_EQ(RegSetValueExW(created, Wide(Name), 0, REG_QWORD, reinterpret_cast<const BYTE*>(&Sequence),
                             sizeof Sequence),
              ERROR_SUCCESS);
    RegCloseKey(created);
}

// Only this test's values: the test keys' store is shared with every other test of the prefix.
void Forget_Value(const std::string& Key_Id, const std::u16string& Name) {
    HKEY opened = nullptr;
    // If the key cannot be opened, nothing is deleted and the helper returns quietly. The right to
    // set values is the one that deleting a value needs.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                      Wide(u"SOFTWARE\\Parvel\\Setup\\Installed sequences\\" +
                           std::u16string(Key_Id.begin(), Key_Id.end())),
                      0, KEY_SET_VALUE | KEY_WOW64_32KEY, &opened) != ERROR_SUCCESS)
        return;
    // The result is ignored, since the caller passes names that may not have been stored.
    RegDeleteValueW(opened, Wide(Name));
    RegCloseKey(opened);
}

// One rising sequence serves all of a maker's keys: a package older than what any key built in
// installed into its folder is refused, whichever key signed it; a key dropped from the build no
// longer counts. The earlier versions' entries (under the typed spelling) guard as well.
TEST(Rollback_Guard, AHigherSequenceUnderAnyTrustedKeyRefuses) {
    const std::string first = Id_Of(Test_Key_Line), reserve = Id_Of(Reserve_Key_Line);
    // The rows need two different ids; with equal ones the entry of the other key would simply be
    // the signer's own.
    ASSERT_NE(first, reserve);
    // Every row starts from a stored 20. Sequence 19 is refused while the key holding the 20 is in
    // Trusted, whichever key signed, and is installed in the last row, where that key is left out.
    // An equal 20 under the other key installs.
    const struct {
        const char* What;
        std::vector<std::string_view> Trusted;
        std::string Stored_Under;
        bool Typed_Spelling; // stored as an earlier version did
        std::string Signed_By;
        uint64_t Sequence;
        TInstall_Outcome Expected;
    } cases[] = {
        {"older by the first key after the reserve's", {Test_Key_Line, Reserve_Key_Line}, reserve, false, first,
         19, TInstall_Outcome::Not_Trusted},
        {"older by the reserve key after the first's", {Test_Key_Line, Reserve_Key_Line}, first, false, reserve,
         19, TInstall_Outcome::Not_Trusted},
        {"the reserve's entry under a typed spelling", {Test_Key_Line, Reserve_Key_Line}, reserve, true, first,
         19, TInstall_Outcome::Not_Trusted},
        {"the same sequence under the other key", {Test_Key_Line, Reserve_Key_Line}, reserve, false, first, 20,
         TInstall_Outcome::Installed},
        {"the reserve key dropped from the build", {Test_Key_Line}, reserve, false, first, 19,
         TInstall_Outcome::Installed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // A new folder for each row, so that an entry from one row cannot decide the next although
        // the key ids are the same.
        Temp_Folder folder;
        Package_Buffer.Allocate();
        Update_Package = TUpdate_Package{};
        Target_Prompt = false;
        Current_Language = u'E';
        Update_Package.Package_Mode = u'N';
        Update_Package.File_Count = 1;
        Update_Package.Target_Files[1] = folder / u"PROG.Exe";
        std::memcpy(Package_Buffer.Data(), "new", 3);
        Update_Package.Block_Length[1] = 3;
        Write_File(folder / u"PROG.Exe", "old");
        const std::u16string folder_key = Sequence_Folder_Key(folder.Path());
        // Stops before an empty name reaches the registry, where it would stand for the key's
        // default value.
        ASSERT_FALSE(folder_key.empty());
        std::u16string typed = folder / u".\\";
        CharUpperBuffW(reinterpret_cast<wchar_t*>(typed.data()), static_cast<DWORD>(typed.size()));
        // Either the text an earlier version stored or the bare folder key, without what
        // Stored_Name makes of it. The guard has to find both forms.
        const std::u16string stored_name = c.Typed_Spelling ? typed : folder_key;
        Store_Value(c.Stored_Under, stored_name, 20);
        // Must be set before Install, because the keys trusted at that moment decide whose entries
        // are compared.
        Test_Key_Lines = c.Trusted;

        TRecording_Operator run;
        EXPECT_EQ(Install(run, {true, c.Signed_By, c.Sequence}), c.Expected);
        if (c.Expected == TInstall_Outcome::Not_Trusted) {
            EXPECT_EQ(Exit_Code_Of(c.Expected), 7);
            EXPECT_EQ(Read_File(folder / u"PROG.Exe"), "old");
            ASSERT_EQ(run.Messages.size(), 1u);
            EXPECT_TRUE(run.Messages[0].starts_with(u"The package is not trusted: it is older than the one "
                                                    u"installed (sequence 19, installed 20). Nothing"));
            // The record gets the same reason as the message, under the prefix that refusals at
            // reading use as well.
            EXPECT_TRUE(Has(run.Notes, u"Signature: refused: it is older than the one installed (sequence 19, "
                                       u"installed 20)"));
        } else {
            EXPECT_EQ(Read_File(folder / u"PROG.Exe"), "new");
            // The sequence is remembered under the signing key. In the last row that is 19,
            // although the dropped key's entry holds 20.
            EXPECT_EQ(Installed_Sequence(c.Signed_By, folder.Path()), c.Sequence);
        }
        // Clears the names that an entry may have by now: as the row stored it, or under
        // Stored_Name after a move or an installation. Both keys are covered, since an
        // installation writes under the signer and not where the row put its 20.
        for (const std::string& key : {first, reserve})
            for (const std::u16string& name : {folder_key, typed, Stored_Name(folder_key)})
                Forget_Value(key, name);
    }
    // This test has no fixture whose TearDown would empty the list, so it does so itself.
    Test_Key_Lines.clear();
}

} // namespace
