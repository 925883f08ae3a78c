// Writing a package: what the reader reads, from a description and the files' contents.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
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

// zlib's best compression: what packages are built with.
constexpr int Best_Compression_Level = 9;

// The stored (scrambled) header line without its line end, or false with the reason in Refusal.
bool Build_Header_Line(const TPackage_Description& Description, std::string& Line, std::u16string& Refusal);

// The data byte as it stands in a data line: itself, or an escape pair whose second byte is
// again safe in a text line.
struct TEncoded_Byte {
    uint8_t Bytes[2];
    uint8_t Count;
};
TEncoded_Byte Encode_Data_Byte(uint8_t Data);

// Turns one zlib stream, piece by piece, into data lines (each with its checksum and CR LF).
class TBlock_Line_Encoder {
  public:
    void Add(std::span<const uint8_t> Compressed, std::string& Out);
    // Ends the last line of the block.
    void Finish(std::string& Out);

  private:
    std::string Line;
};

// Appends the data lines that carry one whole zlib stream.
void Append_Block_Lines(std::span<const uint8_t> Compressed, std::string& Out);

// Compresses one file into one zlib stream. False with zlib's reason in Error.
bool Compress_Block(std::span<const uint8_t> Content, std::vector<uint8_t>& Stream, std::u16string& Error,
                    int Level = Best_Compression_Level);

// Compresses one file straight into its data lines, appended to Lines; Compressed_Size receives
// the stream's length. The same lines as Compress_Block followed by Append_Block_Lines.
bool Encode_Block(std::span<const uint8_t> Content, int Level, std::string& Lines, uint64_t& Compressed_Size,
                  std::u16string& Error);

// Where the files' contents come from. Load runs on the compressing threads, for different
// blocks at once; a block's content is asked for only when it is compressed, so that only the
// blocks being compressed need to be in memory.
class TBlock_Contents {
  public:
    virtual ~TBlock_Contents() = default;
    virtual size_t Count() const = 0;
    // The size known before building, for the checks of the area.
    virtual uint64_t Size(size_t Block) const = 0;
    // Content receives the block's bytes, kept in Storage when they have to be read first.
    virtual bool Load(size_t Block, std::vector<uint8_t>& Storage, std::span<const uint8_t>& Content,
                      std::u16string& Error) const = 0;
};

// Contents already in memory.
class TMemory_Block_Contents final : public TBlock_Contents {
  public:
    explicit TMemory_Block_Contents(const std::vector<std::span<const uint8_t>>& Contents)
        : Contents(Contents) {}
    size_t Count() const override { return Contents.size(); }
    uint64_t Size(size_t Block) const override { return Contents[Block].size(); }
    bool Load(size_t Block, std::vector<uint8_t>&, std::span<const uint8_t>& Content,
              std::u16string&) const override {
        Content = Contents[Block];
        return true;
    }

  private:
    const std::vector<std::span<const uint8_t>>& Contents;
};

// Takes the package's bytes in order; false with the reason in Error stops the build.
using TPackage_Sink = std::function<bool(std::string_view Bytes, std::u16string& Error)>;

// Reports each file once it is written: its number and the numbers of files.
using TBuild_Progress = std::function<void(int File, int File_Count)>;

struct TBuild_Options {
    int Level = Best_Compression_Level;
    // Threads that compress: 0 for one per core; never more than there are files.
    int Workers = 0;
    TBuild_Progress Progress;
};

// The number of compressing threads that a build with these options uses for File_Count files.
int Build_Workers(const TBuild_Options& Options, size_t File_Count);

// The whole package: header, one block per file, "+" lines between them, handed to Sink in order.
// The blocks are compressed in parallel; the bytes do not depend on the number of workers. At most
// as many blocks as there are workers are held at once (their contents or their data lines).
// False with the reason in Refusal for what the format cannot carry, a failure of zlib, of a
// content's loading or of the sink. Contents block k fills Description.Files[k].
bool Write_Package(const TPackage_Description& Description, const TBlock_Contents& Contents,
                   const TPackage_Sink& Sink, const TBuild_Options& Options, std::u16string& Refusal);

// Write_Package into one string.
bool Build_Package(const TPackage_Description& Description,
                   const std::vector<std::span<const uint8_t>>& Contents, std::string& Package,
                   std::u16string& Refusal, const TBuild_Options& Options = {});
