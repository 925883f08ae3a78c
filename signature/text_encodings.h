// The signature files' strict encodings: hex digits, base64 and decimal numbers, each with exactly
// one way to write a value, so that a file either reads as its maker wrote it or not at all.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class THex_Case { Upper, Lower };

std::string Hex_Text(std::span<const uint8_t> Bytes, THex_Case Case);

// True when Text is exactly 2 * Bytes.size() hex digits of the one case.
bool Read_Hex(std::string_view Text, THex_Case Case, std::span<uint8_t> Bytes);

// Standard alphabet, with padding.
std::string Base64_Text(std::span<const uint8_t> Bytes);

// The standard alphabet with its padding and nothing else (no line breaks, no blanks); the bits
// that padding leaves over must be zero, so every byte string has one text only.
bool Read_Base64(std::string_view Text, std::vector<uint8_t>& Bytes);

// Decimal digits only: no sign, no leading zero (but "0"), at most Max.
bool Read_Decimal(std::string_view Text, uint64_t Max, uint64_t& Value);
