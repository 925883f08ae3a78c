/*
 * Turns journal entries into checksummed text lines and back. Journal_Line escapes the three
 * fields, joins them to the kind's name with tabs and appends a checksum of that body;
 * Read_Journal cuts the bytes at CR LF and has Read_Line check and take apart each line. Reading
 * stops at the first line that fails, and the entries before it stay in the result.
 */
#include "setup/installation/journal.h"

#include "tools/texts/utf8_text.h"

#include <cstdint>

namespace {

// Indexed by TJournal_Kind's value when writing and searched for it when reading, so the order
// must be the enum's. Changing a name makes journals already written with it unreadable.
constexpr const char* Kind_Names[] = {"begin",   "lists",  "versions", "renamed",          "replaced",
                                      "created", "folder", "commit",   "versions-removed", "remove",
                                      "undone"};
constexpr size_t Kind_Count = sizeof Kind_Names / sizeof Kind_Names[0];

// Tabs, line ends and "%" in a field (a title may hold anything) are written as %XX.
std::string Escaped(std::u16string_view Field) {
    std::string out;
    for (char c : Utf16_To_Utf8(Field)) {
        // Escaping "%" itself keeps the way back unambiguous: "50%" is written as "50%25", and a
        // title that really holds "%09" does not come back as a tab.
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
        // Two digits must follow the "%": for the field "%4", i is 0 and 0 + 2 reaches the size 2,
        // so it is refused before reading past the end.
        if (i + 2 >= Field.size()) return false;
        int high = Hex_Value(Field[i + 1]), low = Hex_Value(Field[i + 2]);
        if (high < 0 || low < 0) return false;
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return Utf8_To_Utf16(bytes, Text);
}

// FNV-1a: enough to tell a line that was written whole from one that a power cut left garbled.
uint32_t Checksum(std::string_view Bytes) {
    uint32_t hash = 2166136261u;
    for (char c : Bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

std::string Hex8(uint32_t Value) {
    static const char digits[] = "0123456789abcdef";
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i, Value >>= 4)
        out[static_cast<size_t>(i)] = digits[Value & 15];
    return out;
}

// Empty fields are kept: "commit" followed by three tabs gives four parts, the count Read_Line
// asks for.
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

bool Read_Line(std::string_view Line, TJournal_Entry& Entry) {
    size_t last_tab = Line.rfind('\t');
    if (last_tab == std::string_view::npos) return false;
    std::string_view body = Line.substr(0, last_tab);
    // Compared before anything is split or decoded. The checksum covers all before the last tab,
    // the kind's name included, and must stand in the eight lower-case digits that Hex8 writes.
    if (Line.substr(last_tab + 1) != Hex8(Checksum(body))) return false;
    std::vector<std::string_view> fields = Split_Tabs(body);
    if (fields.size() != 4) return false;
    size_t kind = 0;
    while (kind < Kind_Count && fields[0] != Kind_Names[kind])
        ++kind;
    if (kind == Kind_Count) return false;
    Entry.Kind = static_cast<TJournal_Kind>(kind);
    return Unescaped(fields[1], Entry.A) && Unescaped(fields[2], Entry.B) && Unescaped(fields[3], Entry.C);
}

} // namespace

std::string Journal_Line(const TJournal_Entry& Entry) {
    std::string body = Kind_Names[static_cast<size_t>(Entry.Kind)];
    for (const std::u16string* field : {&Entry.A, &Entry.B, &Entry.C}) {
        body += '\t';
        body += Escaped(*field);
    }
    return body + '\t' + Hex8(Checksum(body)) + "\r\n";
}

TJournal_Contents Read_Journal(std::string_view Bytes) {
    TJournal_Contents contents;
    size_t start = 0;
    for (;;) {
        size_t end = Bytes.find("\r\n", start);
        if (end == std::string_view::npos) break; // the cut-off last line, if any
        TJournal_Entry entry;
        bool first = contents.Entries.empty();
        // Begin must be the first entry and no later one: a second Begin damages the journal just
        // as a bad checksum does.
        if (!Read_Line(Bytes.substr(start, end - start), entry) ||
            first != (entry.Kind == TJournal_Kind::Begin)) {
            contents.Damaged = true;
            return contents;
        }
        contents.Entries.push_back(std::move(entry));
        start = end + 2;
        // Moves on only after an accepted line, so a cut-off tail or a damaged line lies beyond
        // Length.
        contents.Length = start;
    }
    return contents;
}
