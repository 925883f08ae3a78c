// Inflating one block's zlib stream (RFC 1950) with a bound on the output.
#pragma once

#include <cstdint>
#include <string>

enum class TUnpack_Status {
    Unpacked, // a complete stream; its content may be empty
    Damaged,  // not a valid complete stream, or bytes follow its end
    No_Room,  // the content does not fit the room
};

struct TUnpack_Outcome {
    TUnpack_Status Status = TUnpack_Status::Damaged;
    int32_t Output_Length = 0;
    std::u16string Error_Text; // what went wrong, for Damaged
};

// Inflates the stream of Input_Length bytes at Input into the Room bytes at Output. The input may
// lie inside the room behind Output (the reader's case: the compressed bytes sit at the end of
// the area): the output then never passes the input not yet consumed.
TUnpack_Outcome Unpack_Block(const uint8_t* Input, int32_t Input_Length, uint8_t* Output, int32_t Room);
