// Inflating in place, the stream at the end of the room and the content growing towards it, must
// give exactly what zlib gives into a buffer of its own, for any content, level and spare room.
#include "package/package_writer.h"
#include "package/unpack_block.h"

#include <zlib.h>

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 2) return 0;
    const int Level = Data[0] % 10;
    const size_t Spare = Data[1] % 64;
    const uint8_t* Content = Data + 2;
    const size_t Content_Size = Size - 2;

    uLongf Stream_Size = compressBound(static_cast<uLong>(Content_Size));
    std::vector<uint8_t> Stream(Stream_Size);
    if (compress2(Stream.data(), &Stream_Size, Content, static_cast<uLong>(Content_Size), Level) != Z_OK)
        return 0;
    Stream.resize(Stream_Size);

    std::vector<uint8_t> Room(Content_Size + Stream.size() + Spare);
    uint8_t* Input = Room.data() + Room.size() - Stream.size();
    std::memcpy(Input, Stream.data(), Stream.size());
    const TUnpack_Outcome Outcome = Unpack_Block(Input, static_cast<int32_t>(Stream.size()), Room.data(),
                                                 static_cast<int32_t>(Room.size()));
    if (Outcome.Status != TUnpack_Status::Unpacked) __builtin_trap();
    if (static_cast<size_t>(Outcome.Output_Length) != Content_Size) __builtin_trap();
    if (Content_Size > 0 && std::memcmp(Room.data(), Content, Content_Size) != 0) __builtin_trap();
    return 0;
}
