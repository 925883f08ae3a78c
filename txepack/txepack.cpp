#include "txepack/txepack.h"

#include "package/package_writer.h"
#include "package/update_package.h"
#include "txepack/manifest.h"
#include "txepack/utf8_text.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const char* const Main_Help =
    "Usage: txepack COMMAND ...\n"
    "Builds and checks update packages (*.TXE) for Parvel Setup.\n"
    "\n"
    "  txepack build MANIFEST -o PACKAGE   write a package from a manifest\n"
    "  txepack list PACKAGE                show the header and the blocks\n"
    "  txepack verify PACKAGE              read the package as the installer does\n"
    "  txepack extract PACKAGE DIR         write each file into DIR\n"
    "\n"
    "txepack COMMAND --help tells more. Exit codes: 0 done, 1 failed, 2 usage error.\n";

const char* const Build_Help =
    "Usage: txepack build MANIFEST -o PACKAGE\n"
    "Writes the package described by MANIFEST (see txepack/README.md): the scrambled header, one\n"
    "zlib block per file at the best compression, checksummed lines of at most 80 characters.\n"
    "Refuses what the format cannot carry; an existing PACKAGE is replaced only on success.\n";

const char* const List_Help = "Usage: txepack list PACKAGE\n"
                              "Shows the header fields as the installer sees them and, for each block, its\n"
                              "compressed and inflated size.\n";

const char* const Verify_Help =
    "Usage: txepack verify PACKAGE\n"
    "Reads PACKAGE exactly as the installer does. Exits 0 when it would install,\n"
    "otherwise 1 with the installer's own message.\n";

const char* const Extract_Help =
    "Usage: txepack extract PACKAGE DIR\n"
    "Writes each block into DIR under the file name of its target (the name only,\n"
    "never a directory of the target). DIR is made when it is missing.\n";

fs::path Path_Of(const std::string& Utf8) {
    std::u16string Text;
    Utf8_To_Text(Utf8, Text);
    return fs::path(Text);
}

std::string Shown(const fs::path& Path) {
    return Text_To_Utf8(Path.u16string());
}

int Usage_Error(TTool_Console& Console, const std::string& Message, const char* Help) {
    Console.Err << "txepack: " << Message << "\n" << Help;
    return Exit_Usage;
}

int Failure(TTool_Console& Console, const std::string& Message) {
    Console.Err << "txepack: " << Message << "\n";
    return Exit_Failure;
}

bool Read_Whole_File(const fs::path& Path, std::vector<uint8_t>& Bytes) {
    std::ifstream File(Path, std::ios::binary);
    if (!File) return false;
    Bytes.assign(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
    return !File.bad();
}

// Replaces Path only once the whole content is written.
bool Write_File_Safely(const fs::path& Path, std::string_view Content, std::string& Error) {
    fs::path Temporary = Path;
    Temporary += ".part";
    {
        std::ofstream File(Temporary, std::ios::binary | std::ios::trunc);
        if (!File) {
            Error = "cannot create " + Shown(Temporary);
            return false;
        }
        File.write(Content.data(), static_cast<std::streamsize>(Content.size()));
        File.close();
        if (!File) {
            std::error_code Ignored;
            fs::remove(Temporary, Ignored);
            Error = "cannot write " + Shown(Temporary);
            return false;
        }
    }
    std::error_code Code;
    fs::rename(Temporary, Path, Code);
    if (Code) {
        fs::remove(Temporary, Code);
        Error = "cannot replace " + Shown(Path);
        return false;
    }
    return true;
}

bool Wants_Help(const std::vector<std::string>& Arguments) {
    for (const std::string& Argument : Arguments)
        if (Argument == "--help" || Argument == "-h") return true;
    return false;
}

int Build(const std::vector<std::string>& Arguments, TTool_Console& Console) {
    std::string Manifest_Name, Package_Name;
    for (size_t k = 0; k < Arguments.size(); ++k) {
        if (Arguments[k] == "-o") {
            if (k + 1 >= Arguments.size() || !Package_Name.empty())
                return Usage_Error(Console, "-o needs one PACKAGE", Build_Help);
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
    const std::string_view Manifest_Text(reinterpret_cast<const char*>(Manifest_Bytes.data()),
                                         Manifest_Bytes.size());
    if (!Parse_Manifest(Manifest_Text, Manifest_Path.parent_path(), Manifest, Error))
        return Failure(Console, Manifest_Name + ": " + Error);

    // Sizes first, so that too much content is refused before anything is read.
    uintmax_t Total = 0;
    for (const fs::path& Source : Manifest.Sources) {
        std::error_code Code;
        const uintmax_t Size = fs::file_size(Source, Code);
        if (Code) return Failure(Console, "cannot read " + Shown(Source) + ": " + Code.message());
        Total += Size;
    }
    if (Total > static_cast<uintmax_t>(Package_Buffer_Size))
        return Failure(Console, "the files hold " + std::to_string(Total) +
                                    " bytes; a package holds at most 25000000 bytes of content");

    std::vector<std::vector<uint8_t>> Contents(Manifest.Sources.size());
    for (size_t k = 0; k < Contents.size(); ++k)
        if (!Read_Whole_File(Manifest.Sources[k], Contents[k]))
            return Failure(Console, "cannot read " + Shown(Manifest.Sources[k]));
    const std::vector<std::span<const uint8_t>> Spans(Contents.begin(), Contents.end());

    TBuild_Progress Progress;
    if (Console.Show_Progress)
        Progress = [&Console](int File, int File_Count) {
            Console.Err << "\rcompressed file " << File << " of " << File_Count << std::flush;
        };
    std::string Package;
    std::u16string Refusal;
    const bool Built = Build_Package(Manifest.Description, Spans, Package, Refusal, Progress);
    if (Console.Show_Progress) Console.Err << "\r" << std::string(40, ' ') << "\r" << std::flush;
    if (!Built) return Failure(Console, "cannot build the package: " + Text_To_Utf8(Refusal));
    if (!Write_File_Safely(Path_Of(Package_Name), Package, Error)) return Failure(Console, Error);
    Console.Out << "wrote " << Package_Name << ": " << Contents.size() << " files, " << Total
                << " bytes of content, " << Package.size() << " bytes of package\n";
    return Exit_Ok;
}

struct TBlock_Sizes {
    int32_t Compressed = 0;
    int32_t Inflated = 0;
};

// What one reading of a package left: the record, the header as first read, the area, the block
// sizes, and whether the reading succeeded (otherwise the installer's message in Failure_Text).
struct TTool_Read {
    TUpdate_Package Package;
    std::optional<TUpdate_Package> Header;
    std::unique_ptr<TPackage_Buffer> Buffer = std::make_unique<TPackage_Buffer>();
    std::vector<TBlock_Sizes> Blocks;
    std::u16string Failure_Text;
    bool Read = false;
};

// Reads a package as the installer does.
TTool_Read Read_For_Tool(const std::string& Package_Name, TTool_Console& Console) {
    TTool_Read Result;
    auto& [Package, Header, Buffer, Blocks, Failure_Text, Read] = Result;
    const fs::path Path = Path_Of(Package_Name);
    auto Source = Open_Package_File(Path.u16string());
    if (!Source) {
        Failure_Text = Cannot_Open_Text;
        return Result;
    }
    std::error_code Code;
    const uintmax_t Size = fs::file_size(Path, Code);
    TReading_Hooks Hooks;
    Hooks.Header_Read = [&Header](const TUpdate_Package& Read) { Header = Read; };
    Hooks.Block_Closed = [&Blocks](int, int32_t Compressed, int32_t Inflated) {
        Blocks.push_back({Compressed, Inflated});
    };
    if (Console.Show_Progress && !Code && Size > 0)
        Hooks.Progress = [&Console, Size](uint64_t Bytes_Read) {
            Console.Err << "\rreading " << (Bytes_Read * 100 / Size) << " %" << std::flush;
        };
    Read = Read_Package_Source(*Source, Package, *Buffer, Hooks, Failure_Text);
    if (Hooks.Progress) Console.Err << "\r            \r" << std::flush;
    return Result;
}

int Single_Package_Argument(const std::vector<std::string>& Arguments, TTool_Console& Console,
                            const char* Help, std::string& Package_Name) {
    if (Arguments.size() != 1 || Arguments[0].starts_with("-"))
        return Usage_Error(Console, "expected one PACKAGE", Help);
    Package_Name = Arguments[0];
    return Exit_Ok;
}

// A header field for the terminal: control characters from a package must not steer it.
std::string Shown_Field(std::u16string Text) {
    for (char16_t& Ch : Text)
        if (Ch < 0x20 || (Ch >= 0x7F && Ch < 0xA0)) Ch = u'?';
    return Text_To_Utf8(Text);
}

int List(const std::vector<std::string>& Arguments, TTool_Console& Console) {
    std::string Package_Name;
    if (int Code = Single_Package_Argument(Arguments, Console, List_Help, Package_Name)) return Code;
    TTool_Read Result = Read_For_Tool(Package_Name, Console);
    const auto& [Package, Header, Buffer, Blocks, Failure_Text, Read] = Result;
    // Without a header there is nothing to show but the reason.
    if (!Header) return Failure(Console, Text_To_Utf8(Failure_Text));

    std::ostream& Out = Console.Out;
    Out << "Title:         " << Shown_Field(Header->Title) << "\n";
    Out << "Package_Mode:  " << Shown_Field(std::u16string(1, Header->Package_Mode)) << "\n";
    Out << "Welcome_Text:  " << Shown_Field(Header->Welcome_Text) << "\n";
    Out << "File_Count:    " << Header->File_Count << "\n";
    for (int k = 1; k <= Header->File_Count; ++k)
        Out << "  " << k << "  name \"" << Shown_Field(Header->Name_List[k]) << "\"  target \""
            << Shown_Field(Header->Target_Files[k]) << "\"\n";
    Out << "Rename_List:   " << Shown_Field(Header->Rename_List) << "\n";
    Out << "Copy_List:     " << Shown_Field(Header->Copy_List) << "\n";
    Out << "Blocks:        " << Blocks.size() << "\n";
    for (size_t k = 0; k < Blocks.size(); ++k)
        Out << "  " << k + 1 << "  compressed " << Blocks[k].Compressed << " bytes, inflated "
            << Blocks[k].Inflated << " bytes\n";
    if (!Read) return Failure(Console, Text_To_Utf8(Failure_Text));
    return Exit_Ok;
}

int Verify(const std::vector<std::string>& Arguments, TTool_Console& Console) {
    std::string Package_Name;
    if (int Code = Single_Package_Argument(Arguments, Console, Verify_Help, Package_Name)) return Code;
    TTool_Read Result = Read_For_Tool(Package_Name, Console);
    const auto& [Package, Header, Buffer, Blocks, Failure_Text, Read] = Result;
    if (!Read) return Failure(Console, Text_To_Utf8(Failure_Text));
    int64_t Total = 0;
    for (const TBlock_Sizes& Block : Blocks)
        Total += Block.Inflated;
    Console.Out << Package_Name << ": ok, " << Blocks.size() << " files, " << Total << " bytes\n";
    return Exit_Ok;
}

// The target's file name only: what follows its last "\", "/" or ":", without a leading "#".
// Empty when nothing usable remains.
std::u16string Extract_Name(std::u16string_view Target) {
    const size_t Cut = Target.find_last_of(u"\\/:");
    std::u16string_view Name = Cut == std::u16string_view::npos ? Target : Target.substr(Cut + 1);
    if (Name.starts_with(u'#')) Name.remove_prefix(1);
    if (Name.empty() || Name == u"." || Name == u"..") return {};
    for (char16_t Ch : Name)
        if (Ch < 0x20 || std::u16string_view(u"<>:\"/\\|?*").find(Ch) != std::u16string_view::npos) return {};
    if (Name.ends_with(u'.') || Name.ends_with(u' ')) return {};
    return std::u16string(Name);
}

std::u16string Folded(std::u16string Name) {
    for (char16_t& Ch : Name)
        if (Ch >= u'A' && Ch <= u'Z') Ch = static_cast<char16_t>(Ch - u'A' + u'a');
    return Name;
}

int Extract(const std::vector<std::string>& Arguments, TTool_Console& Console) {
    if (Arguments.size() != 2 || Arguments[0].starts_with("-") || Arguments[1].starts_with("-"))
        return Usage_Error(Console, "expected PACKAGE and DIR", Extract_Help);
    TTool_Read Result = Read_For_Tool(Arguments[0], Console);
    const auto& [Package, Header, Buffer, Blocks, Failure_Text, Read] = Result;
    if (!Read) return Failure(Console, Text_To_Utf8(Failure_Text));

    // Every name is checked before the first file is written.
    std::vector<std::u16string> Names;
    std::set<std::u16string> Seen;
    for (int k = 1; k <= Package.File_Count; ++k) {
        const std::u16string Name = Extract_Name(Package.Target_Files[k]);
        if (Name.empty())
            return Failure(Console, "block " + std::to_string(k) + ": the target \"" +
                                        Shown_Field(Package.Target_Files[k]) +
                                        "\" gives no usable file name");
        if (!Seen.insert(Folded(Name)).second)
            return Failure(Console, "block " + std::to_string(k) + ": the file name \"" + Text_To_Utf8(Name) +
                                        "\" is used by an earlier block");
        Names.push_back(Name);
    }
    const fs::path Directory = Path_Of(Arguments[1]);
    std::error_code Code;
    fs::create_directories(Directory, Code);
    if (Code) return Failure(Console, "cannot make " + Arguments[1] + ": " + Code.message());
    for (int k = 1; k <= Package.File_Count; ++k) {
        const auto Content = Block_Content(Package, *Buffer, k);
        std::string Error;
        const std::string_view Bytes(reinterpret_cast<const char*>(Content.data()), Content.size());
        if (!Write_File_Safely(Directory / fs::path(Names[k - 1]), Bytes, Error))
            return Failure(Console, Error);
        Console.Out << Text_To_Utf8(Names[k - 1]) << "  " << Content.size() << " bytes\n";
    }
    return Exit_Ok;
}

} // namespace

int Run_Txepack(const std::vector<std::string>& Arguments, TTool_Console& Console) {
    if (Arguments.empty()) return Usage_Error(Console, "no command given", Main_Help);
    const std::string& Command = Arguments[0];
    const std::vector<std::string> Rest(Arguments.begin() + 1, Arguments.end());
    struct TCommand {
        const char* Name;
        const char* Help;
        int (*Run)(const std::vector<std::string>&, TTool_Console&);
    };
    static const TCommand Commands[] = {
        {"build", Build_Help, Build},
        {"list", List_Help, List},
        {"verify", Verify_Help, Verify},
        {"extract", Extract_Help, Extract},
    };
    if (Command == "--help" || Command == "-h" || Command == "help") {
        Console.Out << Main_Help;
        return Exit_Ok;
    }
    for (const TCommand& Each : Commands) {
        if (Command != Each.Name) continue;
        if (Wants_Help(Rest)) {
            Console.Out << Each.Help;
            return Exit_Ok;
        }
        return Each.Run(Rest, Console);
    }
    return Usage_Error(Console, "unknown command \"" + Command + "\"", Main_Help);
}
