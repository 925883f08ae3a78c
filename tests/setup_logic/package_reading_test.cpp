// The package read once: the file's every byte reaches the reader's source exactly once, also
// when the reader stops at a bad line or the signature is refused, and nothing the reader found
// is shown or kept before the verdict.
#include "package/package_writer.h"
#include "package/update_package.h"
#include "setup/trust/package_reading.h"
#include "signature/package_signature_check.h"
#include "signature/signature_crypto.h"
#include "tests/installation/recording_operator.h"
#include "tools/texts/language_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Counts what the source delivers, as the file would deliver it; can fail after Fail_After bytes.
class TCounting_Source final : public TByte_Source {
  public:
    explicit TCounting_Source(const std::string& Bytes)
        : Inner(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size())) {}
    size_t Read(std::span<uint8_t> Into) override {
        if (Delivered >= Fail_After) {
            Broken = true;
            return 0;
        }
        if (Into.size() > Fail_After - Delivered) Into = Into.first(Fail_After - Delivered);
        const size_t count = Inner.Read(Into);
        Delivered += count;
        return count;
    }
    bool Failed() const override { return Broken; }

    uint64_t Delivered = 0;
    uint64_t Fail_After = UINT64_MAX;

  private:
    TMemory_Byte_Source Inner;
    bool Broken = false;
};

// Content that zlib cannot shrink much, so that the package spans many of the reader's chunks.
std::vector<uint8_t> Noise(size_t Size, uint32_t Seed) {
    std::vector<uint8_t> bytes(Size);
    for (uint8_t& b : bytes) {
        Seed = Seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(Seed >> 24);
    }
    return bytes;
}

std::string Two_File_Package() {
    TPackage_Description description;
    description.Title = u"ONCE";
    description.Files = {{u"C:\\RQ\\A.Exe", u"a"}, {u"C:\\RQ\\B.Dat", u"b"}};
    std::string bytes;
    std::u16string refusal;
    EXPECT_TRUE(Build_Header_Line(description, bytes, refusal));
    bytes += "\r\n";
    for (uint32_t seed : {1u, 2u}) {
        std::vector<uint8_t> stream;
        EXPECT_TRUE(Compress_Block(Noise(200'000, seed), stream, refusal));
        if (seed == 2u) bytes += "+\r\n";
        Append_Block_Lines(stream, bytes);
    }
    return bytes;
}

// The first data line's last checksum digit changed: the reader stops on line 2.
std::string With_Bad_First_Checksum(std::string Bytes) {
    const size_t line_2_end = Bytes.find("\r\n", Bytes.find("\r\n") + 2);
    char& digit = Bytes[line_2_end - 1];
    digit = digit == '0' ? '1' : '0';
    return Bytes;
}

std::array<uint8_t, 32> Sha256(const std::string& Bytes) {
    std::array<uint8_t, 32> digest{};
    EXPECT_TRUE(Sha256_Of(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()), digest));
    return digest;
}

struct Package_Reading_Once : ::testing::Test {
    void SetUp() override { Buffer.Allocate(); }

    // Reads File with a verdict that checks the facts against what the maker signed, and notes
    // the order in which the verdict, the header and the messages come.
    TPackage_Reading Read(TCounting_Source& File, const TPackage_Signature& Signed) {
        TReading_Hooks hooks;
        hooks.Header_Read = [&](const TUpdate_Package& Read) { Events.push_back("header " + Title(Read)); };
        hooks.Block_Closed = [&](int Block, int32_t, int32_t) {
            Events.push_back("block " + std::to_string(Block));
        };
        return Read_Package_Once(
            File, Package, Buffer, Operator, hooks, [&](const TPackage_File_Facts& Facts) {
                Events.push_back("verdict");
                Seen = Facts;
                TPackage_Facts facts{Facts.Sha256, Facts.Size, Facts.Title};
                if (Signature_Fits_Package(Signed, facts) == TSignature_Verdict::Verified) return true;
                Operator.Show_Message(u"refused");
                return false;
            });
    }

    static std::string Title(const TUpdate_Package& Read) {
        return std::string(Read.Title.begin(), Read.Title.end());
    }

    TPackage_Buffer Buffer{TPackage_Buffer::Deferred{}};
    TUpdate_Package Package;
    TRecording_Operator Operator;
    std::vector<std::string> Events;
    TPackage_File_Facts Seen;
};

TEST_F(Package_Reading_Once, EveryByteOnceAndNothingBeforeTheVerdict) {
    const std::string good = Two_File_Package();
    const std::string damaged = With_Bad_First_Checksum(good);
    const TPackage_Signature of_good{"", Sha256(good), good.size(), "ONCE", 1, "", {}, ""};
    TPackage_Signature other_title = of_good;
    other_title.Package_Title = "OTHER";
    const std::vector<std::string> accepted = {"verdict", "header ONCE", "block 1", "block 2"};
    const struct {
        const char* What;
        const std::string& Bytes;
        const TPackage_Signature& Signed;
        TPackage_Reading Expected;
        std::vector<std::string> Events;
        bool Reader_Message;
    } cases[] = {
        {"good", good, of_good, TPackage_Reading::Read, accepted, false},
        {"good, refused", good, other_title, TPackage_Reading::Not_Trusted, {"verdict"}, false},
        {"bad line, signed as it is",
         damaged,
         {"", Sha256(damaged), damaged.size(), "ONCE", 1, "", {}, ""},
         TPackage_Reading::Failed,
         {"verdict", "header ONCE"},
         true},
        {"bad line, changed after signing",
         damaged,
         of_good,
         TPackage_Reading::Not_Trusted,
         {"verdict"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Package = TUpdate_Package{};
        Operator = TRecording_Operator{};
        Events.clear();
        TCounting_Source file(c.Bytes);
        EXPECT_EQ(Read(file, c.Signed), c.Expected);
        EXPECT_EQ(file.Delivered, c.Bytes.size());
        EXPECT_EQ(Seen.Size, c.Bytes.size());
        EXPECT_EQ(Seen.Sha256, Sha256(c.Bytes));
        EXPECT_EQ(Seen.Title, "ONCE");
        EXPECT_EQ(Events, c.Events);
        if (c.Expected == TPackage_Reading::Not_Trusted) {
            EXPECT_EQ(Operator.Messages, std::vector<std::u16string>{u"refused"});
            EXPECT_EQ(Package.Title, u"RQ-SETUP"); // untouched
        } else {
            EXPECT_EQ(Package.Title, u"ONCE");
            ASSERT_EQ(Operator.Messages.size(), c.Reader_Message ? 1u : 0u);
        }
    }
    // What was installed is what was hashed: both blocks in the area.
    Package = TUpdate_Package{};
    TCounting_Source file(good);
    ASSERT_EQ(Read(file, of_good), TPackage_Reading::Read);
    ASSERT_EQ(Package.File_Count, 2);
    const std::vector<uint8_t> second = Noise(200'000, 2);
    const std::span<const uint8_t> block = Block_Content(Package, Buffer, 2);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), second.begin(), second.end()));
}

// A file that fails half way is neither judged nor used.
TEST_F(Package_Reading_Once, UnreadableFileFailsBeforeAnyVerdict) {
    const std::string good = Two_File_Package();
    TCounting_Source file(good);
    file.Fail_After = good.size() / 2;
    EXPECT_EQ(Read(file, {}), TPackage_Reading::Failed);
    EXPECT_TRUE(Events.empty());
    EXPECT_EQ(Operator.Messages, std::vector<std::u16string>{u"Kann Datei nicht lesen"});
    EXPECT_EQ(Package.Title, u"RQ-SETUP");
}

// A source that never ends (a share that sends data for ever): refused once a package's bound
// is passed, with the bound named, before any verdict.
TEST_F(Package_Reading_Once, AFileLongerThanAnyPackageIsRefusedAtTheBound) {
    class TEndless final : public TByte_Source {
      public:
        size_t Read(std::span<uint8_t> Into) override {
            std::fill(Into.begin(), Into.end(), uint8_t{'x'});
            Delivered += Into.size();
            return Into.size();
        }
        uint64_t Delivered = 0;
    } endless;
    Current_Language = u'E';
    // The installer's bound is 64 MiB; a smaller one spares the test hashing that much.
    static_assert(Max_Package_File_Size == 67'108'864);
    EXPECT_EQ(Read_Package_Once(
                  endless, Package, Buffer, Operator, {},
                  [&](const TPackage_File_Facts&) {
                      Events.push_back("verdict");
                      return true;
                  },
                  3'000'000),
              TPackage_Reading::Failed);
    EXPECT_EQ(endless.Delivered, 3'000'001u);
    EXPECT_TRUE(Events.empty());
    EXPECT_EQ(Operator.Messages,
              std::vector<std::u16string>{u"The file is longer than any package can be (more than 3000000 "
                                          u"bytes); it was not read further. Nothing was installed."});
}

} // namespace
