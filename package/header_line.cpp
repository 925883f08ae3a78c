/*
 * Turns the stored first line of a package into the header fields of TUpdate_Package. The bytes
 * are shifted back first, then split at commas, and only then decoded as text. The fields have no
 * names, so their order alone gives them meaning.
 */
#include "package/header_line.h"

#include "package/ansi_code_page.h"
#include "tools/texts/number_text.h"

namespace {

std::string Shift_Bytes(std::string_view Bytes, uint8_t Offset) {
    std::string Shifted(Bytes);
    for (char& Ch : Shifted)
        Ch = static_cast<char>(static_cast<uint8_t>(Ch) + Offset);
    return Shifted;
}

} // namespace

std::string Scramble_Header(std::string_view Plain) {
    return Shift_Bytes(Plain, Header_Scramble_Offset);
}

std::string Unscramble_Header(std::string_view Stored) {
    // 256 - 0xFD = 3 undoes the shift modulo 256: a space, 0x20, is stored as 0x1D, and 0x1D + 3
    // is 0x20 again.
    return Shift_Bytes(Stored, static_cast<uint8_t>(256 - Header_Scramble_Offset));
}

std::string_view THeader_Fields::Next_Header_Field() {
    // After the last field Position is one past the line's size, where substr would throw.
    if (Position >= Line.size()) return {};
    size_t End = Line.find(',', Position);
    if (End == std::string_view::npos) End = Line.size();
    const std::string_view Field = Line.substr(Position, End - Position);
    Position = End + 1;
    return Field;
}

void Read_Header(std::string_view Stored_Line, TUpdate_Package& Package) {
    const std::string Plain = Unscramble_Header(Stored_Line);
    // Fields only views Plain, which must outlive it.
    THeader_Fields Fields(Plain);
    auto Next_Text = [&Fields] { return Ansi_To_Text(Fields.Next_Header_Field()); };

    Package.Title = Next_Text();
    Copy_To_Field(Next_Text(), &Package.Package_Mode, sizeof Package.Package_Mode);
    Package.Welcome_Text = Next_Text();
    Package.File_Count = Read_Int(Next_Text());
    // Keeps the loops below within the lists; a count of 0 or less skips both.
    if (Package.File_Count > Max_Package_Files) Package.File_Count = 1;
    for (int k = 1; k <= Package.File_Count; ++k)
        Package.Name_List[k] = Next_Text();
    // All names come before all targets: with 2 files, fields 5 and 6 are names, 7 and 8 targets.
    for (int k = 1; k <= Package.File_Count; ++k)
        Package.Target_Files[k] = Next_Text();
    Package.Rename_List = Next_Text();
    Package.Copy_List = Next_Text();
}

std::string Header_Title_Bytes(std::string_view Stored_Line) {
    const std::string Plain = Unscramble_Header(Stored_Line);
    THeader_Fields Fields(Plain);
    // Copied, since the view points into the local Plain.
    return std::string(Fields.Next_Header_Field());
}

std::string_view Stored_Header_Line(std::string_view Package_File) {
    // Without an LF, find gives npos and the whole input is the line.
    std::string_view Line = Package_File.substr(0, Package_File.find('\n'));
    if (Line.ends_with('\r')) Line.remove_suffix(1);
    return Line;
}
