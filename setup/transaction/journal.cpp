/*
 * Turns journal entries into lines of text and back. A line's body is the kind's name and three
 * escaped fields, parted by tabs; the TJournal_Chain seals it when it is written and must accept
 * it when it is read, before anything in it is parsed. Read_Journal collects entries up to the
 * first line that does not hold. A commit also carries a key id, a sequence number and folder keys
 * in its three fields, which Commit_Entry packs and Committed_Sequence unpacks.
 */
#include "setup/transaction/journal.h"

#include "tools/texts/utf8_text.h"

namespace {

// The position is the value of the TJournal_Kind, in writing and in reading alike, so the order
// must follow the enum. A changed name makes lines already on a disk unreadable.
constexpr const char* Kind_Names[] = {"begin",   "lists",  "versions", "renamed",          "replaced",
                                      "created", "folder", "commit",   "versions-removed", "remove",
                                      "undone"};
constexpr size_t Kind_Count = sizeof Kind_Names / sizeof Kind_Names[0];

// Tabs, line ends and "%" in a field (a title may hold anything) are written as %XX.
std::string Escaped(std::u16string_view Field) {
    std::string out;
    for (char c : Utf16_To_Utf8(Field)) {
        // "%" is escaped as well, or a title holding "%09" would come back with a tab: "5%"
        // becomes "5%25". Bytes of longer UTF-8 characters are all above 127 and never match here.
        if (c == '%' || c == '\t' || c == '\r' || c == '\n') {
            static const char digits[] = "0123456789ABCDEF";
            out += '%';
            out += digits[(static_cast<unsigned char>(c) >> 4) & 15];
            out += digits[static_cast<unsigned char>(c) & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// Lower-case digits are refused, since Escaped writes upper case only.
int Hex_Value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool Unescaped(std::string_view Field, std::u16string& Text) {
    std::string bytes;
    for (size_t i = 0; i < Field.size(); ++i) {
        if (Field[i] != '%') {
            bytes += Field[i];
            continue;
        }
        // Two digits must follow: "%4" is refused, while "%41" passes, as i + 2 is 2 and the size
        // 3.
        if (i + 2 >= Field.size()) return false;
        int high = Hex_Value(Field[i + 1]), low = Hex_Value(Field[i + 2]);
        if (high < 0 || low < 0) return false;
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return Utf8_To_Utf16(bytes, Text);
}

std::vector<std::string_view> Split_Tabs(std::string_view Line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = Line.find('\t', start);
        fields.push_back(
            Line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

bool Read_Line(std::string_view Line, TJournal_Chain& Chain, TJournal_Entry& Entry) {
    std::string_view body;
    if (!Chain.Open_Line(Line, body)) return false;
    std::vector<std::string_view> fields = Split_Tabs(body);
    // Split_Tabs keeps empty fields, so an entry without A, B and C still has its three tabs and
    // gives four.
    if (fields.size() != 4) return false;
    size_t kind = 0;
    while (kind < Kind_Count && fields[0] != Kind_Names[kind])
        ++kind;
    if (kind == Kind_Count) return false;
    Entry.Kind = static_cast<TJournal_Kind>(kind);
    return Unescaped(fields[1], Entry.A) && Unescaped(fields[2], Entry.B) && Unescaped(fields[3], Entry.C);
}

// The folder keys of a commit, one per line of its field (a path holds no line end).
constexpr char16_t Folder_Separator = u'\n';

} // namespace

TJournal_Entry Commit_Entry(const TCommitted_Sequence& Sequence) {
    TJournal_Entry entry{TJournal_Kind::Commit, {}, {}, {}};
    if (Sequence.Key_Id.empty()) return entry;
    entry.A = Sequence.Key_Id;
    uint64_t rest = Sequence.Sequence;
    // Runs at least once, so that 0 is written as "0"; an empty B would be refused in reading. 407
    // is built from the back: "7", "07", "407".
    do {
        entry.B.insert(entry.B.begin(), static_cast<char16_t>(u'0' + rest % 10));
        rest /= 10;
    } while (rest != 0);
    for (const std::u16string& folder : Sequence.Folder_Keys) {
        if (folder.empty()) continue;
        if (!entry.C.empty()) entry.C += Folder_Separator;
        entry.C += folder;
    }
    return entry;
}

std::optional<TCommitted_Sequence> Committed_Sequence(const TJournal_Entry& Commit) {
    if (Commit.Kind != TJournal_Kind::Commit || Commit.A.empty() || Commit.B.empty()) return std::nullopt;
    TCommitted_Sequence sequence;
    sequence.Key_Id = Commit.A;
    for (char16_t digit : Commit.B) {
        if (digit < u'0' || digit > u'9') return std::nullopt;
        const uint64_t value = static_cast<uint64_t>(digit - u'0');
        // Tests before multiplying, so the number cannot wrap: after 1844674407370955161 a last
        // digit 5 gives UINT64_MAX and passes, while 6 is refused.
        if (sequence.Sequence > (UINT64_MAX - value) / 10) return std::nullopt;
        sequence.Sequence = sequence.Sequence * 10 + value;
    }
    size_t start = 0;
    while (start < Commit.C.size()) {
        size_t end = Commit.C.find(Folder_Separator, start);
        if (end == std::u16string::npos) end = Commit.C.size();
        if (end > start) sequence.Folder_Keys.push_back(Commit.C.substr(start, end - start));
        start = end + 1;
    }
    return sequence;
}

std::string Journal_Line(const TJournal_Entry& Entry, TJournal_Chain& Chain) {
    std::string body = Kind_Names[static_cast<size_t>(Entry.Kind)];
    // The line ends between a commit's folder keys become %0A here, so an entry stays on one line.
    for (const std::u16string* field : {&Entry.A, &Entry.B, &Entry.C}) {
        body += '\t';
        body += Escaped(*field);
    }
    return Chain.Sealed_Line(body);
}

TJournal_Contents Read_Journal(std::string_view Bytes, TJournal_Chain& Chain) {
    TJournal_Contents contents;
    size_t start = 0;
    for (;;) {
        size_t end = Bytes.find("\r\n", start);
        if (end == std::string_view::npos) break; // the cut-off last line, if any
        TJournal_Entry entry;
        bool first = contents.Entries.empty();
        // Begin must be the first entry and may not come again. The entries before a damaged line
        // are kept and returned.
        if (!Read_Line(Bytes.substr(start, end - start), Chain, entry) ||
            first != (entry.Kind == TJournal_Kind::Begin)) {
            contents.Damaged = true;
            return contents;
        }
        contents.Entries.push_back(std::move(entry));
        start = end + 2;
        // Counts whole accepted lines only: after lines of 40 and 60 bytes, line ends included,
        // and a cut-off rest of 15, Length is 100 and the rest is not reported as damage.
        contents.Length = start;
    }
    return contents;
}
