// Line 1 of a package: the description, scrambled byte by byte, fields separated by ",".
#pragma once

#include "package/update_package.h"

#include <cstdint>
#include <string>
#include <string_view>

// Added to every byte of the header (modulo 256). The writer accepts only header bytes of 0x20
// and above, which this offset maps to 0x1D..0xFC: never NUL, LF, CR or Ctrl-Z, so a header can
// neither end nor cut its line.
constexpr uint8_t Header_Scramble_Offset = 0xFD;

// Longer first lines are refused before they are held in memory.
constexpr size_t Max_Header_Line_Length = 1'000'000;

std::string Scramble_Header(std::string_view Plain);
std::string Unscramble_Header(std::string_view Stored);

// Hands out the fields of an unscrambled header in turn; empty ones once the line is used up.
class THeader_Fields {
  public:
    explicit THeader_Fields(std::string_view Plain_Line) : Line(Plain_Line) {}
    std::string_view Next_Header_Field();

  private:
    std::string_view Line;
    size_t Position = 0;
};

// Unscrambles the stored header line and fills the header fields of Package.
void Read_Header(std::string_view Stored_Line, TUpdate_Package& Package);

// The title field's own bytes from the stored header line, before any decoding: a signature names
// the title as these bytes decoded as Windows-1252, whatever the system's code page.
std::string Header_Title_Bytes(std::string_view Stored_Line);

// The stored header line of a whole package file, as the reader takes it: up to the first LF,
// without a CR before it.
std::string_view Stored_Header_Line(std::string_view Package_File);
