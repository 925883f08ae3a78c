// Feeds bytes to the journal's reader, as a file planted in the journal's place (or a journal
// damaged on the disk) gives them. The first byte chooses: odd, the rest read as they are; even,
// the rest split at line feeds into line bodies, each sealed with the run's key as the installer
// seals them, so that the fields behind the seal are reached. Under the right key every line
// opens: what reads is whole and writes back the same; under a wrong key nothing reads at all.
#include "setup/transaction/journal.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

TMac_Key Key_Of(uint8_t Fill) {
    TMac_Key key;
    key.fill(Fill);
    return key;
}

void Check(bool Holds) {
    if (!Holds) __builtin_trap();
}

void Check_Read(std::string_view Bytes, const TJournal_Contents& Contents) {
    Check(Contents.Length <= Bytes.size());
    Check(Contents.Length == 0 || Bytes.substr(0, Contents.Length).ends_with("\r\n"));
    for (const TJournal_Entry& entry : Contents.Entries) {
        if (entry.Kind != TJournal_Kind::Commit) continue;
        // What a commit carries reads back the same from the entry it makes.
        if (std::optional<TCommitted_Sequence> sequence = Committed_Sequence(entry))
            Check(Committed_Sequence(Commit_Entry(*sequence)) == sequence);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(Data) + 1, Size - 1);
    if (Data[0] & 1) {
        TJournal_Chain chain(Key_Of(1), Hmac_Sha256);
        Check_Read(rest, Read_Journal(rest, chain));
        return 0;
    }
    TJournal_Chain sealing(Key_Of(1), Hmac_Sha256);
    std::string journal;
    size_t lines = 0;
    for (size_t start = 0; start <= rest.size();) {
        size_t end = rest.find('\n', start);
        if (end == std::string_view::npos) end = rest.size();
        journal += sealing.Sealed_Line(rest.substr(start, end - start));
        ++lines;
        start = end + 1;
    }
    TJournal_Chain right(Key_Of(1), Hmac_Sha256);
    const TJournal_Contents contents = Read_Journal(journal, right);
    Check_Read(journal, contents);
    if (!contents.Damaged) {
        Check(contents.Entries.size() == lines && contents.Length == journal.size());
        TJournal_Chain again(Key_Of(1), Hmac_Sha256);
        std::string written;
        for (const TJournal_Entry& entry : contents.Entries)
            written += Journal_Line(entry, again);
        TJournal_Chain reading(Key_Of(1), Hmac_Sha256);
        Check(Read_Journal(written, reading).Entries == contents.Entries);
    }
    TJournal_Chain wrong(Key_Of(2), Hmac_Sha256);
    const TJournal_Contents foreign = Read_Journal(journal, wrong);
    Check(foreign.Damaged && foreign.Entries.empty() && foreign.Length == 0);
    return 0;
}
