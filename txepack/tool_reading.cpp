/*
 * Runs the package reader over a file or over bytes in memory and keeps what its hooks report on
 * the way. Both forms of Read_For_Tool end in Read_Source and differ only in the source and in how
 * the size is found.
 */
#include "txepack/tool_reading.h"

#include <system_error>

namespace {

TTool_Read Read_Source(TByte_Source& Source, uintmax_t Size, TTool_Console& Console) {
    TTool_Read Result;
    std::optional<TUpdate_Package>& Header = Result.Header;
    std::vector<TBlock_Sizes>& Blocks = Result.Blocks;
    TReading_Hooks Hooks;
    // Copied as soon as the header is read, so it remains in the result even if a later block
    // fails.
    Hooks.Header_Read = [&Header](const TUpdate_Package& Read) { Header = Read; };
    Hooks.Block_Closed = [&Blocks](int, int32_t Compressed, int32_t Inflated) {
        Blocks.push_back({Compressed, Inflated});
    };
    // The size divides below, so zero must not get through. With 5 of 20 bytes read the line shows
    // 25 %.
    if (Console.Show_Progress && Size > 0)
        Hooks.Progress = [&Console, Size](uint64_t Bytes_Read) {
            Console.Err << "\rreading " << (Bytes_Read * 100 / Size) << " %" << std::flush;
        };
    Result.Read = Read_Package_Source(Source, Result.Package, *Result.Buffer, Hooks, Result.Failure_Text);
    if (Hooks.Progress) Console.Err << "\r            \r" << std::flush;
    return Result;
}

} // namespace

TTool_Read Read_For_Tool(const std::filesystem::path& Path, TTool_Console& Console) {
    auto Source = Open_Package_File(Path.u16string());
    if (!Source) {
        TTool_Read Result;
        Result.Failure_Text = Cannot_Open_Text;
        return Result;
    }
    std::error_code Code;
    const uintmax_t Size = std::filesystem::file_size(Path, Code);
    // A size that cannot be had only turns the progress off; the reading itself goes on.
    return Read_Source(*Source, Code ? 0 : Size, Console);
}

TTool_Read Read_For_Tool(std::string_view File_Bytes, TTool_Console& Console) {
    TMemory_Byte_Source Source({reinterpret_cast<const uint8_t*>(File_Bytes.data()), File_Bytes.size()});
    return Read_Source(Source, File_Bytes.size(), Console);
}
