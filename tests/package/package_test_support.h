// Making packages by hand and reading them, for the package tests.
#pragma once

#include "package/body_line.h"
#include "package/header_line.h"
#include "package/package_writer.h"
#include "package/update_package.h"

#include <string>
#include <string_view>
#include <vector>

// One area for all tests: it is large and reserved once, like the installer's.
TPackage_Buffer& Test_Buffer();

struct TRead_Outcome {
    bool Ok = false;
    std::u16string Failure;
    TUpdate_Package Package;
};

TRead_Outcome Read_Bytes(std::string_view Bytes);

// The stored header line (scrambled) with CR LF, from its plain text.
std::string Header_Line(std::string_view Plain);

// A data line: the encoded bytes as given, their checksum in upper case, CR LF.
std::string Data_Line(std::string_view Encoded);

// The encoded form of data bytes, as one string (to be split into lines by the test).
std::string Encoded(std::span<const uint8_t> Data);

std::span<const uint8_t> Bytes_Of(std::string_view Text);

std::vector<uint8_t> Random_Bytes(size_t Count, uint32_t Seed);

// One file compressed as the writer compresses it.
std::vector<uint8_t> Compressed(std::span<const uint8_t> Content);
