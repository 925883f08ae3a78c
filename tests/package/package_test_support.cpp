/*
 * Turns plain text and data into the bytes of a package and runs them through the reader, so a
 * test can spell out a package line by line. A block goes through Compressed, then Encoded, then
 * Data_Line, which adds the checksum. Read_Bytes unpacks into the one area of Test_Buffer, which
 * all reads share, so look at the content before reading the next package.
 */
#include "package_test_support.h"

#include "tools/texts/number_text.h"

#include <gtest/gtest.h>

#include <random>

TPackage_Buffer& Test_Buffer() {
    static TPackage_Buffer Buffer;
    return Buffer;
}

TRead_Outcome Read_Bytes(std::string_view Bytes) {
    TRead_Outcome Outcome;
    TMemory_Byte_Source Source(Bytes_Of(Bytes));
    Outcome.Ok = Read_Package_Source(Source, Outcome.Package, Test_Buffer(), {}, Outcome.Failure);
    return Outcome;
}

std::string Header_Line(std::string_view Plain) {
    return Scramble_Header(Plain) + "\r\n";
}

std::string Data_Line(std::string_view Encoded) {
    std::string Line(Encoded);
    for (char16_t Ch : Hex_Word(Line_Checksum(Encoded)))
        Line.push_back(static_cast<char>(Ch));
    return Line + "\r\n";
}

std::string Encoded(std::span<const uint8_t> Data) {
    std::string Text;
    for (uint8_t B : Data) {
        const TEncoded_Byte E = Encode_Data_Byte(B);
        Text.append(reinterpret_cast<const char*>(E.Bytes), E.Count);
    }
    return Text;
}

std::span<const uint8_t> Bytes_Of(std::string_view Text) {
    return {reinterpret_cast<const uint8_t*>(Text.data()), Text.size()};
}

std::vector<uint8_t> Random_Bytes(size_t Count, uint32_t Seed) {
    std::mt19937 Generator(Seed);
    std::vector<uint8_t> Bytes(Count);
    // The standard fixes the output of mt19937, so a seed gives the same bytes on every platform.
    for (uint8_t& B : Bytes)
        B = static_cast<uint8_t>(Generator());
    return Bytes;
}

std::vector<uint8_t> Compressed(std::span<const uint8_t> Content) {
    std::vector<uint8_t> Stream;
    std::u16string Error;
    // ADD_FAILURE marks the test as failed but does not leave the function, so the caller still
    // gets a vector.
    if (!Compress_Block(Content, Stream, Error)) ADD_FAILURE() << "zlib failed";
    return Stream;
}
