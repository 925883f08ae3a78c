// Writing a package: what the reader reads, from a description and the files' contents.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// The description of a package as its builder gives it.
struct TPackage_Description {
    std::u16string Title;
    char16_t Package_Mode = u'U';
    std::u16string Welcome_Text;
    struct TFile {
        std::u16string Target; // full path; the first may begin with "#"
        std::u16string Name;   // the first list's name, may be empty
    };
    std::vector<TFile> Files;
    std::vector<std::u16string> Rename_Paths;
    std::vector<std::u16string> Copy_Paths;
};

// The longest body line: encoded data and checksum, without the line end.
constexpr size_t Max_Body_Line_Length = 80;

// The stored (scrambled) header line without its line end, or false with the reason in Refusal.
bool Build_Header_Line(const TPackage_Description& Description, std::string& Line, std::u16string& Refusal);

// The data byte as it stands in a data line: itself, or an escape pair whose second byte is
// again safe in a text line.
struct TEncoded_Byte {
    uint8_t Bytes[2];
    uint8_t Count;
};
TEncoded_Byte Encode_Data_Byte(uint8_t Data);

// Appends the data lines that carry one zlib stream (each with its checksum and CR LF).
void Append_Block_Lines(std::span<const uint8_t> Compressed, std::string& Out);

// Compresses one file at the best level.
std::vector<uint8_t> Compress_Block(std::span<const uint8_t> Content);

// Reports each file once it is compressed: its number and the numbers of files.
using TBuild_Progress = std::function<void(int File, int File_Count)>;

// The whole package: header, one block per file, "+" lines between them. False with the reason
// in Refusal for what the format cannot carry. Contents[k] fills Description.Files[k].
bool Build_Package(const TPackage_Description& Description,
                   const std::vector<std::span<const uint8_t>>& Contents, std::string& Package,
                   std::u16string& Refusal, const TBuild_Progress& Progress = {});
