#include "setup/installation/package_file.h"

#include "package/header_line.h"
#include "setup/installation/package_trust.h"
#include "signature/signature_crypto.h"
#include "signature/signature_file.h"
#include "tools/texts/utf8_text.h"
#include "winui/unique_handle.h"
#include "winui/wide_text.h"

#include <windows.h>

#include <vector>

namespace {

constexpr DWORD Hash_Block_Size = 256 * 1024;
constexpr UINT Windows_1252 = 1252;

// The opened package file as the reader's byte source.
class TOpened_File_Source final : public TByte_Source {
  public:
    explicit TOpened_File_Source(HANDLE File) : m_File(File) {}
    size_t Read(std::span<uint8_t> Into) override {
        DWORD wanted = Into.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(Into.size());
        DWORD read = 0;
        if (!ReadFile(m_File, Into.data(), wanted, &read, nullptr)) {
            m_Failed = true;
            return 0;
        }
        return read;
    }
    bool Failed() const override { return m_Failed; }

  private:
    HANDLE m_File;
    bool m_Failed = false;
};

// The header's first field, decoded as Windows-1252 (as the signer decodes it, whatever this
// computer's code page), in UTF-8.
std::string Title_Of(const std::string& Stored_Header) {
    std::string line = Stored_Header;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string plain = Unscramble_Header(line);
    THeader_Fields fields(plain);
    const std::string_view title = fields.Next_Header_Field();
    if (title.empty()) return {};
    const int length =
        MultiByteToWideChar(Windows_1252, 0, title.data(), static_cast<int>(title.size()), nullptr, 0);
    std::u16string text(static_cast<size_t>(length > 0 ? length : 0), u'\0');
    if (length > 0)
        MultiByteToWideChar(Windows_1252, 0, title.data(), static_cast<int>(title.size()),
                            reinterpret_cast<wchar_t*>(text.data()), length);
    return Utf16_To_Utf8(text);
}

// Hashes the whole file from its start and takes its first line; false when reading failed.
bool Hash_Package(HANDLE File, TPackage_File_Facts& Facts) {
    TSha256 hash;
    std::vector<uint8_t> block(Hash_Block_Size);
    std::string header;
    bool header_done = false;
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(File, block.data(), Hash_Block_Size, &read, nullptr)) return false;
        if (read == 0) break;
        hash.Add(std::span<const uint8_t>(block.data(), read));
        Facts.Size += read;
        for (DWORD i = 0; i < read && !header_done; ++i) {
            if (block[i] == '\n' || header.size() > Max_Header_Line_Length)
                header_done = true;
            else
                header.push_back(static_cast<char>(block[i]));
        }
    }
    // A failure without a status of its own is STATUS_UNSUCCESSFUL.
    if (!hash.Finish(Facts.Sha256)) Facts.Hash_Status = hash.Status() != 0 ? hash.Status() : 0xC0000001;
    Facts.Title = Title_Of(header);
    return true;
}

// The signature file beside the package: Found false when it does not exist; Code the system's
// error when it exists but cannot be read. At most one byte more than a signature file may have,
// so that the format's check sees one that is too long.
bool Read_Signature_Bytes(const std::u16string& Path, bool& Found, std::string& Bytes, uint32_t& Code) {
    Found = false;
    Code = 0;
    winui::File_Handle file(CreateFileW(winui::Wide(Path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
        Found = true;
        Code = error;
        return false;
    }
    Found = true;
    Bytes.assign(Max_Signature_File_Size + 1, '\0');
    size_t have = 0;
    while (have < Bytes.size()) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), Bytes.data() + have, static_cast<DWORD>(Bytes.size() - have), &read,
                      nullptr)) {
            Code = GetLastError();
            return false;
        }
        if (read == 0) break;
        have += read;
    }
    Bytes.resize(have);
    return true;
}

} // namespace

TPackage_Reading Read_Package_File(const std::u16string& Path, TOperator& Operator,
                                   const TReading_Hooks& Hooks) {
    // Others may read it too, but nobody may change it between the check and the reading.
    winui::File_Handle file(CreateFileW(winui::Wide(Path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.Valid()) {
        Operator.Show_Message(std::u16string(Cannot_Open_Text));
        return TPackage_Reading::Failed;
    }
    TPackage_File_Facts facts;
    if (!Hash_Package(file.Get(), facts)) {
        Operator.Show_Message(u"Kann Datei nicht lesen");
        return TPackage_Reading::Failed;
    }
    const std::u16string signature_path = Path + u".sig";
    bool found = false;
    std::string signature;
    uint32_t code = 0;
    if (!Read_Signature_Bytes(signature_path, found, signature, code)) {
        Refuse_Unreadable_Signature(signature_path, code, Operator);
        return TPackage_Reading::Not_Trusted;
    }
    if (Decide_Package_Trust(Path, found, signature, facts, Operator) != TTrust_Decision::Trusted)
        return TPackage_Reading::Not_Trusted;

    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file.Get(), start, nullptr, FILE_BEGIN)) {
        Operator.Show_Message(u"Kann Datei nicht lesen");
        return TPackage_Reading::Failed;
    }
    TOpened_File_Source source(file.Get());
    std::u16string failure;
    if (!Read_Package_Source(source, Update_Package, Package_Buffer, Hooks, failure)) {
        // Nothing may be installed from a package that was not read completely.
        Operator.Show_Message(failure);
        return TPackage_Reading::Failed;
    }
    return TPackage_Reading::Read;
}
