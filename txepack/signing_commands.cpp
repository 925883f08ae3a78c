// keygen and sign on the host, with OpenSSL's libcrypto.
#include "txepack/signing_commands.h"

#include "signature/public_key.h"
#include "signature/signature_crypto.h"
#include "signature/text_encodings.h"
#include "tools/texts/utf8_text.h"
#include "txepack/key_file.h"
#include "txepack/package_signing.h"
#include "txepack/passphrase.h"
#include "txepack/signed_package.h"
#include "txepack/signing_key.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const char* const Keygen_Help =
    "Usage: txepack keygen NAME [--passphrase-file FILE]\n"
    "Makes a new ECDSA P-256 key pair: NAME.key, the private key as encrypted PKCS#8 PEM\n"
    "(AES-256-CBC, PBKDF2 with HMAC-SHA-256, 600000 rounds), and NAME.pub, the public key line\n"
    "that installers are built with. Neither file may exist: a key file is never overwritten.\n"
    "The passphrase is typed twice at the terminal without echo, or read from the first line of\n"
    "FILE (for build machines).\n"
    "\n"
    "Options:\n"
    "  --passphrase-file FILE   the passphrase from FILE instead of the terminal\n"
    "  -h, --help               this text\n"
    "\n"
    "Exit codes: 0 both files written, 1 failed (nothing written), 2 usage error.\n";

const char* const Sign_Help =
    "Usage: txepack sign PACKAGE --key NAME.key [--sequence N] [--passphrase-file FILE]\n"
    "Reads PACKAGE exactly as the installer does (a package it cannot read is not signed), signs\n"
    "the SHA-256 of its bytes, its size and title, the sequence N and the time, and writes\n"
    "PACKAGE.sig through a file beside it that replaces it in one step, after the package was read\n"
    "again and the new signature verified against it. N runs from 1 to 9223372036854775807 and\n"
    "must rise with every package that any of the maker's keys signs: without --sequence it is\n"
    "the signing time in UTC, YYYYMMDDhhmm.\n"
    "\n"
    "Options:\n"
    "  --key NAME.key           the private key (required)\n"
    "  --sequence N             the sequence number (default: the UTC time YYYYMMDDhhmm)\n"
    "  --passphrase-file FILE   the key's passphrase from FILE instead of the terminal\n"
    "  -h, --help               this text\n"
    "\n"
    "Exit codes: 0 signed and verified, 1 failed (PACKAGE.sig as it was), 2 usage error.\n";

// Prints the message and then the command's whole help to Err, and returns the exit code so that a
// caller can report and leave in one return statement.
int Usage_Error(TTool_Console& Console, const std::string& Message, const char* Help) {
    Console.Err << "txepack: " << Message << "\n" << Help;
    return Exit_Usage;
}

// For what goes wrong once the arguments are understood: the reason alone, without the help, and
// exit code 1.
int Failure(TTool_Console& Console, const std::string& Message) {
    Console.Err << "txepack: " << Message << "\n";
    return Exit_Failure;
}

// Goes through UTF-16 so that fs::path converts from a known encoding instead of taking the bytes
// in the platform's narrow one.
fs::path Path_Of(const std::string& Utf8) {
    std::u16string Text;
    Utf8_To_Utf16(Utf8, Text);
    return fs::path(Text);
}

// Appends to the name as typed. replace_extension would cut a name that has a dot: "maker.v2" must
// give "maker.v2.key", not "maker.key".
fs::path With_Extension(const std::string& Name, const char* Extension) {
    fs::path Path = Path_Of(Name);
    Path += Extension;
    return Path;
}

// Checks the arguments, then the two paths, then takes the passphrase and makes and encrypts the
// key in memory. Nothing is written before the two Create_Key_File calls, so every earlier return
// leaves the disk as it was.
int Keygen(const std::vector<std::string>& Arguments, TTool_Console& Console) {
    std::string Name, Passphrase_File;
    for (size_t k = 0; k < Arguments.size(); ++k) {
        if (Arguments[k] == "--passphrase-file") {
            // Refuses the option as the last argument, where no value follows, and a second use,
            // which shows by the value already held.
            if (k + 1 >= Arguments.size() || !Passphrase_File.empty())
                return Usage_Error(Console, "--passphrase-file needs one FILE", Keygen_Help);
            // Steps over the value so that the loop does not take it for the NAME: with
            // "--passphrase-file pw maker", k goes from 0 to 1 here and the loop goes on with
            // "maker" at 2.
            Passphrase_File = Arguments[++k];
        } else if (Arguments[k].starts_with("-") || !Name.empty()) {
            // Unknown options and a second NAME both end here.
            return Usage_Error(Console, "unexpected argument \"" + Arguments[k] + "\"", Keygen_Help);
        } else {
            Name = Arguments[k];
        }
    }
    if (Name.empty()) return Usage_Error(Console, "keygen needs a NAME", Keygen_Help);
    const fs::path Private_Path = With_Extension(Name, ".key"), Public_Path = With_Extension(Name, ".pub");
    // Before the passphrase is asked for: the answer would be wasted.
    for (const fs::path& Path : {Private_Path, Public_Path}) {
        std::error_code Code;
        // symlink_status looks at the entry itself, so a link whose target is gone counts as
        // present too; a check that follows links would report nothing there.
        if (fs::symlink_status(Path, Code).type() != fs::file_type::not_found)
            return Failure(Console, Path.string() + " already exists; a key file is never overwritten");
    }

    std::string Error;
    TPassphrase Passphrase;
    if (!(Passphrase_File.empty() ? Passphrase.Ask("Passphrase for the new key: ", true, Error)
                                  : Passphrase.Read_File(Path_Of(Passphrase_File), Error)))
        return Failure(Console, Error);
    const auto Key = TSigning_Key::Generate(Error);
    std::string Pem;
    // The order matters: a null Key ends the test before Encrypted_Pem is called on it. Either
    // step leaves its reason in Error.
    if (!Key || !Key->Encrypted_Pem(Passphrase.Text(), Pem, Error)) return Failure(Console, Error);
    TPublic_Key Public;
    Public.Point = Key->Public_Point();
    // The id is computed from the public point, with the hash passed in as a function; an empty id
    // is how a failed hash shows.
    Public.Id = Key_Id_Of(Public.Point, Sha256_Of);
    if (Public.Id.empty()) return Failure(Console, "SHA-256 is not available");

    // The private key comes first, readable and writable by its owner alone (0600); the public
    // line may be read by everyone (0644).
    if (!Create_Key_File(Private_Path, Pem, 0600, Error)) return Failure(Console, Error);
    if (!Create_Key_File(Public_Path, Public_Key_Text(Public), 0644, Error)) {
        std::error_code Ignored;
        // Half a pair must not stay behind: the help promises that a failure writes nothing, and a
        // leftover private key would make the next run with the same NAME stop at the check above.
        // The removal's own error is dropped so that Error still tells why the public file failed.
        fs::remove(Private_Path, Ignored);
        return Failure(Console, Error);
    }
    Console.Out << "wrote " << Private_Path.string() << " (the private key, encrypted: keep it offline) and "
                << Public_Path.string() << " (key id " << Public.Id << ")\n";
    return Exit_Ok;
}

// Settles everything that can be refused without the passphrase first: the arguments, the
// sequence, and whether the key file holds an encrypted key. Reading the package, signing and
// writing are left to Sign_Package.
int Sign(const std::vector<std::string>& Arguments, TTool_Console& Console) {
    std::string Package_Name, Key_Name, Sequence_Text, Passphrase_File;
    // Kept apart from Sequence_Text because an empty text cannot tell "not given" from "given as
    // an empty value".
    bool Sequence_Given = false;
    for (size_t k = 0; k < Arguments.size(); ++k) {
        // Points at the variable the option fills, so that the three options share one check and
        // one assignment. Null means that the argument is the PACKAGE or a mistake.
        std::string* Option = Arguments[k] == "--key"               ? &Key_Name
                              : Arguments[k] == "--sequence"        ? &Sequence_Text
                              : Arguments[k] == "--passphrase-file" ? &Passphrase_File
                                                                    : nullptr;
        if (Option) {
            // An empty sequence is given all the same, and refused below.
            if (k + 1 >= Arguments.size() || !Option->empty() || (Option == &Sequence_Text && Sequence_Given))
                return Usage_Error(Console, Arguments[k] + " needs one value", Sign_Help);
            Sequence_Given = Sequence_Given || Option == &Sequence_Text;
            *Option = Arguments[++k];
        } else if (Arguments[k].starts_with("-") || !Package_Name.empty()) {
            return Usage_Error(Console, "unexpected argument \"" + Arguments[k] + "\"", Sign_Help);
        } else {
            Package_Name = Arguments[k];
        }
    }
    if (Package_Name.empty() || Key_Name.empty())
        return Usage_Error(Console, "sign needs a PACKAGE and --key", Sign_Help);
    // Zero is passed on to Sign_Package when no sequence was given and stands for the signing
    // time. That is why a typed 0 is refused below instead of quietly turning into the time.
    uint64_t Sequence = 0; // the signing time's
    // Read_Decimal fills Sequence only when the option was given, since the test stops at
    // Sequence_Given otherwise. The range in the message is written out by hand, here and in
    // Sign_Help, and has to follow Max_Signature_Sequence.
    if (Sequence_Given && (!Read_Decimal(Sequence_Text, Max_Signature_Sequence, Sequence) || Sequence == 0))
        return Usage_Error(Console, "the sequence is a decimal number from 1 to 9223372036854775807",
                           Sign_Help);

    std::string Pem, Error;
    // The same whole-file reader as for packages; the key file's own format is checked by the next
    // step.
    if (!Read_Package_Bytes(Path_Of(Key_Name), Pem, Error)) return Failure(Console, Error);
    if (!TSigning_Key::Is_Encrypted_Key(Pem))
        return Failure(Console, Key_Name + ": not an encrypted private key (PEM \"ENCRYPTED PRIVATE KEY\")");
    TPassphrase Passphrase;
    if (!(Passphrase_File.empty() ? Passphrase.Ask("Passphrase of the key: ", false, Error)
                                  : Passphrase.Read_File(Path_Of(Passphrase_File), Error)))
        return Failure(Console, Error);
    std::unique_ptr<TSigning_Key> Key;
    // Read sets Key on Ok and on no other result, so Key may be dereferenced only after this test.
    if (TSigning_Key::Read(Pem, Passphrase.Text(), Key, Error) != TSigning_Key::TReading::Ok)
        return Failure(Console, Key_Name + ": " + Error);

    TPackage_Signature Signed;
    // Signed comes back with what was signed, so the line printed below shows the sequence in use
    // even where none was given.
    if (!Sign_Package(Path_Of(Package_Name), *Key, Sequence, Console, {}, Signed, Error))
        return Failure(Console, Error);
    Console.Out << "wrote " << Signature_Path_Of(Path_Of(Package_Name)).string() << ": key " << Signed.Key_Id
                << ", sequence " << Signed.Sequence << ", signed " << Signed.Signed_Time
                << ", verified against the package read again\n";
    return Exit_Ok;
}

// The fields follow the order of TTool_Command: name, summary line, help, function.
const TTool_Command Commands[] = {
    {"keygen", "  txepack keygen NAME                 make a key pair NAME.key and NAME.pub\n", Keygen_Help,
     Keygen},
    {"sign", "  txepack sign PACKAGE --key K [--sequence N] write PACKAGE.sig\n", Sign_Help, Sign},
};

} // namespace

// The span points into Commands, which has static storage, so it stays valid after the return. The
// Windows build defines the same function with an empty list, so a build links one of the two.
std::span<const TTool_Command> Signing_Commands() {
    return Commands;
}
