#include "setup/trust/package_file.h"

#include "setup/trust/package_trust.h"
#include "signature/signature_file.h"
#include "winui/unique_handle.h"
#include "winui/wide_text.h"

#include <windows.h>

namespace {

// The opened package file as the reader's byte source.
class TOpened_File_Source final : public TByte_Source {
  public:
    explicit TOpened_File_Source(HANDLE File) : m_File(File) {}
    size_t Read(std::span<uint8_t> Into) override {
        if (m_Failed) return 0;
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
                                   const TReading_Hooks& Hooks, TPackage_Trust& Trust) {
    Trust = {};
    // Others may read it too, but nobody may change it while it is read and checked.
    winui::File_Handle file(CreateFileW(winui::Wide(Path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.Valid()) {
        Operator.Show_Message(std::u16string(Cannot_Open_Text));
        return TPackage_Reading::Failed;
    }
    TOpened_File_Source source(file.Get());
    const auto trusted = [&](const TPackage_File_Facts& Facts) {
        const std::u16string signature_path = Path + u".sig";
        bool found = false;
        std::string signature;
        uint32_t code = 0;
        if (!Read_Signature_Bytes(signature_path, found, signature, code)) {
            Refuse_Unreadable_Signature(signature_path, code, Operator);
            return false;
        }
        return Decide_Package_Trust(Path, found, signature, Facts, Operator, Trust) ==
               TTrust_Decision::Trusted;
    };
    return Read_Package_Once(source, Update_Package, Package_Buffer, Operator, Hooks, trusted);
}
