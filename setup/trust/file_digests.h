// SHA-256 digests for the record, so that an audit can tell exactly which files a computer had
// before and after each installation.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// 64 lower-case hex digits.
std::u16string Digest_Text(std::span<const uint8_t> Digest);

class TSha256;
// "SHA-256 <digest>" of what Hash was given, or why it could not be computed.
std::u16string Finished_Digest_Text(TSha256& Hash);

// "SHA-256 <digest>" of Bytes.
std::u16string Bytes_Digest_Text(std::span<const uint8_t> Bytes);
