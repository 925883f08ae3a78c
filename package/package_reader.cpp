// Reading a package: the header line, then the body line by line straight from the source, so
// that nothing but the fixed area grows with the package.
#include "package/body_line.h"
#include "package/header_line.h"
#include "package/unpack_block.h"
#include "package/update_package.h"
#include "tools/texts/number_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A package of megabytes in few reads: each is a round through Wine or the kernel.
constexpr size_t Chunk_Size = 256 * 1024;
const std::u16string Cannot_Convert = u"\r\nDatei kann nicht konvertiert werden !";

// True when one of the eight bytes of Word is an escape byte ("A" or "B"): the bitwise test for a
// zero byte after XOR with each escape repeated.
inline bool Has_Escape_Byte(uint64_t Word) {
    constexpr uint64_t Ones = 0x0101010101010101, Highs = 0x8080808080808080;
    const uint64_t With_A = Word ^ (Ones * Escape_A), With_B = Word ^ (Ones * Escape_B);
    return (((With_A - Ones) & ~With_A) | ((With_B - Ones) & ~With_B)) & Highs;
}

class TPackage_Reader {
  public:
    TPackage_Reader(TByte_Source& Source, TUpdate_Package& Package, TPackage_Buffer& Buffer,
                    const TReading_Hooks& Hooks, std::u16string& Failure_Text)
        : Source(Source), Package(Package), Area(Buffer.Data()), Hooks(Hooks), Failure_Text(Failure_Text),
          Chunk(Chunk_Size) {}

    bool Read() {
        std::string Header;
        if (!Read_Header_Line(Header)) return false;
        Read_Header(Header, Package);
        if (Hooks.Header_Read) Hooks.Header_Read(Package);

        Header_File_Count = std::max(Package.File_Count, 0);
        Package.File_Count = 0; // from here on: Block_Count
        return Read_Body();
    }

  private:
    TByte_Source& Source;
    TUpdate_Package& Package;
    uint8_t* const Area;
    const TReading_Hooks& Hooks;
    std::u16string& Failure_Text;

    std::vector<uint8_t> Chunk;
    size_t Chunk_Length = 0;
    size_t Chunk_Position = 0;
    uint64_t Bytes_Read = 0;

    TBody_Decoder Decoder;
    int32_t Block_Start = 1;
    int64_t Line_Number = 0;
    int32_t Header_File_Count = 0;
    bool Result = false;

    // The line being read. Its last 5 bytes wait in Pending until the line ends: 4 checksum
    // digits and possibly the CR of a CR LF. Every byte before them is data and decoded at once.
    uint8_t Pending[5] = {};
    size_t Pending_Count = 0;
    uint64_t Line_Data_Count = 0;
    uint16_t Line_Sum = 0;

    bool Fail(std::u16string Text) {
        Failure_Text = std::move(Text);
        return false;
    }

    // False at the end of the source or after a failure (then Failure_Text is set).
    bool Fill_Chunk() {
        if (Chunk_Position < Chunk_Length) return true;
        Chunk_Length = Source.Read(Chunk);
        Chunk_Position = 0;
        Bytes_Read += Chunk_Length;
        if (Chunk_Length == 0) {
            if (Source.Failed()) Fail(u"Kann Datei nicht lesen");
            return false;
        }
        if (Hooks.Progress) Hooks.Progress(Bytes_Read);
        return true;
    }

    bool Read_Header_Line(std::string& Header) {
        while (Fill_Chunk()) {
            const uint8_t* Start = Chunk.data() + Chunk_Position;
            const size_t Available = Chunk_Length - Chunk_Position;
            const auto* End = static_cast<const uint8_t*>(std::memchr(Start, '\n', Available));
            const size_t Taken = End != nullptr ? static_cast<size_t>(End - Start) : Available;
            if (Header.size() + Taken > Max_Header_Line_Length + 1)
                return Fail(u"Die Kopfzeile ist zu lang" + Cannot_Convert);
            Header.append(reinterpret_cast<const char*>(Start), Taken);
            Chunk_Position += Taken;
            if (End != nullptr) {
                ++Chunk_Position;
                break;
            }
        }
        if (!Failure_Text.empty()) return false;
        if (!Header.empty() && Header.back() == '\r') Header.pop_back();
        if (Header.size() > Max_Header_Line_Length)
            return Fail(u"Die Kopfzeile ist zu lang" + Cannot_Convert);
        return true;
    }

    bool Read_Body() {
        while (Fill_Chunk()) {
            const uint8_t* Start = Chunk.data() + Chunk_Position;
            const size_t Available = Chunk_Length - Chunk_Position;
            const auto* End = static_cast<const uint8_t*>(std::memchr(Start, '\n', Available));
            const size_t Taken = End != nullptr ? static_cast<size_t>(End - Start) : Available;
            if (!Take_Line_Bytes(Start, Taken)) return false;
            Chunk_Position += Taken;
            if (End != nullptr) {
                ++Chunk_Position;
                if (!End_Line()) return false;
            }
        }
        if (!Failure_Text.empty()) return false;
        // A last line without a line end.
        if (Line_Data_Count + Pending_Count > 0 && !End_Line()) return false;
        if (!Close_Block()) return false;
        return Result;
    }

    // Bytes of the current line, without its line end.
    bool Take_Line_Bytes(const uint8_t* Bytes, size_t Count) {
        const size_t Waiting = Pending_Count + Count;
        if (Waiting <= sizeof Pending) {
            std::memcpy(Pending + Pending_Count, Bytes, Count);
            Pending_Count = Waiting;
            return true;
        }
        const size_t Data_Count = Waiting - sizeof Pending;
        const size_t From_Pending = std::min(Data_Count, Pending_Count);
        if (!Take_Data(Pending, From_Pending)) return false;
        const size_t From_Bytes = Data_Count - From_Pending;
        if (!Take_Data(Bytes, From_Bytes)) return false;

        uint8_t Rest[sizeof Pending];
        size_t Rest_Count = 0;
        for (size_t k = From_Pending; k < Pending_Count; ++k)
            Rest[Rest_Count++] = Pending[k];
        for (size_t k = From_Bytes; k < Count; ++k)
            Rest[Rest_Count++] = Bytes[k];
        std::memcpy(Pending, Rest, Rest_Count);
        Pending_Count = Rest_Count;
        Line_Data_Count += Data_Count;
        return true;
    }

    // Encoded data bytes of a data line: summed and decoded into the area.
    bool Take_Data(const uint8_t* Bytes, size_t Count) {
        uint32_t Sum = Line_Sum;
        for (size_t k = 0; k < Count; ++k)
            Sum += Bytes[k];
        Line_Sum = static_cast<uint16_t>(Sum);
        if (static_cast<uint64_t>(Decoder.Write_Position) + Count <= Package_Buffer_Size) {
            Decode_Run(Bytes, Count);
            return true;
        }
        for (size_t k = 0; k < Count; ++k) {
            if (Decoder.Write_Position == Package_Buffer_Size && Writes_Data_Byte(Decoder, Bytes[k]))
                return Fail(Area_Exceeded_Text());
            Decode_Body_Byte(Decoder, Bytes[k], Area);
        }
        return true;
    }

    // Decode_Body_Byte over many bytes with room for all of them: the runs between escapes are
    // copied whole. The state lives in locals, since stores through the area could alias it.
    void Decode_Run(const uint8_t* Bytes, size_t Count) {
        uint8_t Escape = Decoder.Escape;
        uint8_t* Out = Area + Decoder.Write_Position;
        size_t k = 0;
        while (k < Count) {
            if (Escape != 0) {
                *Out++ =
                    static_cast<uint8_t>(Bytes[k++] - (Escape == Escape_A ? Escape_A_Shift : Escape_B_Shift));
                Escape = 0;
                continue;
            }
            // Eight bytes at a time while they hold no escape, which is the rule in compressed data.
            for (uint64_t Word; k + sizeof Word <= Count; k += sizeof Word, Out += sizeof Word) {
                std::memcpy(&Word, Bytes + k, sizeof Word);
                if (Has_Escape_Byte(Word)) break;
                std::memcpy(Out, &Word, sizeof Word);
            }
            // Then byte by byte up to the next escape or the end.
            while (k < Count) {
                const uint8_t B = Bytes[k++];
                if (B == Escape_A || B == Escape_B) {
                    Escape = B;
                    break;
                }
                *Out++ = B;
            }
        }
        Decoder.Escape = Escape;
        Decoder.Write_Position = static_cast<int32_t>(Out - Area);
    }

    bool End_Line() {
        ++Line_Number;
        size_t Kept = Pending_Count;
        if (Kept > 0 && Pending[Kept - 1] == '\r') --Kept;
        const uint64_t Line_Length = Line_Data_Count + Kept;
        bool Ok = true;
        if (Line_Length > Checksum_Digits) {
            Result = false;
            const size_t Data_In_Pending = Kept - Checksum_Digits;
            Ok = Take_Data(Pending, Data_In_Pending);
            if (Ok) {
                const std::string_view Digits(reinterpret_cast<const char*>(Pending + Data_In_Pending),
                                              Checksum_Digits);
                const uint16_t Expected = Read_Line_Checksum(Digits);
                if (Expected != Line_Sum) Ok = Fail(Checksum_Error_Text(Line_Number, Expected, Line_Sum));
            }
        } else if (Line_Length == 1 && Pending[0] == '+') {
            Ok = Close_Block();
        }
        Pending_Count = 0;
        Line_Data_Count = 0;
        Line_Sum = 0;
        return Ok;
    }

    std::u16string Area_Exceeded_Text() const {
        return u"Der Inhalt des Pakets ist gr\u00f6\u00dfer als der Speicher von 25.000.000 Bytes" +
               Cannot_Convert;
    }

    // Inflates the block collected since the block start over its own compressed bytes.
    bool Close_Block() {
        const int32_t Block = ++Package.File_Count;
        if (Block > Max_Package_Files)
            return Fail(u"Das Paket enth\u00e4lt mehr als 10 Dateien" + Cannot_Convert);
        if (Block > Header_File_Count)
            return Fail(u"Das Paket enth\u00e4lt mehr Dateien als Zieldateien (" +
                        Decimal_Text(Header_File_Count) + u")" + Cannot_Convert);

        // The compressed bytes move to the end of the area; the content is inflated from the
        // block start towards them and never passes the bytes not yet consumed.
        const int32_t Compressed_Length = Decoder.Write_Position - Block_Start + 1;
        uint8_t* Output = Area + (Block_Start - 1);
        uint8_t* Input = Area + (Package_Buffer_Size - Compressed_Length);
        std::memmove(Input, Output, static_cast<size_t>(Compressed_Length));
        const TUnpack_Outcome Outcome =
            Unpack_Block(Input, Compressed_Length, Output, Package_Buffer_Size - Block_Start + 1);
        if (Outcome.Status == TUnpack_Status::No_Room) return Fail(Area_Exceeded_Text());
        if (Outcome.Status == TUnpack_Status::Damaged)
            return Fail(u"Block " + Decimal_Text(Block) + u" kann nicht entpackt werden: " +
                        Outcome.Error_Text + Cannot_Convert);

        // Also an empty file is recorded, so that blocks and target names stay in step.
        Package.Block_Length[Block] = Outcome.Output_Length;
        Block_Start += Outcome.Output_Length;
        Decoder.Write_Position = Block_Start - 1;
        Result = true;
        if (Hooks.Block_Closed) Hooks.Block_Closed(Block, Compressed_Length, Outcome.Output_Length);
        return true;
    }
};

} // namespace

bool Read_Package_Source(TByte_Source& Source, TUpdate_Package& Package, TPackage_Buffer& Buffer,
                         const TReading_Hooks& Hooks, std::u16string& Failure_Text) {
    Failure_Text.clear();
    TPackage_Reader Reader(Source, Package, Buffer, Hooks, Failure_Text);
    return Reader.Read();
}
