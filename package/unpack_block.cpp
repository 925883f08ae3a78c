/*
 * Inflates one whole zlib stream into a bounded room, calling inflate until it ends or stalls and
 * mapping zlib's result to an outcome. TInflate_Stream frees zlib's state on each return.
 */
#include "package/unpack_block.h"

#include <zlib.h>

namespace {

std::u16string Latin_Text(const char* Text) {
    std::u16string Result;
    // The cast through uint8_t keeps bytes above 0x7F from widening as negative values; a null
    // text gives an empty result.
    for (; Text != nullptr && *Text != '\0'; ++Text)
        Result.push_back(static_cast<uint8_t>(*Text));
    return Result;
}

TUnpack_Outcome Damaged(std::u16string Text) {
    return {TUnpack_Status::Damaged, 0, std::move(Text)};
}

// One inflate stream, ended on every path.
class TInflate_Stream {
  public:
    TInflate_Stream() { Init_Result = inflateInit(&Stream); }
    ~TInflate_Stream() {
        if (Init_Result == Z_OK) inflateEnd(&Stream);
    }
    TInflate_Stream(const TInflate_Stream&) = delete;
    TInflate_Stream& operator=(const TInflate_Stream&) = delete;

    z_stream Stream{};
    int Init_Result;
};

} // namespace

TUnpack_Outcome Unpack_Block(const uint8_t* Input, int32_t Input_Length, uint8_t* Output, int32_t Room) {
    TInflate_Stream Inflater;
    z_stream& Stream = Inflater.Stream;
    if (Inflater.Init_Result != Z_OK) return Damaged(u"zlib: " + Latin_Text(zError(Inflater.Init_Result)));

    Stream.next_in = const_cast<Bytef*>(Input);
    Stream.avail_in = static_cast<uInt>(Input_Length);
    Stream.next_out = Output;
    const uint8_t* const Room_End = Output + Room;
    const bool Input_In_Room = Input >= Output && Input < Room_End;

    for (;;) {
        // Recomputed each round because consumed input frees room. With Output at 0, Room 100 and
        // the input from 60, the first call may write 60 bytes; once 10 input bytes are consumed,
        // the limit moves to 70.
        const uint8_t* Limit = Input_In_Room ? Stream.next_in : Room_End;
        Stream.avail_out = static_cast<uInt>(Limit - Stream.next_out);
        const int Result = inflate(&Stream, Z_NO_FLUSH);
        if (Result == Z_STREAM_END) break;
        if (Result == Z_OK) continue; // progress was made
        if (Result == Z_BUF_ERROR) {
            // No progress possible: out of input, or out of room.
            if (Stream.avail_in == 0) return Damaged(u"Datenstrom unvollst\u00e4ndig");
            return {TUnpack_Status::No_Room, 0, {}};
        }
        if (Stream.msg != nullptr) return Damaged(Latin_Text(Stream.msg));
        return Damaged(u"zlib: " + Latin_Text(zError(Result)));
    }
    // inflate stops at the stream's end by itself, so input left over means that something follows
    // it.
    if (Stream.avail_in != 0) return Damaged(u"Daten hinter dem Ende des Datenstroms");
    return {TUnpack_Status::Unpacked, static_cast<int32_t>(Stream.next_out - Output), {}};
}
