// Compressing one file into one zlib stream, every zlib call's result checked.
#include "package/package_writer.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace {

constexpr size_t Output_Piece = 64 * 1024;

std::u16string Zlib_Error(const char* Call, int Result, const z_stream& Stream) {
    const char* Text = Stream.msg != nullptr ? Stream.msg : zError(Result);
    std::u16string Message = u"zlib: ";
    for (const char* P = Call; *P != '\0'; ++P)
        Message.push_back(static_cast<uint8_t>(*P));
    Message += u" failed: ";
    for (const char* P = Text; P != nullptr && *P != '\0'; ++P)
        Message.push_back(static_cast<uint8_t>(*P));
    return Message;
}

// One deflate stream, ended on every path; End reports what deflateEnd said.
class TDeflate_Stream {
  public:
    explicit TDeflate_Stream(int Level) { Init_Result = deflateInit(&Stream, Level); }
    ~TDeflate_Stream() {
        if (Init_Result == Z_OK && !Ended) deflateEnd(&Stream);
    }
    TDeflate_Stream(const TDeflate_Stream&) = delete;
    TDeflate_Stream& operator=(const TDeflate_Stream&) = delete;

    int End() {
        Ended = true;
        return deflateEnd(&Stream);
    }

    z_stream Stream{};
    int Init_Result;

  private:
    bool Ended = false;
};

// Deflates Content completely, handing each piece of the stream to Take.
template <typename TTake>
bool Deflate(std::span<const uint8_t> Content, int Level, std::u16string& Error, TTake&& Take) {
    TDeflate_Stream Deflater(Level);
    z_stream& Stream = Deflater.Stream;
    if (Deflater.Init_Result != Z_OK) {
        Error = Zlib_Error("deflateInit", Deflater.Init_Result, Stream);
        return false;
    }
    std::unique_ptr<uint8_t[]> Piece(new uint8_t[Output_Piece]);
    Stream.next_in = const_cast<Bytef*>(Content.data());
    size_t Left = Content.size();
    for (;;) {
        // avail_in is an unsigned int: very large contents are handed over in parts.
        if (Stream.avail_in == 0) {
            Stream.avail_in = static_cast<uInt>(std::min<size_t>(Left, UINT_MAX));
            Left -= Stream.avail_in;
        }
        Stream.next_out = Piece.get();
        Stream.avail_out = static_cast<uInt>(Output_Piece);
        const int Result = deflate(&Stream, Left == 0 ? Z_FINISH : Z_NO_FLUSH);
        if (Result != Z_OK && Result != Z_STREAM_END) {
            Error = Zlib_Error("deflate", Result, Stream);
            return false;
        }
        Take(std::span<const uint8_t>(Piece.get(), Output_Piece - Stream.avail_out));
        if (Result == Z_STREAM_END) break;
    }
    const int End_Result = Deflater.End();
    if (End_Result != Z_OK) {
        Error = Zlib_Error("deflateEnd", End_Result, Stream);
        return false;
    }
    return true;
}

// Room for the data lines of a stream of Compressed bytes in the usual case: escapes for about 6
// byte values in 256, a checksum and line end per line of up to 76 data bytes; the lines grow
// further when a stream needs more.
size_t Lines_Estimate(uint64_t Compressed) {
    return static_cast<size_t>(Compressed + Compressed / 8 + 128);
}

} // namespace

bool Compress_Block(std::span<const uint8_t> Content, std::vector<uint8_t>& Stream, std::u16string& Error,
                    int Level) {
    Stream.clear();
    return Deflate(Content, Level, Error, [&Stream](std::span<const uint8_t> Piece) {
        Stream.insert(Stream.end(), Piece.begin(), Piece.end());
    });
}

bool Encode_Block(std::span<const uint8_t> Content, int Level, std::string& Lines, uint64_t& Compressed_Size,
                  std::u16string& Error) {
    // Reserved, not touched: the lines rarely need to be copied while they grow, and only the pages
    // written count towards the memory in use.
    Lines.reserve(Lines.size() + Lines_Estimate(compressBound(static_cast<uLong>(Content.size()))));
    TBlock_Line_Encoder Encoder;
    Compressed_Size = 0;
    if (!Deflate(Content, Level, Error, [&](std::span<const uint8_t> Piece) {
            Compressed_Size += Piece.size();
            Encoder.Add(Piece, Lines);
        }))
        return false;
    Encoder.Finish(Lines);
    return true;
}
