// keygen, sign and verify on the host: key files made once and never overwritten, refusals that
// leave nothing behind, a package changed while it is signed, and verify's verdicts.
#include "signature/public_key.h"
#include "signature/signature_crypto.h"
#include "signature/signature_file.h"
#include "txepack/package_signing.h"
#include "txepack/signing_key.h"
#include "txepack/txepack.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <random>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const fs::path Test_Key = fs::path(PARVEL_TEST_KEYS) / "parvel-TEST-ONLY-key";

struct TRun {
    int Exit_Code;
    std::string Out;
    std::string Err;
};

TRun Run_Tool(const std::vector<std::string>& Arguments) {
    std::ostringstream Out, Err;
    TTool_Console Console{Out, Err, false};
    const int Code = Run_Txepack(Arguments, Console);
    return {Code, Out.str(), Err.str()};
}

std::string Key_Path(const char* Extension) {
    return Test_Key.string() + Extension;
}

// The test key, decrypted once for the suite (600,000 PBKDF2 rounds are slow on purpose).
const TSigning_Key& Loaded_Test_Key() {
    static const std::unique_ptr<TSigning_Key> Key = [] {
        std::unique_ptr<TSigning_Key> Read;
        std::string Error, Passphrase = Read_File(Key_Path(".passphrase"));
        Passphrase.erase(Passphrase.find('\n'));
        EXPECT_EQ(TSigning_Key::Read(Read_File(Key_Path(".key")), Passphrase, Read, Error),
                  TSigning_Key::TReading::Ok)
            << Error;
        return Read;
    }();
    return *Key;
}

class Signing : public ::testing::Test {
  protected:
    fs::path Work;

    void SetUp() override {
        std::random_device Random;
        Work = fs::temp_directory_path() / ("txepack_signing_" + std::to_string(Random()));
        fs::create_directories(Work);
        Write_File(Work / "hello.txt", "hello");
        Write_File(Work / "p.manifest", "title = RQ-Update f\xC3\xBCr \xC3\x96"
                                        "fen \xE2\x82\xAC\n"
                                        "file = C:\\RQ5\\hello.txt | hello.txt\n");
        ASSERT_EQ(Run_Tool({"build", Path("p.manifest"), "-o", Path("P.TXE")}).Exit_Code, 0);
        Write_File(Work / "passphrase", "correct horse\n");
    }
    void TearDown() override { fs::remove_all(Work); }

    std::string Path(const char* Name) const { return (Work / Name).string(); }

    std::vector<std::string> Files() const {
        std::vector<std::string> Names;
        for (const auto& Entry : fs::directory_iterator(Work))
            Names.push_back(Entry.path().filename().string());
        std::sort(Names.begin(), Names.end());
        return Names;
    }

    // Signs P.TXE in process with the test key.
    bool Sign_In_Process(uint64_t Sequence, std::string& Error, const TSigning_Hooks& Hooks = {}) {
        std::ostringstream Out, Err;
        TTool_Console Console{Out, Err, false};
        TPackage_Signature Signed;
        return Sign_Package(Work / "P.TXE", Loaded_Test_Key(), Sequence, Console, Hooks, Signed, Error);
    }
};

TEST_F(Signing, Keygen_Writes_An_Encrypted_Key_And_Its_Public_Line_That_Sign_And_Verify_Use) {
    const TRun Made = Run_Tool({"keygen", Path("maker"), "--passphrase-file", Path("passphrase")});
    ASSERT_EQ(Made.Exit_Code, 0) << Made.Err;
    const std::string Pem = Read_File(Work / "maker.key");
    EXPECT_TRUE(Pem.starts_with("-----BEGIN ENCRYPTED PRIVATE KEY-----\n")) << Pem;
    struct stat Status {};
    ASSERT_EQ(stat(Path("maker.key").c_str(), &Status), 0);
    EXPECT_EQ(Status.st_mode & 0777, 0600u);
    const TPublic_Key_Reading Public = Read_Public_Key(Read_File(Work / "maker.pub"), Sha256_Of);
    ASSERT_TRUE(Public.Ok) << Public.Error;
    EXPECT_NE(Made.Out.find("key id " + Public.Key.Id), std::string::npos) << Made.Out;

    const TRun Signed = Run_Tool({"sign", Path("P.TXE"), "--key", Path("maker.key"), "--sequence", "7",
                                  "--passphrase-file", Path("passphrase")});
    ASSERT_EQ(Signed.Exit_Code, 0) << Signed.Err;
    const TSignature_Reading Reading = Read_Signature_File(Read_File(Work / "P.TXE.sig"));
    ASSERT_TRUE(Reading.Ok) << Reading.Error;
    EXPECT_EQ(Reading.Signature.Key_Id, Public.Key.Id);
    EXPECT_EQ(Reading.Signature.Sequence, 7u);
    EXPECT_EQ(Reading.Signature.Package_Title, "RQ-Update f\xC3\xBCr \xC3\x96"
                                               "fen \xE2\x82\xAC");
    EXPECT_EQ(Reading.Signature.Package_Size, fs::file_size(Work / "P.TXE"));

    const TRun Verified =
        Run_Tool({"verify", Path("P.TXE"), "--key", Key_Path(".pub"), "--key", Path("maker.pub")});
    EXPECT_EQ(Verified.Exit_Code, 0) << Verified.Err;
    EXPECT_NE(Verified.Out.find("  key:         " + Public.Key.Id + "\n  sequence:    7\n  signed:      " +
                                Reading.Signature.Signed_Time + "\n  result:      verified\n"),
              std::string::npos)
        << Verified.Out;
    const TRun Other_Key = Run_Tool({"verify", Path("P.TXE"), "--key", Key_Path(".pub")});
    EXPECT_EQ(Other_Key.Exit_Code, 1);
    EXPECT_NE(Other_Key.Err.find("signed by the unknown key " + Public.Key.Id), std::string::npos)
        << Other_Key.Err;
}

TEST_F(Signing, Keygen_Never_Overwrites_A_Key_File) {
    for (const char* Existing : {"old.key", "old.pub"}) {
        SCOPED_TRACE(Existing);
        fs::remove(Work / "old.key");
        fs::remove(Work / "old.pub");
        Write_File(Work / Existing, "precious");
        const TRun Run = Run_Tool({"keygen", Path("old"), "--passphrase-file", Path("passphrase")});
        EXPECT_EQ(Run.Exit_Code, 1);
        EXPECT_NE(Run.Err.find("already exists; a key file is never overwritten"), std::string::npos)
            << Run.Err;
        EXPECT_EQ(Read_File(Work / Existing), "precious");
        EXPECT_EQ(fs::exists(Work / "old.key") + fs::exists(Work / "old.pub"), 1);
    }
}

TEST_F(Signing, Refusals_Exit_With_1_And_Leave_The_Signature_File_As_It_Was) {
    Write_File(Work / "P.TXE.sig", "an older signature file\n");
    Write_File(Work / "wrong", "wrong horse\n");
    Write_File(Work / "empty", "\n");
    std::string Pem = Read_File(Key_Path(".key"));
    Write_File(Work / "cut.key", Pem.substr(0, Pem.size() / 2));
    std::string Damaged = Read_File(Work / "P.TXE");
    Damaged[Damaged.size() - 5] ^= 1;
    Write_File(Work / "DAMAGED.TXE", Damaged);
    Write_File(Work / "DAMAGED.TXE.sig", "an older signature file\n");

    const std::string Pass = Key_Path(".passphrase");
    const struct {
        std::vector<std::string> Arguments;
        const char* Error;
    } Cases[] = {
        {{"sign", Path("P.TXE"), "--key", Key_Path(".key"), "--sequence", "1", "--passphrase-file",
          Path("wrong")},
         "parvel-TEST-ONLY-key.key: wrong passphrase"},
        {{"sign", Path("P.TXE"), "--key", Key_Path(".key"), "--sequence", "1", "--passphrase-file",
          Path("empty")},
         "holds no passphrase on its first line"},
        {{"sign", Path("P.TXE"), "--key", Path("missing.key"), "--sequence", "1", "--passphrase-file", Pass},
         "cannot open"},
        {{"sign", Path("P.TXE"), "--key", Key_Path(".pub"), "--sequence", "1", "--passphrase-file", Pass},
         "not an encrypted private key"},
        {{"sign", Path("P.TXE"), "--key", Path("cut.key"), "--sequence", "1", "--passphrase-file", Pass},
         "not an encrypted private key"},
        {{"sign", Path("DAMAGED.TXE"), "--key", Key_Path(".key"), "--sequence", "1", "--passphrase-file",
          Pass},
         "does not read as the installer reads it, so it is not signed"},
        {{"sign", Path("MISSING.TXE"), "--key", Key_Path(".key"), "--sequence", "1", "--passphrase-file",
          Pass},
         "cannot open"},
    };
    const std::vector<std::string> Before = Files();
    for (const auto& Case : Cases) {
        const TRun Run = Run_Tool(Case.Arguments);
        EXPECT_EQ(Run.Exit_Code, 1) << Case.Error;
        EXPECT_NE(Run.Err.find(Case.Error), std::string::npos) << Run.Err;
        EXPECT_EQ(Files(), Before) << Case.Error;
    }
    EXPECT_EQ(Read_File(Work / "P.TXE.sig"), "an older signature file\n");
    EXPECT_EQ(Read_File(Work / "DAMAGED.TXE.sig"), "an older signature file\n");
}

TEST_F(Signing, Sequences_Outside_1_To_The_Highest_Are_Usage_Errors) {
    for (const char* Sequence : {"0", "01", "-1", "+5", "9223372036854775808", "1e3", ""}) {
        const TRun Run = Run_Tool({"sign", Path("P.TXE"), "--key", Key_Path(".key"), "--sequence", Sequence});
        EXPECT_EQ(Run.Exit_Code, 2) << Sequence;
    }
    EXPECT_FALSE(fs::exists(Work / "P.TXE.sig"));
}

TEST_F(Signing, The_Sequence_Option_Given_Twice_Or_Without_A_Value_Is_A_Usage_Error) {
    for (const std::vector<std::string>& Options :
         {std::vector<std::string>{"--sequence", "5", "--sequence", "6"}, {"--sequence"}}) {
        std::vector<std::string> Arguments = {"sign", Path("P.TXE"), "--key", Key_Path(".key")};
        Arguments.insert(Arguments.end(), Options.begin(), Options.end());
        const TRun Run = Run_Tool(Arguments);
        EXPECT_EQ(Run.Exit_Code, 2) << Options.size();
        EXPECT_NE(Run.Err.find("--sequence needs one value"), std::string::npos) << Run.Err;
    }
    EXPECT_FALSE(fs::exists(Work / "P.TXE.sig"));
}

// Without --sequence the signing time's UTC minute is the sequence: one rising sequence for
// every key of a maker, which no two build machines collide on.
TEST_F(Signing, Without_A_Sequence_The_Signing_Time_In_UTC_Is_Taken) {
    std::string Error;
    TSigning_Hooks Hooks;
    Hooks.Now = [] { return std::string("2026-12-16T05:20:41Z"); };
    ASSERT_TRUE(Sign_In_Process(0, Error, Hooks)) << Error;
    TSignature_Reading Reading = Read_Signature_File(Read_File(Work / "P.TXE.sig"));
    ASSERT_TRUE(Reading.Ok) << Reading.Error;
    EXPECT_EQ(Reading.Signature.Sequence, 202612160520u);

    auto Utc_Minute = [] {
        const std::time_t Now = std::time(nullptr);
        std::tm Utc{};
        gmtime_r(&Now, &Utc);
        char Text[16];
        std::strftime(Text, sizeof Text, "%Y%m%d%H%M", &Utc);
        return std::stoull(Text);
    };
    const uint64_t Before = Utc_Minute();
    const TRun Run = Run_Tool(
        {"sign", Path("P.TXE"), "--key", Key_Path(".key"), "--passphrase-file", Key_Path(".passphrase")});
    const uint64_t After = Utc_Minute();
    ASSERT_EQ(Run.Exit_Code, 0) << Run.Err;
    Reading = Read_Signature_File(Read_File(Work / "P.TXE.sig"));
    ASSERT_TRUE(Reading.Ok) << Reading.Error;
    EXPECT_GE(Reading.Signature.Sequence, Before);
    EXPECT_LE(Reading.Signature.Sequence, After);
    std::string Minute = Reading.Signature.Signed_Time.substr(0, 16); // 2026-12-16T05:20
    std::erase_if(Minute, [](char C) { return C == '-' || C == 'T' || C == ':'; });
    EXPECT_EQ(std::to_string(Reading.Signature.Sequence), Minute);
    EXPECT_NE(Run.Out.find(", sequence " + Minute + ", signed "), std::string::npos) << Run.Out;
}

// Another program rewrites the package between the hashing and the check of what was written.
TEST_F(Signing, A_Package_Changed_While_It_Is_Signed_Leaves_Nothing) {
    Write_File(Work / "P.TXE.sig", "an older signature file\n");
    const std::vector<std::string> Before = Files();
    const std::string Original = Read_File(Work / "P.TXE");
    std::string Error;
    bool Hook_Ran = false;
    TSigning_Hooks Hooks;
    Hooks.Before_Reading_Again = [&] {
        Hook_Ran = true;
        EXPECT_EQ(Files().size(), Before.size() + 1); // the staged file
        std::string Changed = Original;
        Changed[Changed.size() - 8] ^= 1; // a data line's byte: same size, other bytes
        Write_File(Work / "P.TXE", Changed);
    };
    EXPECT_FALSE(Sign_In_Process(5, Error, Hooks));
    EXPECT_TRUE(Hook_Ran);
    EXPECT_NE(Error.find("P.TXE changed while it was signed; nothing was written"), std::string::npos)
        << Error;
    EXPECT_EQ(Files(), Before);
    EXPECT_EQ(Read_File(Work / "P.TXE.sig"), "an older signature file\n");
}

TEST_F(Signing, Verify_Names_Each_Refusal) {
    std::string Error;
    TSigning_Hooks Hooks;
    Hooks.Now = [] { return std::string("2026-12-16T05:20:41Z"); };
    ASSERT_TRUE(Sign_In_Process(202612160520, Error, Hooks)) << Error;
    const std::string Package = Read_File(Work / "P.TXE");
    const std::string Signature = Read_File(Work / "P.TXE.sig");
    std::string Error_Other;
    const auto Other = TSigning_Key::Generate(Error_Other);
    ASSERT_TRUE(Other) << Error_Other;
    TPublic_Key Other_Public;
    Other_Public.Point = Other->Public_Point();
    Other_Public.Id = Key_Id_Of(Other_Public.Point, Sha256_Of);
    Write_File(Work / "other.pub", Public_Key_Text(Other_Public));

    auto Changed_Byte = [](std::string Text, size_t Position) {
        Text[Position] ^= 1;
        return Text;
    };
    // Another letter of the base64 alphabet, so that the text still decodes (a flipped bit can
    // leave the alphabet: '+' becomes '*', 'z' becomes '{').
    auto Changed_Letter = [](std::string Text, size_t Position) {
        Text[Position] = Text[Position] == 'A' ? 'B' : 'A';
        return Text;
    };
    const size_t Signature_Line = Signature.find("\nsignature: ") + 1;
    const struct {
        const char* What;
        std::string Package;
        std::string Signature; // empty: no signature file
        std::vector<std::string> Keys;
        int Exit_Code;
        const char* Said;
    } Cases[] = {
        {"signed and checked", Package, Signature, {Key_Path(".pub")}, 0, "  result:      verified\n"},
        {"signed, no key given", Package, Signature, {}, 0, "signature not checked (no --key given)"},
        {"no signature, no key", Package, "", {}, 0, "result=ok"},
        {"no signature, a key given", Package, "", {Key_Path(".pub")}, 1, "the package is not signed: no "},
        {"a data line's byte changed",
         Changed_Byte(Package, Package.size() - 8),
         Signature,
         {Key_Path(".pub")},
         1,
         "the package is not trusted: the package changed after signing"},
        {"a signature byte changed",
         Package,
         Changed_Letter(Signature, Signature_Line + 20),
         {Key_Path(".pub")},
         1,
         "the package is not trusted: the signature is invalid"},
        {"a signed line changed",
         Package,
         Changed_Byte(Signature, Signature.find("sequence: ") + 12),
         {Key_Path(".pub")},
         1,
         "the package is not trusted: the signature is invalid"},
        {"a duplicate line",
         Package,
         "parvel-signature: 1\n" + Signature,
         {Key_Path(".pub")},
         1,
         "the signature file is malformed: line 2: a second \"parvel-signature:\" line"},
        {"only another key",
         Package,
         Signature,
         {Path("other.pub")},
         1,
         "signed by the unknown key 9AC94DB911DE5D5D"},
        {"a changed package, no key given",
         Changed_Byte(Package, Package.size() - 8),
         Signature,
         {},
         1,
         "the package changed after signing"},
        {"a changed package, not signed", Changed_Byte(Package, Package.size() - 8), "", {}, 1,
         "Checksummenfehler in Zeile "},
    };
    for (const auto& Case : Cases) {
        Write_File(Work / "P.TXE", Case.Package);
        fs::remove(Work / "P.TXE.sig");
        if (!Case.Signature.empty()) Write_File(Work / "P.TXE.sig", Case.Signature);
        std::vector<std::string> Arguments = {"verify", Path("P.TXE")};
        for (const std::string& Key : Case.Keys) {
            Arguments.push_back("--key");
            Arguments.push_back(Key);
        }
        const TRun Run = Run_Tool(Arguments);
        EXPECT_EQ(Run.Exit_Code, Case.Exit_Code) << Case.What << "\n" << Run.Out << Run.Err;
        EXPECT_NE((Run.Out + Run.Err).find(Case.Said), std::string::npos) << Case.What << "\n"
                                                                          << Run.Out << Run.Err;
        EXPECT_TRUE(Run.Out.ends_with(Case.Exit_Code == 0 ? " result=ok\n" : " result=failed\n"))
            << Case.What;
        // One answer, as the installer gives it: a package whose signature is refused is not read,
        // so a changed data line never adds the reading's checksum message.
        if (Case.Exit_Code != 0 && !Case.Signature.empty()) {
            EXPECT_EQ(Run.Err.find("txepack: "), Run.Err.rfind("txepack: ")) << Case.What << "\n" << Run.Err;
            EXPECT_EQ(Run.Err.find("Checksummenfehler"), std::string::npos) << Case.What << "\n" << Run.Err;
        }
        if (!Case.Signature.empty() && Case.Exit_Code == 0) {
            EXPECT_NE(Run.Out.find("  sequence:    202612160520\n  signed:      2026-12-16T05:20:41Z\n"),
                      std::string::npos)
                << Case.What;
        }
    }
    Write_File(Work / "bad.pub",
               "parvel-p256 0000000000000000 "
               "7n26BBaemUx6Ok0AT/p8WjLaAI6KHDiIelLrhJujcKkPgZ7uRVZ5EzFW7c5kR2vXb5o5Yzu5Zf4J1fzk0MRL4A==\n");
    const TRun Bad_Key = Run_Tool({"verify", Path("P.TXE"), "--key", Path("bad.pub")});
    EXPECT_EQ(Bad_Key.Exit_Code, 1);
    EXPECT_NE(Bad_Key.Err.find("bad.pub: the key id 0000000000000000 is not the point's"), std::string::npos)
        << Bad_Key.Err;
}

TEST_F(Signing, Build_Removes_The_Signature_Of_The_Package_It_Replaces) {
    std::string Error;
    ASSERT_TRUE(Sign_In_Process(1, Error)) << Error;
    const TRun Built = Run_Tool({"build", Path("p.manifest"), "-o", Path("P.TXE")});
    EXPECT_EQ(Built.Exit_Code, 0) << Built.Err;
    EXPECT_NE(Built.Out.find("removed " + Path("P.TXE.sig") + ": it signed the package that was replaced\n"),
              std::string::npos)
        << Built.Out;
    EXPECT_FALSE(fs::exists(Work / "P.TXE.sig"));
    // A build that fails replaces nothing and so removes nothing.
    ASSERT_TRUE(Sign_In_Process(2, Error)) << Error;
    Write_File(Work / "bad.manifest", "title = x\n");
    EXPECT_EQ(Run_Tool({"build", Path("bad.manifest"), "-o", Path("P.TXE")}).Exit_Code, 1);
    EXPECT_TRUE(fs::exists(Work / "P.TXE.sig"));
}

} // namespace
