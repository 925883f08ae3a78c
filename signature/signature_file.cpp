/*
 * Reads and writes the signature file, a fixed sequence of eight "name: value" lines. Reading
 * splits the bytes into lines, then takes each line through its text check, its name and its
 * value, stopping at the first fault with its line number. A line's index selects both the
 * expected name and the way its value is parsed, so the name table, Read_Field and Signature_Lines
 * must keep the same order. The signed bytes are cut from the input as it stands, not rebuilt from
 * the parsed fields.
 */
#include "signature/signature_file.h"

#include "signature/text_encodings.h"
#include "tools/texts/utf8_text.h"

#include <vector>

// At -O3 GCC 12 warns falsely inside std::operator+ of a literal and a string (-Wrestrict, GCC
// bug 105651: an overlap it cannot see), and warnings are errors: off for this file's messages.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace {

// In file order: entry k belongs on line k + 1, and Read_Field's cases use the same indexes.
constexpr std::string_view Field_Names[] = {"parvel-signature", "key",      "package-sha256", "package-size",
                                            "package",          "sequence", "signed",         "signature"};
constexpr size_t Field_Count = std::size(Field_Names);
constexpr size_t Signature_Field = Field_Count - 1;

// Start and End are offsets into the whole file. "key: A" with CR LF at offset 20 has a Text of 6
// characters, Start 20 and End 28.
struct TLine {
    std::string_view Text; // without its line end
    size_t Start = 0;
    size_t End = 0; // after the line end
};

std::string At_Line(size_t Number, std::string_view What) {
    return "line " + std::to_string(Number) + ": " + std::string(What);
}

// True for empty text as well; the caller passes pieces of fixed length.
bool Is_Digits(std::string_view Text) {
    for (char Ch : Text)
        if (Ch < '0' || Ch > '9') return false;
    return true;
}

// Month must be 1 to 12, as it indexes the table. 2000 and 2024 are leap years, 1900 is not.
int Days_In_Month(int Year, int Month) {
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool Leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
    return Month == 2 && Leap ? 29 : Days[Month - 1];
}

// The characters must have been checked as digits. "2024" builds up as 2, 20, 202, 2024.
int Number_At(std::string_view Text, size_t Position, size_t Length) {
    int Value = 0;
    for (size_t k = Position; k < Position + Length; ++k)
        Value = Value * 10 + (Text[k] - '0');
    return Value;
}

// The length is tested first, which makes the fixed positions below valid.
bool Is_Signature_Time(std::string_view Text) {
    // YYYY-MM-DDTHH:MM:SSZ
    if (Text.size() != 20 || Text[4] != '-' || Text[7] != '-' || Text[10] != 'T' || Text[13] != ':' ||
        Text[16] != ':' || Text[19] != 'Z')
        return false;
    for (size_t Position : {0, 5, 8, 11, 14, 17})
        if (!Is_Digits(Text.substr(Position, Position == 0 ? 4 : 2))) return false;
    const int Year = Number_At(Text, 0, 4), Month = Number_At(Text, 5, 2), Day = Number_At(Text, 8, 2);
    const int Hour = Number_At(Text, 11, 2), Minute = Number_At(Text, 14, 2), Second = Number_At(Text, 17, 2);
    // The month's range is tested before Days_In_Month uses it. The lower bounds of the times need
    // no test, since digits alone cannot give a negative number. A leap second (60) is refused.
    return Month >= 1 && Month <= 12 && Day >= 1 && Day <= Days_In_Month(Year, Month) && Hour <= 23 &&
           Minute <= 59 && Second <= 59;
}

// Splits the file into lines; false with the line's fault for a CR that ends no line.
bool Split_Lines(std::string_view Bytes, std::vector<TLine>& Lines, std::string& Error) {
    size_t Start = 0;
    while (Start < Bytes.size()) {
        size_t Position = Start;
        while (Position < Bytes.size() && Bytes[Position] != '\n' && Bytes[Position] != '\r')
            ++Position;
        TLine Line{Bytes.substr(Start, Position - Start), Start, Position};
        if (Position < Bytes.size() && Bytes[Position] == '\r') {
            if (Position + 1 >= Bytes.size() || Bytes[Position + 1] != '\n') {
                Error = At_Line(Lines.size() + 1, "a CR that is not followed by LF");
                return false;
            }
            // Steps onto the LF, which the common step below then passes.
            ++Position;
        }
        if (Position < Bytes.size()) ++Position; // the LF
        Line.End = Position;
        Lines.push_back(Line);
        Start = Position;
    }
    return true;
}

// The line's own faults, before its name is looked at: its encoding and control characters.
bool Check_Line_Text(std::string_view Text, size_t Number, std::string& Error) {
    // The conversion serves only as a validity test; its result is dropped.
    std::u16string Ignored;
    if (!Utf8_To_Utf16(Text, Ignored)) {
        Error = At_Line(Number, "not valid UTF-8");
        return false;
    }
    for (char Ch : Text) {
        // char may be signed, and bytes from 0x80 up would then be negative and pass for control
        // characters. Tab is refused like the others.
        const auto B = static_cast<uint8_t>(Ch);
        if (B < 0x20 || B == 0x7F) {
            Error = At_Line(Number, "a control character");
            return false;
        }
    }
    return true;
}

// The value after "NAME: " when the line is the expected field; otherwise the fault.
bool Field_Value(std::string_view Text, size_t Index, std::string_view& Value, std::string& Error) {
    const size_t Number = Index + 1;
    const std::string_view Expected = Field_Names[Index];
    const size_t Colon = Text.find(':');
    // Without a colon this is the whole line, so the tests below also look at Colon itself.
    const std::string_view Name = Text.substr(0, Colon);
    if (Colon != std::string_view::npos && Name == Expected) {
        // "key:" alone is refused, while "key: " gives an empty value. A second blank becomes part
        // of the value, for the field's own check to judge.
        if (Text.size() <= Colon + 1 || Text[Colon + 1] != ' ') {
            Error = At_Line(Number, "one blank must follow \"" + std::string(Expected) + ":\"");
            return false;
        }
        Value = Text.substr(Colon + 2);
        return true;
    }
    // Tells a repeated field from a skipped one. Where "package-sha256" (index 2) is due, "key"
    // (1) is reported as a second line and "package-size" (3) means that the expected one is
    // missing. Index itself cannot match here, as that case has returned above.
    for (size_t k = 0; k < Field_Count && Colon != std::string_view::npos; ++k) {
        if (Name != Field_Names[k]) continue;
        Error = k < Index ? At_Line(Number, "a second \"" + std::string(Name) + ":\" line")
                          : At_Line(Number, "\"" + std::string(Expected) + ":\" is missing (found \"" +
                                                std::string(Name) + ":\")");
        return false;
    }
    Error = At_Line(Number, "unknown line where \"" + std::string(Expected) + ":\" belongs");
    return false;
}

bool Read_Field(TPackage_Signature& Signature, size_t Index, std::string_view Value, std::string& Error) {
    const size_t Number = Index + 1;
    // Returns false so that a case can report its fault and leave in one statement.
    auto Fault = [&](const char* What) {
        Error = At_Line(Number, What);
        return false;
    };
    switch (Index) {
    case 0:
        if (Value != "1") return Fault("the format version is not 1");
        return true;
    case 1: {
        std::array<uint8_t, 8> Id;
        if (!Read_Hex(Value, THex_Case::Upper, Id))
            return Fault("the key id is not 16 upper-case hex digits");
        Signature.Key_Id = Value;
        return true;
    }
    case 2:
        if (!Read_Hex(Value, THex_Case::Lower, Signature.Package_Sha256))
            return Fault("package-sha256 is not 64 lower-case hex digits");
        return true;
    case 3:
        // The size shares the sequence's upper limit; unlike the sequence it may be 0.
        if (!Read_Decimal(Value, Max_Signature_Sequence, Signature.Package_Size))
            return Fault("package-size is not a decimal number");
        return true;
    case 4:
        // Any text that passed the line check is taken, even an empty title. Comparing it with the
        // package is left to the caller.
        Signature.Package_Title = Value;
        return true;
    case 5:
        if (!Read_Decimal(Value, Max_Signature_Sequence, Signature.Sequence) || Signature.Sequence == 0)
            return Fault("sequence is not a decimal number from 1 to 9223372036854775807");
        return true;
    case 6:
        if (!Is_Signature_Time(Value)) return Fault("signed is not a UTC time YYYY-MM-DDTHH:MM:SSZ");
        Signature.Signed_Time = Value;
        return true;
    // Index 7, the signature. The size must be exact before the copy into the fixed array.
    default: {
        std::vector<uint8_t> Bytes;
        if (!Read_Base64(Value, Bytes) || Bytes.size() != Signature.Signature.size())
            return Fault("signature is not the base64 text of 64 bytes");
        std::copy(Bytes.begin(), Bytes.end(), Signature.Signature.begin());
        return true;
    }
    }
}

} // namespace

TSignature_Reading Read_Signature_File(std::string_view Bytes) {
    // Fields are filled in as their lines are read, so after a fault Signature can be partly set;
    // it is complete only when Ok is true.
    TSignature_Reading Reading;
    std::string& Error = Reading.Error;
    if (Bytes.size() > Max_Signature_File_Size) {
        Error = "the file has " + std::to_string(Bytes.size()) + " bytes, more than " +
                std::to_string(Max_Signature_File_Size);
        return Reading;
    }
    if (Bytes.starts_with("\xEF\xBB\xBF")) {
        Error = At_Line(1, "a byte-order mark");
        return Reading;
    }
    std::vector<TLine> Lines;
    if (!Split_Lines(Bytes, Lines, Error)) return Reading;
    for (size_t Index = 0; Index < Lines.size(); ++Index) {
        if (!Check_Line_Text(Lines[Index].Text, Index + 1, Error)) return Reading;
        // Must come before Field_Value, which indexes the name table. Even an empty ninth line is
        // refused.
        if (Index >= Field_Count) {
            Error = At_Line(Index + 1, "nothing may follow the signature line");
            return Reading;
        }
        std::string_view Value;
        if (!Field_Value(Lines[Index].Text, Index, Value, Error) ||
            !Read_Field(Reading.Signature, Index, Value, Error))
            return Reading;
    }
    if (Lines.size() < Field_Count) {
        Error = At_Line(Lines.size() + 1, "\"" + std::string(Field_Names[Lines.size()]) + ":\" is missing");
        return Reading;
    }
    // Runs up to the first byte of the signature line and so includes the line end before it. Line
    // ends count as they are in the file: changing LF to CR LF changes the signed bytes.
    Reading.Signature.Signed_Bytes = Bytes.substr(0, Lines[Signature_Field].Start);
    Reading.Ok = true;
    return Reading;
}

// Builds the seven lines to be signed, ended by LF. The values go in unchecked: a line break in
// the title, for one, would give text that Read_Signature_File refuses.
std::string Signature_Lines(const TPackage_Signature& Signature) {
    std::string Text;
    Text += "parvel-signature: 1\n";
    Text += "key: " + Signature.Key_Id + "\n";
    Text += "package-sha256: " + Hex_Text(Signature.Package_Sha256, THex_Case::Lower) + "\n";
    Text += "package-size: " + std::to_string(Signature.Package_Size) + "\n";
    Text += "package: " + Signature.Package_Title + "\n";
    Text += "sequence: " + std::to_string(Signature.Sequence) + "\n";
    Text += "signed: " + Signature.Signed_Time + "\n";
    return Text;
}

// Signed_Lines must be the very text that was signed and must end with its line end, or the
// signature line would join the one before.
std::string Signature_File_Text(std::string_view Signed_Lines, const std::array<uint8_t, 64>& Signature) {
    return std::string(Signed_Lines) + "signature: " + Base64_Text(Signature) + "\n";
}

namespace {

// Value in at least Width digits, as "%0*d" writes it: the C library's printf engine alone would
// cost the installer 27 KB.
void Append_Fixed(std::string& Text, int Value, int Width) {
    // The sign takes one place of the width: -5 in width 4 gives "-005".
    if (Value < 0) {
        Text += '-';
        --Width;
    }
    // Negated as unsigned, because the lowest int has no positive counterpart.
    unsigned magnitude = Value < 0 ? 0u - static_cast<unsigned>(Value) : static_cast<unsigned>(Value);
    std::string digits;
    // Runs at least once, so that 0 gives a digit. Digits come out lowest first and are therefore
    // put in front.
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude > 0);
    if (static_cast<int>(digits.size()) < Width) Text.append(static_cast<size_t>(Width) - digits.size(), '0');
    Text += digits;
}

} // namespace

// The values are not range-checked. 2024, 3, 7, 9, 5, 0 gives "2024-03-07T09:05:00Z", the form
// that Is_Signature_Time accepts.
std::string Signature_Time_Text(int Year, int Month, int Day, int Hour, int Minute, int Second) {
    // YYYY-MM-DDThh:mm:ssZ: each field in its digits, then the character after it.
    const int fields[] = {Year, Month, Day, Hour, Minute, Second};
    const char after[] = "--T::Z";
    std::string Text;
    for (size_t i = 0; i < 6; ++i) {
        Append_Fixed(Text, fields[i], i == 0 ? 4 : 2);
        Text += after[i];
    }
    return Text;
}

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic pop
#endif
