// The maker's private key (host only, OpenSSL's libcrypto): made, kept as encrypted PKCS#8 PEM
// (AES-256-CBC, PBKDF2 with HMAC-SHA-256), read back with its passphrase, and used to sign.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// PBKDF2 rounds of a key file this tool writes: enough to make guessing a stolen file's
// passphrase slow.
constexpr int Key_File_Iterations = 600'000;

class TSigning_Key {
  public:
    ~TSigning_Key();
    TSigning_Key(TSigning_Key&&) noexcept;
    TSigning_Key& operator=(TSigning_Key&&) noexcept;

    // A new P-256 key from the system's random source; empty Error when it worked.
    static std::unique_ptr<TSigning_Key> Generate(std::string& Error);

    // Whether Pem holds an encrypted private key at all (checked before asking for a passphrase).
    static bool Is_Encrypted_Key(std::string_view Pem);

    enum class TReading { Ok, Malformed, Wrong_Passphrase };
    // Reads an encrypted PKCS#8 PEM; Error tells what was wrong with the file.
    static TReading Read(std::string_view Pem, std::string_view Passphrase,
                         std::unique_ptr<TSigning_Key>& Key, std::string& Error);

    // The key as encrypted PKCS#8 PEM under Passphrase.
    bool Encrypted_Pem(std::string_view Passphrase, std::string& Pem, std::string& Error) const;

    // X||Y of the public point.
    std::array<uint8_t, 64> Public_Point() const;

    // ECDSA with SHA-256 over Bytes, as r||s.
    bool Sign(std::string_view Bytes, std::array<uint8_t, 64>& Signature, std::string& Error) const;

  private:
    struct TState;
    explicit TSigning_Key(std::unique_ptr<TState> State);
    std::unique_ptr<TState> State;
};
