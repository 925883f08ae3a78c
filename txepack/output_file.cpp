/*
 * Names temporary files and writes a whole file through one TOutput_File.
 */
#include "txepack/output_file.h"

namespace fs = std::filesystem;

fs::path Temporary_Output_Path(const fs::path& Target, unsigned long Process, unsigned Attempt) {
    fs::path Temporary = Target;
    // Target "out.bin", process 42 and attempt 1 give "out.bin.42-1.part" in the same folder.
    Temporary += "." + std::to_string(Process) + "-" + std::to_string(Attempt) + ".part";
    return Temporary;
}

TOutput_File::~TOutput_File() {
    Discard();
}

bool Write_File_Durably(const fs::path& Path, std::string_view Bytes, std::string& Error) {
    TOutput_File File(Path);
    // The first step that fails stops the later ones.
    return File.Create(Error) && File.Write(Bytes, Error) && File.Commit(Error);
}
