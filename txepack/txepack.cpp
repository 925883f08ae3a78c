/*
 * Picks one subcommand from the command line, runs it and turns its outcome into an exit code.
 * Run_Txepack joins the four commands here with those of Signing_Commands and gives the chosen one
 * the arguments after its name. The commands here check their arguments before they touch a file,
 * so a usage error changes nothing on the disk. List, verify and extract share Read_For_Tool,
 * whose result keeps what was read even when the reading failed; build writes through
 * Write_Checked_Package. Results go to Console.Out, errors and progress to Console.Err.
 */
#include "txepack/txepack.h"

#include "package/package_writer.h"
#include "package/update_package.h"
#include "signature/package_signature_check.h"
#include "signature/public_key.h"
#include "signature/signature_crypto.h"
#include "tools/texts/utf8_text.h"
#include "txepack/manifest.h"
#include "txepack/output_file.h"
#include "txepack/package_file.h"
#include "txepack/shown_field.h"
#include "txepack/signed_package.h"
#include "txepack/signing_commands.h"
#include "txepack/target_names.h"
#include "txepack/tool_command.h"
#include "txepack/tool_reading.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Run_Txepack puts one summary line per command between this text and Main_Help_End, so the list
// of commands is not kept here.
const char* const Main_Help_Start = "Usage: txepack COMMAND ...\n"
                                    "Builds, signs and checks update packages (*.TXE) for Parvel Setup.\n"
                                    "\n";

const char* const Main_Help_End = "\n"
                                  "Options:\n"
                                  "  -h, --help   this text; after a command, the command's own\n"
                                  "\n"
                                  "Exit codes: 0 done, 1 failed (with a message), 2 usage error.\n";

const char* const Build_Help =
    "Usage: txepack build MANIFEST -o PACKAGE\n"
    "Writes the package described by MANIFEST (see txepack/README.md): the scrambled header, one\n"
    "zlib block per file at the best compression (the files compressed in parallel, one thread per\n"
    "core), checksummed lines of at most 80 characters. Refuses what the format cannot carry and\n"
    "targets that Windows would write onto one file or cannot write (device names such as CON or\n"
    "NUL.txt, forbidden characters, trailing dots or spaces). The package is written to a temporary\n"
    "file of its own beside PACKAGE, flushed to the disk, read back as the installer reads it and\n"
    "compared with every source file; only then it replaces PACKAGE, in one step. Otherwise PACKAGE\n"
    "stays as it was. Of two builds of one PACKAGE at once, the one that finishes last wins. A\n"
    "PACKAGE.sig beside the replaced package no longer fits it and is removed.\n"
    "\n"
    "Options:\n"
    "  -o PACKAGE   the package file to write (required)\n"
    "  -h, --help   this text\n"
    "\n"
    "Exit codes: 0 written and checked, 1 failed (with a message), 2 usage error.\n";

const char* const List_Help =
    "Usage: txepack list PACKAGE\n"
    "Shows the header fields as the installer sees them and, for each block, its\n"
    "compressed and inflated size.\n"
    "\n"
    "Options:\n"
    "  -h, --help   this text\n"
    "\n"
    "Exit codes: 0 the package reads completely, 1 it does not (what was read is shown,\n"
    "then the installer's message), 2 usage error.\n";

// The summary line described here is printed at the end of Verify and read by scripts; change the
// two together.
const char* const Verify_Help =
    "Usage: txepack verify PACKAGE [--key FILE.pub ...]\n"
    "Reads PACKAGE exactly as the installer does. When PACKAGE.sig lies beside it, it is checked\n"
    "too: its form, its key among the FILE.pub given, the signature, the package's size, SHA-256\n"
    "and title; its key id, sequence and signing time are shown. Without --key the signature itself\n"
    "cannot be checked (said so; the rest is). With --key, a missing PACKAGE.sig is a failure. The\n"
    "last line of the output is the summary\n"
    "  files=N bytes=N result=ok       (or result=failed, after the message)\n"
    "counting the files and their bytes read.\n"
    "\n"
    "Options:\n"
    "  --key FILE.pub   a public key to check the signature with (repeatable)\n"
    "  -h, --help       this text\n"
    "\n"
    "Exit codes: 0 the package reads and its signature, if any, checks out;\n"
    "1 it does not, 2 usage error.\n";

// The \x escapes are the UTF-8 bytes of a capital and a small A with diaeresis, so the text does
// not depend on the encoding of the source. A hex digit right after such an escape would be taken
// into it; here a backslash or a dot ends each one.
const char* const Extract_Help =
    "Usage: txepack extract [--overwrite] PACKAGE DIR\n"
    "Writes each block into DIR under the file name of its target (the name only,\n"
    "never a directory of the target). DIR is made when it is missing. Names that\n"
    "Windows cannot write, and two names that are one file on Windows (\"A.txt\"\n"
    "and \"a.TXT\", \"\xC3\x84.txt\" and \"\xC3\xA4.txt\"), are refused before anything is written.\n"
    "A name that DIR already holds, or that is one file on Windows with a name DIR\n"
    "holds, is refused too, naming both, and nothing is written. Each file is written\n"
    "under a temporary name in DIR, flushed to the disk and renamed in one step.\n"
    "\n"
    "Options:\n"
    "  --overwrite  replace such a file, under the name it has in DIR (never a\n"
    "               second file beside it); a name that is one file with more\n"
    "               than one name in DIR is refused all the same\n"
    "  -h, --help   this text\n"
    "\n"
    "Exit codes: 0 every file written, 1 failed (with a message), 2 usage error.\n";

// Goes through UTF-16 because on Windows a path made from a narrow std::string is read in the
// process's code page, not as UTF-8.
fs::path Path_Of(const std::string& Utf8) {
    std::u16string Text;
    Utf8_To_Utf16(Utf8, Text);
    return fs::path(Text);
}

// The way back from Path_Of, for messages. u16string() gives one type on every system, where
// native() would differ.
std::string Shown(const fs::path& Path) {
    return Utf16_To_Utf8(Path.u16string());
}

// Message and help both go to Err, so that output piped from Out carries neither. Returning the
// code lets a caller report and leave in one statement.
int Usage_Error(TTool_Console& Console, const std::string& Message, const char* Help) {
    Console.Err << "txepack: " << Message << "\n" << Help;
    return Exit_Usage;
}

// Unlike Usage_Error it prints no help: the command line was understood, the work itself failed.
int Failure(TTool_Console& Console, const std::string& Message) {
    Console.Err << "txepack: " << Message << "\n";
    return Exit_Failure;
}

// An empty file gives true and empty Bytes. When the file does not open, Bytes keeps its old
// content.
bool Read_Whole_File(const fs::path& Path, std::vector<uint8_t>& Bytes) {
    std::ifstream File(Path, std::ios::binary);
    if (!File) return false;
    Bytes.assign(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
    return !File.bad();
}

// Looks at every argument, so help wins wherever it stands, even beside arguments the command
// would refuse: "build a b --help" prints the help and exits with 0.
bool Wants_Help(const std::vector<std::string>& Arguments) {
    for (const std::string& Argument : Arguments)
        if (Argument == "--help" || Argument == "-h") return true;
    return false;
}

// The signature beside the package is touched only after Write_Checked_Package has succeeded, so a
// build that fails before that leaves it alone.
int Build(const std::vector<std::string>& Arguments, TTool_Console& Console) {
    std::string Manifest_Name, Package_Name;
    for (size_t k = 0; k < Arguments.size(); ++k) {
        if (Arguments[k] == "-o") {
            // An empty Package_Name stands for "not given yet", which is how a second -o is
            // noticed.
            if (k + 1 >= Arguments.size() || !Package_Name.empty())
                return Usage_Error(Console, "-o needs one PACKAGE", Build_Help);
            // The value is taken as it stands, so after -o a name may begin with a dash; a
            // MANIFEST may not.
            Package_Name = Arguments[++k];
        } else if (Arguments[k].starts_with("-") || !Manifest_Name.empty()) {
            return Usage_Error(Console, "unexpected argument \"" + Arguments[k] + "\"", Build_Help);
        } else {
            Manifest_Name = Arguments[k];
        }
    }
    if (Manifest_Name.empty() || Package_Name.empty())
        return Usage_Error(Console, "build needs a MANIFEST and -o PACKAGE", Build_Help);

    const fs::path Manifest_Path = Path_Of(Manifest_Name);
    std::vector<uint8_t> Manifest_Bytes;
    if (!Read_Whole_File(Manifest_Path, Manifest_Bytes))
        return Failure(Console, "cannot read " + Manifest_Name);
    TManifest Manifest;
    std::string Error;
    // A view into Manifest_Bytes, not a copy: the vector must stay unchanged while the manifest is
    // parsed.
    const std::string_view Manifest_Text(reinterpret_cast<const char*>(Manifest_Bytes.data()),
                                         Manifest_Bytes.size());
    if (!Parse_Manifest(Manifest_Text, Manifest_Path.parent_path(), Manifest, Error))
        return Failure(Console, Manifest_Name + ": " + Error);

    TBuild_Options Options;
    // Without progress the callback stays empty. Each report starts with a carriage return and has
    // no line end, so it overwrites the one before. Console is captured by reference, which holds
    // because it outlives Options.
    if (Console.Show_Progress)
        Options.Progress = [&Console](int File, int File_Count) {
            Console.Err << "\rcompressed file " << File << " of " << File_Count << std::flush;
        };
    TBuilt_Package Built;
    const bool Written =
        Write_Checked_Package(Manifest, Path_Of(Package_Name), Options, Console, Built, Error);
    // Blanks the progress line before anything else is printed over it. "compressed file 12 of
    // 345" takes 25 columns, so 40 spaces cover it.
    if (Console.Show_Progress) Console.Err << "\r" << std::string(40, ' ') << "\r" << std::flush;
    if (!Written) return Failure(Console, Error);
    Console.Out << "wrote " << Package_Name << ": " << Built.Files << " files, " << Built.Content_Bytes
                << " bytes of content, " << Built.Package_Bytes
                << " bytes of package, read back and compared\n";
    // A signature of the package that was replaced would now be refused as "changed after signing".
    const fs::path Stale = Signature_Path_Of(Path_Of(Package_Name));
    std::error_code Code;
    // symlink_status looks at the entry itself, so a link whose target is gone is still found and
    // removed, where exists() would follow it and see nothing. An entry whose status cannot be
    // read is not "not_found" either and goes on to remove.
    if (fs::symlink_status(Stale, Code).type() != fs::file_type::not_found) {
        // The new package is already in place here. The command still fails, because a signature
        // left behind would make that package look changed.
        if (!fs::remove(Stale, Code) || Code)
            return Failure(Console, "cannot remove " + Shown(Stale) +
                                        ", which no longer fits the package: " + Code.message());
        Console.Out << "removed " << Shown(Stale) << ": it signed the package that was replaced\n";
    }
    return Exit_Ok;
}

// Callers test the result as a condition, which works because Exit_Ok is 0: nonzero means the
// usage error is already printed and only has to be returned.
int Single_Package_Argument(const std::vector<std::string>& Arguments, TTool_Console& Console,
                            const char* Help, std::string& Package_Name) {
    if (Arguments.size() != 1 || Arguments[0].starts_with("-"))
        return Usage_Error(Console, "expected one PACKAGE", Help);
    Package_Name = Arguments[0];
    return Exit_Ok;
}

int List(const std::vector<std::string>& Arguments, TTool_Console& Console) {
    std::string Package_Name;
    if (int Code = Single_Package_Argument(Arguments, Console, List_Help, Package_Name)) return Code;
    TTool_Read Result = Read_For_Tool(Path_Of(Package_Name), Console);
    // These names bind by position to the members of TTool_Read, in their declared order. A member
    // added or moved there must be followed here, in Verify and in Extract.
    const auto& [Package, Header, Buffer, Blocks, Failure_Text, Read] = Result;
    // Without a header there is nothing to show but the reason.
    if (!Header) return Failure(Console, Utf16_To_Utf8(Failure_Text));

    std::ostream& Out = Console.Out;
    Out << "Title:         " << Shown_Field(Header->Title) << "\n";
    // The mode is a single UTF-16 unit; it is made a text of length one so that Shown_Field can
    // mask it if it is a control character.
    Out << "Package_Mode:  " << Shown_Field(std::u16string(1, Header->Package_Mode)) << "\n";
    Out << "Welcome_Text:  " << Shown_Field(Header->Welcome_Text) << "\n";
    Out << "File_Count:    " << Header->File_Count << "\n";
    // Name_List and Target_Files are counted from 1, whereas Blocks below starts at 0 and is shown
    // as k + 1.
    for (int k = 1; k <= Header->File_Count; ++k)
        Out << "  " << k << "  name \"" << Shown_Field(Header->Name_List[k]) << "\"  target \""
            << Shown_Field(Header->Target_Files[k]) << "\"\n";
    Out << "Rename_List:   " << Shown_Field(Header->Rename_List) << "\n";
    Out << "Copy_List:     " << Shown_Field(Header->Copy_List) << "\n";
    // When the reading stopped early this can be less than File_Count. The blocks that were read
    // are shown first, and the reason follows as a failure.
    Out << "Blocks:        " << Blocks.size() << "\n";
    for (size_t k = 0; k < Blocks.size(); ++k)
        Out << "  " << k + 1 << "  compressed " << Blocks[k].Compressed << " bytes, inflated "
            << Blocks[k].Inflated << " bytes\n";
    if (!Read) return Failure(Console, Utf16_To_Utf8(Failure_Text));
    return Exit_Ok;
}

// The signature file beside the package, checked as far as the keys given allow. False when it is
// refused (or missing while keys were given).
bool Check_Signature(const fs::path& Package_Path, std::string_view Package_Bytes,
                     const std::vector<TPublic_Key>& Keys, TTool_Console& Console) {
    const fs::path Signature_Path = Signature_Path_Of(Package_Path);
    std::error_code Code;
    if (!fs::exists(Signature_Path, Code)) {
        // A missing signature is acceptable only while no key was given; a caller who names a key
        // asks for proof.
        if (Keys.empty()) return true;
        Console.Err << "txepack: the package is not signed: no " << Shown(Signature_Path) << "\n";
        return false;
    }
    std::string Text, Error;
    TPackage_Facts Facts;
    // The second call runs only after the first succeeded, so Error holds the reason of the first
    // failure.
    if (!Read_Package_Bytes(Signature_Path, Text, Error) || !Package_Facts_Of(Package_Bytes, Facts, Error)) {
        Console.Err << "txepack: " << Error << "\n";
        return false;
    }
    // Without keys everything but the signature itself is checked.
    TSignature_Check Check;
    const TSignature_Reading Reading = Read_Signature_File(Text);
    // Without keys a readable signature is only compared with the package's facts. A signature
    // file that cannot be read goes to Check_Package_Signature even without keys, which then
    // supplies the verdict and the text of the refusal.
    if (Keys.empty() && Reading.Ok) {
        Check.Signature = Reading.Signature;
        Check.Verdict = Signature_Fits_Package(Check.Signature, Facts);
    } else {
        Check = Check_Package_Signature(Text, Keys, Facts);
    }
    Console.Out << "Signature:     " << Shown(Signature_Path) << "\n";
    // A malformed file has no fields to show. For any other verdict they are printed even if the
    // signature is refused, so the reader sees which key and sequence were meant.
    if (Check.Verdict != TSignature_Verdict::Malformed) {
        Console.Out << "  key:         " << Check.Signature.Key_Id << "\n";
        Console.Out << "  sequence:    " << Check.Signature.Sequence << "\n";
        Console.Out << "  signed:      " << Check.Signature.Signed_Time << "\n";
    }
    if (Check.Verdict != TSignature_Verdict::Verified) {
        // Out is flushed before Err is written, and Err after it, so that the lines keep their
        // order when both streams end up in one terminal or log.
        Console.Out << std::flush;
        Console.Err << "txepack: the package is not trusted: " << Signature_Refusal_Text(Check) << "\n"
                    << std::flush;
        return false;
    }
    // Without keys, Verified comes from Signature_Fits_Package alone, so the text must not claim
    // that the signature was checked.
    Console.Out << "  result:      "
                << (Keys.empty() ? "fits the package; signature not checked (no --key given)" : "verified")
                << "\n";
    return true;
}

// Usage errors and unreadable keys return before the summary line. From the package on, no path
// returns early, so the summary is printed even when the package cannot be opened.
int Verify(const std::vector<std::string>& Arguments, TTool_Console& Console) {
    std::string Package_Name;
    std::vector<std::string> Key_Names;
    for (size_t k = 0; k < Arguments.size(); ++k) {
        if (Arguments[k] == "--key") {
            if (k + 1 >= Arguments.size()) return Usage_Error(Console, "--key needs a FILE.pub", Verify_Help);
            Key_Names.push_back(Arguments[++k]);
        } else if (Arguments[k].starts_with("-") || !Package_Name.empty()) {
            return Usage_Error(Console, "expected one PACKAGE", Verify_Help);
        } else {
            Package_Name = Arguments[k];
        }
    }
    if (Package_Name.empty()) return Usage_Error(Console, "expected one PACKAGE", Verify_Help);
    std::vector<TPublic_Key> Keys;
    // The first bad key ends the command. Skipping it could turn a mistyped file name into a
    // refused signature, with the real cause hidden.
    for (const std::string& Key_Name : Key_Names) {
        std::string Text, Error;
        if (!Read_Package_Bytes(Path_Of(Key_Name), Text, Error)) return Failure(Console, Error);
        const TPublic_Key_Reading Key = Read_Public_Key(Text, Sha256_Of);
        if (!Key.Ok) return Failure(Console, Key_Name + ": " + Key.Error);
        Keys.push_back(Key.Key);
    }

    // One taking of the bytes for the signature and the reading alike. As in the installer, the
    // signature comes first and a package it refuses is not read: its one answer is the refusal.
    const fs::path Package_Path = Path_Of(Package_Name);
    std::string Bytes, Error;
    const bool Taken = Read_Package_Bytes(Package_Path, Bytes, Error);
    // True also when the bytes could not be taken: no signature was refused then, and the message
    // below must be that the package does not open.
    const bool Trusted = !Taken || Check_Signature(Package_Path, Bytes, Keys, Console);
    // Stays as constructed when the signature is refused. Blocks is then empty, and the summary
    // reads "files=0 bytes=0 result=failed".
    TTool_Read Result;
    if (!Taken)
        Result.Failure_Text = Cannot_Open_Text;
    else if (Trusted)
        Result = Read_For_Tool(std::string_view(Bytes), Console);
    const auto& [Package, Header, Buffer, Blocks, Failure_Text, Read] = Result;
    // When Trusted is false, Check_Signature has already printed the reason, and a second message
    // would be about a reading that never took place. The flush puts the message ahead of the
    // summary.
    if (!Read && Trusted) Console.Err << "txepack: " << Utf16_To_Utf8(Failure_Text) << "\n" << std::flush;
    // Counts inflated bytes, including those of blocks read before a failure: two blocks that
    // inflate to 10 and 20 bytes give "files=2 bytes=30".
    int64_t Total = 0;
    for (const TBlock_Sizes& Block : Blocks)
        Total += Block.Inflated;
    const bool Ok = Read && Trusted;
    // One line for release scripts, the last of the output.
    Console.Out << "files=" << Blocks.size() << " bytes=" << Total << " result=" << (Ok ? "ok" : "failed")
                << "\n";
    return Ok ? Exit_Ok : Exit_Failure;
}

// The names in Directory, or none when it does not exist yet.
bool Existing_Names(const fs::path& Directory, std::vector<TExisting_Name>& Names, std::string& Error) {
    std::error_code Code;
    if (!fs::exists(Directory, Code)) return true;
    // The error_code forms keep the iteration from throwing. An error ends the loop and is
    // reported after it, so a listing cut short is not taken for a complete one.
    for (fs::directory_iterator Entry(Directory, Code), End; !Code && Entry != End; Entry.increment(Code)) {
        // UTF-16 on Windows; bytes elsewhere, where a name that is no UTF-8 cannot be one of the
        // package's, which all are.
        const fs::path File_Name = Entry->path().filename();
        const auto& Native = File_Name.native();
        std::u16string Name;
        // Chosen by the width of the path's native unit, two bytes on Windows. As this is no
        // template, both branches must compile on every system, which is why the first one has a
        // cast that looks needless where the unit is char.
        if constexpr (sizeof(Native[0]) == 1) {
            if (!Utf8_To_Utf16({reinterpret_cast<const char*>(Native.data()), Native.size()}, Name)) continue;
        } else {
            Name.assign(Native.begin(), Native.end());
        }
        // A separate code, so that an entry whose kind cannot be read does not end the listing; it
        // counts as no directory.
        std::error_code Ignored;
        Names.push_back({Name, Entry->is_directory(Ignored)});
    }
    if (Code) Error = "cannot read the folder " + Shown(Directory) + ": " + Code.message();
    return !Code;
}

// If a write fails, the command stops at that file; the files before it stay in DIR and have been
// listed on Out by then.
int Extract(const std::vector<std::string>& Arguments, TTool_Console& Console) {
    bool Overwrite = false;
    std::vector<std::string> Operands;
    // --overwrite may stand before, between or after the two operands.
    for (const std::string& Argument : Arguments) {
        if (Argument == "--overwrite")
            Overwrite = true;
        else if (Argument.starts_with("-"))
            return Usage_Error(Console, "unexpected argument \"" + Argument + "\"", Extract_Help);
        else
            Operands.push_back(Argument);
    }
    if (Operands.size() != 2) return Usage_Error(Console, "expected PACKAGE and DIR", Extract_Help);
    TTool_Read Result = Read_For_Tool(Path_Of(Operands[0]), Console);
    const auto& [Package, Header, Buffer, Blocks, Failure_Text, Read] = Result;
    // List shows a package that reads only in part; here a failure anywhere means that no file is
    // written.
    if (!Read) return Failure(Console, Utf16_To_Utf8(Failure_Text));

    // Every name is checked, among the package's and against the folder's, before the first file
    // is written.
    std::vector<std::u16string> Names;
    std::string Error;
    if (!Extract_Names(Package, Names, Error)) return Failure(Console, Error);
    const fs::path Directory = Path_Of(Operands[1]);
    std::vector<TExisting_Name> Existing;
    // Runs parallel to Names: the name in DIR that the file takes over, or empty when the file is
    // new there.
    std::vector<std::u16string> Replaced;
    if (!Existing_Names(Directory, Existing, Error) ||
        !Match_Existing_Names(Names, Existing, Overwrite, Operands[1], Replaced, Error))
        return Failure(Console, Error);
    std::error_code Code;
    // Made only after the checks, so a refused package leaves no empty folder behind. A folder
    // that exists already is no error.
    fs::create_directories(Directory, Code);
    if (Code) return Failure(Console, "cannot make " + Operands[1] + ": " + Code.message());
    // Blocks are counted from 1, Names and Replaced from 0, hence k - 1 below. If the package
    // brings "A.txt" and DIR holds "a.TXT", Replaced has "a.TXT" and the new content goes under
    // that name.
    for (int k = 1; k <= Package.File_Count; ++k) {
        const auto Content = Block_Content(Package, *Buffer, k);
        const std::string_view Bytes(reinterpret_cast<const char*>(Content.data()), Content.size());
        // A file replaced keeps the name it has, so that it stays one file on every system.
        const std::u16string& Name = Replaced[k - 1].empty() ? Names[k - 1] : Replaced[k - 1];
        if (!Write_File_Durably(Directory / fs::path(Name), Bytes, Error)) return Failure(Console, Error);
        Console.Out << Utf16_To_Utf8(Name) << "  " << Content.size() << " bytes"
                    << (Replaced[k - 1].empty() ? "" : ", replaced") << "\n";
    }
    return Exit_Ok;
}

} // namespace

int Run_Txepack(const std::vector<std::string>& Arguments, TTool_Console& Console) {
    // One table serves both the main help and the dispatch, so a command added here appears in
    // both, and its place sets its place in the help.
    std::vector<TTool_Command> Commands = {
        {"build", "  txepack build MANIFEST -o PACKAGE   write a package from a manifest\n", Build_Help,
         Build},
        {"list", "  txepack list PACKAGE                show the header and the blocks\n", List_Help, List},
        {"verify",
         "  txepack verify PACKAGE [--key K]    read the package as the installer does, check its "
         "signature\n",
         Verify_Help, Verify},
        {"extract", "  txepack extract PACKAGE DIR         write each file into DIR\n", Extract_Help,
         Extract},
    };
    // Appended after the commands above; should a name occur twice, the earlier entry wins,
    // because the dispatch stops at the first match.
    for (const TTool_Command& Each : Signing_Commands())
        Commands.push_back(Each);
    std::string Main_Help = Main_Help_Start;
    for (const TTool_Command& Each : Commands)
        Main_Help += Each.Summary;
    Main_Help += Main_Help_End;

    if (Arguments.empty()) return Usage_Error(Console, "no command given", Main_Help.c_str());
    const std::string& Command = Arguments[0];
    // begin() + 1 relies on the test for an empty list above.
    const std::vector<std::string> Rest(Arguments.begin() + 1, Arguments.end());
    if (Command == "--help" || Command == "-h" || Command == "help") {
        Console.Out << Main_Help;
        return Exit_Ok;
    }
    for (const TTool_Command& Each : Commands) {
        if (Command != Each.Name) continue;
        // Help is answered here, before the command runs, so the commands need not know --help and
        // nothing is read or written for it.
        if (Wants_Help(Rest)) {
            Console.Out << Each.Help;
            return Exit_Ok;
        }
        return Each.Run(Rest, Console);
    }
    return Usage_Error(Console, "unknown command \"" + Command + "\"", Main_Help.c_str());
}
