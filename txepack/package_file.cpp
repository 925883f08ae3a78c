/*
 * Builds the package into a temporary file and lets it take the output's place only after it has
 * been read back and compared. Control runs in a fixed order: check the targets, measure the
 * sources, stream the package through a sink into the file, finish, read back, compare, commit.
 * Every failure returns before a successful commit, so the output file's destructor clears up and
 * no error path needs cleanup code of its own. The manifest and its sources serve twice, first as
 * the input of the writing and then as the measure of what was read.
 */
#include "txepack/package_file.h"

#include "tools/texts/utf8_text.h"
#include "txepack/output_file.h"
#include "txepack/shown_field.h"
#include "txepack/source_files.h"
#include "txepack/target_names.h"
#include "txepack/tool_reading.h"

#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string Shown(const fs::path& Path) {
    return Utf16_To_Utf8(Path.u16string());
}

// The package gives a path list back as one text, so the manifest's list is brought to the same
// form for comparing: the paths "a" and "b" become "a^b", and an empty list gives an empty text.
std::u16string Joined(const std::vector<std::u16string>& Paths) {
    std::u16string Text;
    for (const std::u16string& Path : Paths) {
        if (!Text.empty()) Text.push_back(u'^');
        Text += Path;
    }
    return Text;
}

// What the reading gave against what was meant: the header fields, then each block.
bool Compare_Read_Back(const TManifest& Manifest, const TSource_Files& Sources, const TTool_Read& Result,
                       std::string& Error) {
    const TUpdate_Package& Package = Result.Package;
    const TPackage_Description& Description = Manifest.Description;
    // Returns true on a difference, so the || chains below stop at the first one and Error names
    // that field.
    auto Field_Differs = [&Error](const char* Field, const std::u16string& Read,
                                  const std::u16string& Meant) {
        if (Read == Meant) return false;
        Error = std::string(Field) + " reads back as \"" + Shown_Field(Read) + "\", not \"" +
                Shown_Field(Meant) + "\"";
        return true;
    };
    if (Field_Differs("the title", Package.Title, Description.Title) ||
        Field_Differs("the mode", std::u16string(1, Package.Package_Mode),
                      std::u16string(1, Description.Package_Mode)) ||
        Field_Differs("the welcome line", Package.Welcome_Text, Description.Welcome_Text) ||
        Field_Differs("the rename list", Package.Rename_List, Joined(Description.Rename_Paths)) ||
        Field_Differs("the copy list", Package.Copy_List, Joined(Description.Copy_Paths)))
        return false;
    const size_t Count = Description.Files.size();
    // Has to come before the loop, which runs to the manifest's count and would otherwise index
    // blocks that the package does not have.
    if (static_cast<size_t>(Package.File_Count) != Count) {
        Error = std::to_string(Package.File_Count) + " blocks read back, not " + std::to_string(Count);
        return false;
    }
    for (size_t k = 0; k < Count; ++k) {
        // Blocks are numbered from 1, the manifest's files from 0: k = 0 is block 1.
        const int Block = static_cast<int>(k + 1);
        if (Field_Differs(("name " + std::to_string(Block)).c_str(), Package.Name_List[Block],
                          Description.Files[k].Name) ||
            Field_Differs(("target " + std::to_string(Block)).c_str(), Package.Target_Files[Block],
                          Description.Files[k].Target))
            return false;
        // Storage must live as long as Source is in use, because a span owns no bytes itself.
        std::vector<uint8_t> Storage;
        std::span<const uint8_t> Source;
        std::u16string Load_Error;
        if (!Sources.Load(k, Storage, Source, Load_Error)) {
            Error = Utf16_To_Utf8(Load_Error);
            return false;
        }
        const std::span<const uint8_t> Read = Block_Content(Package, *Result.Buffer, Block);
        // The sizes are compared first so that memcmp cannot run past the shorter content. Empty
        // content skips memcmp, as an empty span may hold a null pointer.
        if (Read.size() != Source.size() ||
            (!Read.empty() && std::memcmp(Read.data(), Source.data(), Read.size()) != 0)) {
            Error = "block " + std::to_string(Block) + " differs from its source file " +
                    Shown(Sources.Path(k)) + " (" + std::to_string(Read.size()) +
                    " bytes read back, the file has " + std::to_string(Source.size()) +
                    "; did the file change during the build?)";
            return false;
        }
    }
    return true;
}

} // namespace

bool Write_Checked_Package(const TManifest& Manifest, const fs::path& Output, const TBuild_Options& Options,
                           TTool_Console& Console, TBuilt_Package& Built, std::string& Error) {
    // These checks need no output, so a refused manifest or a source that cannot be measured ends
    // the build before a temporary file exists.
    if (!Check_Build_Targets(Manifest.Description, Error)) return false;
    TSource_Files Sources(Manifest.Sources);
    if (!Sources.Measure(Error)) return false;

    TOutput_File File(Output);
    if (!File.Create(Error)) return false;
    uint64_t Written = 0;
    // Turns the file's UTF-8 error into the UTF-16 that the writer passes on. Written grows only
    // by bytes the file has accepted, so it ends as the package's size.
    const TPackage_Sink Sink = [&](std::string_view Bytes, std::u16string& Sink_Error) {
        std::string Write_Error;
        if (!File.Write(Bytes, Write_Error)) {
            Utf8_To_Utf16(Write_Error, Sink_Error);
            return false;
        }
        Written += Bytes.size();
        return true;
    };
    std::u16string Refusal;
    if (!Write_Package(Manifest.Description, Sources, Sink, Options, Refusal)) {
        Error = "cannot build the package: " + Utf16_To_Utf8(Refusal);
        return false;
    }
    if (!File.Finish(Error)) return false;
    // Set before the checks below, while the other two fields wait for the commit; Built is
    // complete only when the result is true.
    Built.Package_Bytes = Written;

    // The installer's own reading, checksums and inflating included, then every byte compared.
    const TTool_Read Result = Read_For_Tool(File.Temporary_Path(), Console);
    if (!Result.Read) {
        Error = "the package written does not read back: " + Utf16_To_Utf8(Result.Failure_Text);
        return false;
    }
    if (!Compare_Read_Back(Manifest, Sources, Result, Error)) {
        Error = "the package written does not read back as built: " + Error;
        return false;
    }

    if (!File.Commit(Error)) return false;
    Built.Files = Sources.Count();
    Built.Content_Bytes = Sources.Total_Size();
    return true;
}
