// The passphrase of a private key (host only): typed at the terminal without echo, or read from a
// file for build machines. Its bytes are wiped when it ends.
#pragma once

#include <filesystem>
#include <string>

class TPassphrase {
  public:
    TPassphrase() = default;
    ~TPassphrase();
    TPassphrase(const TPassphrase&) = delete;
    TPassphrase& operator=(const TPassphrase&) = delete;

    // The file's first line, without its line end; an empty one is refused.
    bool Read_File(const std::filesystem::path& Path, std::string& Error);
    // Asks at the terminal (not through redirected input) without echo; Twice: a new passphrase,
    // typed again to catch a typing error. An empty one is refused.
    bool Ask(const char* Prompt, bool Twice, std::string& Error);

    const std::string& Text() const { return Value; }

  private:
    std::string Value;
};
