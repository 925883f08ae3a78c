#include "setup/trust/package_reading.h"

#include "package/header_line.h"
#include "signature/signature_crypto.h"
#include "tools/texts/language_text.h"
#include "tools/texts/number_text.h"
#include "tools/texts/utf8_text.h"
#include "tools/texts/windows_1252.h"

#include <tuple>
#include <vector>

namespace {

constexpr size_t Drain_Block_Size = 256 * 1024;
// A failure of the system's hash without a status of its own: STATUS_UNSUCCESSFUL.
constexpr uint32_t Unsuccessful = 0xC0000001;

// The tee between the file and the reader: whatever the reader is given is hashed first, and the
// first line is kept for the title the signature names.
class THashing_Source final : public TByte_Source {
  public:
    THashing_Source(TByte_Source& File, uint64_t Max_Size) : File(File), Max_Size(Max_Size) {}

    size_t Read(std::span<uint8_t> Into) override {
        // Never past the bound: one byte beyond it tells a file that is too long.
        if (Size > Max_Size) return 0;
        if (Into.size() > Max_Size + 1 - Size) Into = Into.first(Max_Size + 1 - Size);
        const size_t count = File.Read(Into);
        Take(std::span<const uint8_t>(Into.data(), count));
        return count;
    }
    bool Failed() const override { return File.Failed() || Too_Long(); }
    bool Too_Long() const { return Size > Max_Size; }

    // The rest of the file, past where the reader stopped; false when the file failed or is
    // longer than a package can be.
    bool Read_To_End() {
        std::vector<uint8_t> block(Drain_Block_Size);
        while (Read(block) > 0) {
        }
        return !Failed();
    }

    TPackage_File_Facts Facts() {
        TPackage_File_Facts facts;
        facts.Size = Size;
        if (!Hash.Finish(facts.Sha256)) facts.Hash_Status = Hash.Status() != 0 ? Hash.Status() : Unsuccessful;
        std::string_view line = Header;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        facts.Title = Utf16_To_Utf8(Windows_1252_To_Utf16(Header_Title_Bytes(line)));
        return facts;
    }

  private:
    void Take(std::span<const uint8_t> Bytes) {
        Hash.Add(Bytes);
        Size += Bytes.size();
        for (size_t k = 0; k < Bytes.size() && !Header_Done; ++k) {
            if (Bytes[k] == '\n' || Header.size() > Max_Header_Line_Length)
                Header_Done = true;
            else
                Header.push_back(static_cast<char>(Bytes[k]));
        }
    }

    TByte_Source& File;
    const uint64_t Max_Size;
    TSha256 Hash;
    uint64_t Size = 0;
    std::string Header;
    bool Header_Done = false;
};

std::u16string Too_Long_Text(uint64_t Max_Size) {
    return Language_Text(u"The file is longer than any package can be (more than ~Die Datei ist l\u00e4nger, als ein "
                         u"Paket sein kann (mehr als ") +
           Decimal_Text(static_cast<int64_t>(Max_Size)) +
           Language_Text(u" bytes); it was not read further. Nothing was installed.~ Bytes); sie wurde nicht "
                         u"weiter gelesen. Es wurde nichts installiert.");
}

} // namespace

TPackage_Reading Read_Package_Once(TByte_Source& File, TUpdate_Package& Package, TPackage_Buffer& Buffer,
                                   TOperator& Operator, const TReading_Hooks& Hooks,
                                   const TPackage_Verdict& Verdict, uint64_t Max_Size) {
    THashing_Source source(File, Max_Size);
    // The reader's findings wait here; nothing of them reaches the operator before the verdict.
    TUpdate_Package read = Package;
    bool header_read = false;
    std::vector<std::tuple<int, int32_t, int32_t>> blocks;
    TReading_Hooks held;
    held.Header_Read = [&](const TUpdate_Package&) { header_read = true; };
    held.Block_Closed = [&](int Block, int32_t Compressed, int32_t Inflated) {
        blocks.emplace_back(Block, Compressed, Inflated);
    };
    held.Progress = Hooks.Progress; // how far the file is read, nothing of its contents
    std::u16string failure;
    const bool complete = Read_Package_Source(source, read, Buffer, held, failure);
    if (!source.Read_To_End()) {
        Operator.Show_Message(source.Too_Long() ? Too_Long_Text(Max_Size) : u"Kann Datei nicht lesen");
        return TPackage_Reading::Failed;
    }
    if (!Verdict(source.Facts())) return TPackage_Reading::Not_Trusted;

    Package = std::move(read);
    if (header_read && Hooks.Header_Read) Hooks.Header_Read(Package);
    if (Hooks.Block_Closed)
        for (const auto& [block, compressed, inflated] : blocks)
            Hooks.Block_Closed(block, compressed, inflated);
    if (!complete) {
        // Nothing may be installed from a package that was not read completely.
        Operator.Show_Message(failure);
        return TPackage_Reading::Failed;
    }
    return TPackage_Reading::Read;
}
