/*
 * Turns a package description into the scrambled header line, and a zlib stream into checksummed
 * text lines. Header fields are checked, converted and collected as plain bytes in a fixed order;
 * the first refusal stops the work, and only the finished line is scrambled. Stream bytes pass
 * through Encode_Data_Byte into the encoder's pending line, which Append_Line closes with a
 * checksum when the next byte would not fit. The pending line survives between Add calls, so the
 * last one reaches the output only through Finish.
 */
#include "package/package_writer.h"

#include "package/ansi_code_page.h"
#include "package/body_line.h"
#include "package/header_line.h"
#include "package/update_package.h"
#include "tools/texts/number_text.h"

namespace {

std::u16string Code_Point(char16_t Ch) {
    std::u16string Text = u"U+";
    Text += Hex_Word(Ch);
    return Text;
}

// One header field: refuses what the line cannot carry, converts to the code page and appends.
bool Append_Field(std::u16string_view Field_Name, std::u16string_view Text, bool Hash_Allowed_First,
                  std::string& Plain, std::u16string& Refusal) {
    for (size_t k = 0; k < Text.size(); ++k) {
        const char16_t Ch = Text[k];
        // Append_Field separates the fields with a comma itself, so one inside a text would read
        // as a field boundary.
        if (Ch == u',') {
            Refusal = std::u16string(Field_Name) + u": a \",\" cannot stand in a header field";
            return false;
        }
        if (Ch < 0x20) {
            Refusal = std::u16string(Field_Name) + u": control character " + Code_Point(Ch) + u" in the text";
            return false;
        }
        // Hash_Allowed_First is set for the first target alone: "#a" goes through as target 1 and
        // is refused as target 2, and "a#" is refused in both.
        if (Ch == u'#' && !(Hash_Allowed_First && k == 0)) {
            Refusal = std::u16string(Field_Name) +
                      u": \"#\" may only stand at the start of the first target (it asks for the directory)";
            return false;
        }
    }
    std::string Bytes;
    if (!Text_To_Ansi(Text, Bytes)) {
        // The whole text failed, so it is tried again one UTF-16 unit at a time to name the first
        // one that fails alone.
        for (char16_t Ch : Text) {
            std::string One;
            if (!Text_To_Ansi(std::u16string_view(&Ch, 1), One)) {
                Refusal = std::u16string(Field_Name) + u": character " + Code_Point(Ch) +
                          u" is not in the header's code page";
                return false;
            }
        }
        Refusal = std::u16string(Field_Name) + u": the text is not in the header's code page";
        return false;
    }
    // Bytes below 0x20 would turn into line ends or cuts once scrambled.
    for (char B : Bytes)
        if (static_cast<uint8_t>(B) < 0x20) {
            Refusal = std::u16string(Field_Name) + u": the code page gives a control byte";
            return false;
        }
    // Plain changes only from here on, after the checks. An empty text after the title still gets
    // its comma, so no field's place shifts: two files make ten fields and nine commas.
    if (Field_Name != u"title") Plain.push_back(','); // the title comes first
    Plain += Bytes;
    return true;
}

bool Append_Path_List(std::u16string_view Field_Name, const std::vector<std::u16string>& Paths,
                      std::string& Plain, std::u16string& Refusal) {
    std::u16string Joined;
    for (const std::u16string& Path : Paths) {
        if (Path.find(u'^') != std::u16string::npos) {
            Refusal =
                std::u16string(Field_Name) + u": \"^\" separates the paths and cannot stand in one: " + Path;
            return false;
        }
        if (Path.empty()) {
            Refusal = std::u16string(Field_Name) + u": empty path";
            return false;
        }
        if (!Joined.empty()) Joined.push_back(u'^');
        Joined += Path;
    }
    return Append_Field(Field_Name, Joined, false, Plain, Refusal);
}

void Append_Line(std::string& Line, std::string& Out) {
    // The checksum covers the encoded bytes, escapes included, and is taken before Line is cleared
    // for the next line.
    const std::u16string Digits = Hex_Word(Line_Checksum(Line));
    Out += Line;
    for (char16_t Ch : Digits)
        Out.push_back(static_cast<char>(Ch));
    Out += "\r\n";
    Line.clear();
}

} // namespace

bool Build_Header_Line(const TPackage_Description& Description, std::string& Line, std::u16string& Refusal) {
    const size_t File_Count = Description.Files.size();
    if (File_Count == 0) {
        Refusal = u"a package needs at least one file";
        return false;
    }
    if (File_Count > static_cast<size_t>(Max_Package_Files)) {
        Refusal = u"a package holds at most 10 files, not " + Decimal_Text(static_cast<int64_t>(File_Count));
        return false;
    }
    std::string Plain;
    if (!Append_Field(u"title", Description.Title, false, Plain, Refusal)) return false;
    if (!Append_Field(u"mode", std::u16string_view(&Description.Package_Mode, 1), false, Plain, Refusal))
        return false;
    if (!Append_Field(u"welcome", Description.Welcome_Text, false, Plain, Refusal)) return false;
    if (!Append_Field(u"file count", Decimal_Text(static_cast<int64_t>(File_Count)), false, Plain, Refusal))
        return false;
    for (size_t k = 0; k < File_Count; ++k)
        if (!Append_Field(u"name " + Decimal_Text(static_cast<int64_t>(k + 1)), Description.Files[k].Name,
                          false, Plain, Refusal))
            return false;
    for (size_t k = 0; k < File_Count; ++k) {
        const std::u16string& Target = Description.Files[k].Target;
        const std::u16string Field_Name = u"target " + Decimal_Text(static_cast<int64_t>(k + 1));
        // A lone "#" asks for the directory but gives no path, so it counts as empty.
        if (Target.empty() || Target == u"#") {
            Refusal = Field_Name + u": empty target path";
            return false;
        }
        if (!Append_Field(Field_Name, Target, k == 0, Plain, Refusal)) return false;
    }
    if (!Append_Path_List(u"rename", Description.Rename_Paths, Plain, Refusal)) return false;
    if (!Append_Path_List(u"copy", Description.Copy_Paths, Plain, Refusal)) return false;
    if (Plain.size() > Max_Header_Line_Length) {
        Refusal = u"the header line is longer than " + Decimal_Text(Max_Header_Line_Length) + u" bytes";
        return false;
    }
    // Line is assigned only on success; a refusal leaves the caller's text as it was.
    Line = Scramble_Header(Plain);
    return true;
}

TEncoded_Byte Encode_Data_Byte(uint8_t Data) {
    switch (Data) {
    // The two escape markers must themselves be escaped, or a data byte equal to one would read as
    // the start of a pair.
    case Escape_A:
    case Escape_B:
        return {{Escape_B, static_cast<uint8_t>(Data + Escape_B_Shift)}, 2};
    // NUL, LF, CR and Ctrl-Z: line ends, cuts, or the end of a text file for some readers.
    case 0x00:
    case 0x0A:
    case 0x0D:
    case 0x1A:
        return {{Escape_A, static_cast<uint8_t>(Data + Escape_A_Shift)}, 2};
    default:
        return {{Data, 0}, 1};
    }
}

void TBlock_Line_Encoder::Add(std::span<const uint8_t> Compressed, std::string& Out) {
    // The checksum's digits count toward the limit. A line with one byte left takes a plain byte,
    // but a pair closes it first, so a full line may end one byte short.
    constexpr size_t Max_Data = Max_Body_Line_Length - Checksum_Digits;
    for (uint8_t Data : Compressed) {
        const TEncoded_Byte Encoded = Encode_Data_Byte(Data);
        // An escape pair stays on one line.
        if (Line.size() + Encoded.Count > Max_Data) Append_Line(Line, Out);
        Line.append(reinterpret_cast<const char*>(Encoded.Bytes), Encoded.Count);
    }
}

void TBlock_Line_Encoder::Finish(std::string& Out) {
    // Add leaves at least one byte pending after any input, so Line is empty here only when
    // nothing came since the last Finish, and an empty stream gives no line.
    if (!Line.empty()) Append_Line(Line, Out);
}

void Append_Block_Lines(std::span<const uint8_t> Compressed, std::string& Out) {
    TBlock_Line_Encoder Encoder;
    Encoder.Add(Compressed, Out);
    Encoder.Finish(Out);
}
