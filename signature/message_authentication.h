// Keys and MACs from the system's cryptography (OpenSSL's libcrypto on the host, CNG on Windows):
// what lets the installer tell its own journal from one that somebody else wrote.
#pragma once

#include <array>
#include <cstdint>
#include <span>

using TMac_Key = std::array<uint8_t, 32>;
using TMac = std::array<uint8_t, 32>;

// Fills Bytes from the system's random generator. The system's status code, 0 on success.
uint32_t Random_Bytes(std::span<uint8_t> Bytes);

// HMAC-SHA-256 of Bytes under Key. The system's status code, 0 on success.
uint32_t Hmac_Sha256(const TMac_Key& Key, std::span<const uint8_t> Bytes, TMac& Mac);
