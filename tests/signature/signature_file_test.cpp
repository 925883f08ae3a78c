// The signature file's reader and writer: what it accepts, and for every malformation the line it
// names.
#include "signature/signature_file.h"
#include "signature/text_encodings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <string>
#include <vector>

namespace {

// The lines of a good file, one entry per line, without line ends.
std::vector<std::string> Good_Lines() {
    // The order is part of the tests: cases replace, drop or insert lines by their position
    // counted from 1, so moving a line here changes the expected messages. The title literal is
    // split after \x96 because a hex escape takes in all hex digits that follow, and the "fe" of
    // "fen" would become part of it.
    return {
        "parvel-signature: 1",
        "key: 9AC94DB911DE5D5D",
        "package-sha256: 00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff",
        "package-size: 9427892",
        "package: RQ-Update f\xC3\xBCr \xC3\x96"
        "fen \xE2\x82\xAC",
        "sequence: 202612160520",
        "signed: 2026-12-16T05:20:41Z",
        "signature: AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+Pw==",
    };
}

// End follows the last line too, so the eight good lines with LF come to 331 bytes, 8 of them line
// ends.
std::string Joined(const std::vector<std::string>& Lines, const char* End = "\n") {
    std::string Text;
    for (const std::string& Line : Lines)
        Text += Line + End;
    return Text;
}

TEST(Signature_File, Writes_The_Signing_Time_With_Fixed_Widths) {
    EXPECT_EQ(Signature_Time_Text(2024, 2, 29, 23, 59, 59), "2024-02-29T23:59:59Z");
    // Padding sets a least width and never cuts: year 7 is filled to 0007, while year 10000 keeps
    // its five digits.
    EXPECT_EQ(Signature_Time_Text(7, 1, 2, 3, 4, 5), "0007-01-02T03:04:05Z");
    EXPECT_EQ(Signature_Time_Text(10000, 12, 31, 0, 0, 0), "10000-12-31T00:00:00Z");
}

TEST(Signature_File, Reads_Every_Field_Of_A_Good_File) {
    const TSignature_Reading Reading = Read_Signature_File(Joined(Good_Lines()));
    // ASSERT stops here on a refusal, since the fields compared below mean something only after a
    // successful read.
    ASSERT_TRUE(Reading.Ok) << Reading.Error;
    const TPackage_Signature& Signature = Reading.Signature;
    EXPECT_EQ(Signature.Key_Id, "9AC94DB911DE5D5D");
    EXPECT_EQ(Hex_Text(Signature.Package_Sha256, THex_Case::Lower),
              "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    EXPECT_EQ(Signature.Package_Size, 9427892u);
    EXPECT_EQ(Signature.Package_Title, "RQ-Update f\xC3\xBCr \xC3\x96"
                                       "fen \xE2\x82\xAC");
    EXPECT_EQ(Signature.Sequence, 202612160520u);
    EXPECT_EQ(Signature.Signed_Time, "2026-12-16T05:20:41Z");
    // The base64 text of the good file encodes the bytes 0 to 63, so each byte equals its own
    // index and a shifted or reordered decode shows up.
    for (size_t k = 0; k < Signature.Signature.size(); ++k)
        EXPECT_EQ(Signature.Signature[k], k);
    const std::vector<std::string> Lines = Good_Lines();
    // The signed part is all lines before the signature line, including the line end of the
    // seventh. The braces build a vector from the iterator pair, leaving the last line out.
    EXPECT_EQ(Signature.Signed_Bytes, Joined({Lines.begin(), Lines.end() - 1}));
}

// The signature covers the line ends as they stand: CR LF files sign CR LF.
TEST(Signature_File, Signed_Bytes_Keep_The_Line_Ends_As_They_Stand) {
    std::vector<std::string> Lines = Good_Lines();
    const std::string Crlf = Joined(Lines, "\r\n");
    const TSignature_Reading Reading = Read_Signature_File(Crlf);
    ASSERT_TRUE(Reading.Ok) << Reading.Error;
    // The leading LF in the search text keeps it from matching inside "parvel-signature: ". Adding
    // 1 keeps that LF, so the expected bytes end with the CR LF of the "signed" line.
    EXPECT_EQ(Reading.Signature.Signed_Bytes, Crlf.substr(0, Crlf.find("\nsignature: ") + 1));

    std::string Mixed = Lines[0] + "\r\n" + Lines[1] + "\n";
    for (size_t k = 2; k < Lines.size(); ++k)
        Mixed += Lines[k] + (k % 2 ? "\r\n" : "\n");
    const TSignature_Reading Mixed_Reading = Read_Signature_File(Mixed);
    ASSERT_TRUE(Mixed_Reading.Ok) << Mixed_Reading.Error;
    EXPECT_EQ(Mixed_Reading.Signature.Signed_Bytes, Mixed.substr(0, Mixed.find("\nsignature: ") + 1));

    // The end of the signature line is optional, as it lies behind the signed bytes.
    std::string Without_Last_End = Joined(Lines);
    Without_Last_End.pop_back();
    EXPECT_TRUE(Read_Signature_File(Without_Last_End).Ok);
}

TEST(Signature_File, Writes_What_It_Reads) {
    TPackage_Signature Signature;
    Signature.Key_Id = "0123456789ABCDEF";
    // From k = 16 on the sum passes 0xFF and the cast keeps the low byte, so the digest runs F0 to
    // FF and then 00 to 0F, which also covers bytes whose first hex digit is 0.
    for (size_t k = 0; k < 32; ++k)
        Signature.Package_Sha256[k] = static_cast<uint8_t>(0xF0 + k);
    Signature.Package_Size = 1;
    Signature.Package_Title = ""; // a header may have an empty title
    // The highest sequence must be accepted; one more is among the refused cases below.
    Signature.Sequence = Max_Signature_Sequence;
    Signature.Signed_Time = Signature_Time_Text(2024, 2, 29, 23, 59, 59);
    EXPECT_EQ(Signature.Signed_Time, "2024-02-29T23:59:59Z");
    EXPECT_EQ(Signature_Time_Text(7, 1, 2, 3, 4, 5), "0007-01-02T03:04:05Z");
    // All bits set gives base64 text made almost wholly of "/", a character that the good file's
    // signature does not contain.
    Signature.Signature.fill(0xFF);
    const std::string Lines = Signature_Lines(Signature);
    // The text to be signed is made first and the signature is added to it afterwards, because the
    // signature covers exactly these lines and cannot be part of them.
    const std::string Text = Signature_File_Text(Lines, Signature.Signature);
    const TSignature_Reading Reading = Read_Signature_File(Text);
    ASSERT_TRUE(Reading.Ok) << Reading.Error << "\n" << Text;
    EXPECT_EQ(Reading.Signature.Key_Id, Signature.Key_Id);
    EXPECT_EQ(Reading.Signature.Package_Sha256, Signature.Package_Sha256);
    EXPECT_EQ(Reading.Signature.Package_Size, 1u);
    EXPECT_EQ(Reading.Signature.Package_Title, "");
    EXPECT_EQ(Reading.Signature.Sequence, Max_Signature_Sequence);
    EXPECT_EQ(Reading.Signature.Signed_Time, "2024-02-29T23:59:59Z");
    EXPECT_EQ(Reading.Signature.Signature, Signature.Signature);
    // The writer's lines and the reader's signed bytes must be identical, byte for byte, or a
    // signature made over the one would not fit the other.
    EXPECT_EQ(Reading.Signature.Signed_Bytes, Lines);
    // Seven lines come before the signature, and the seventh ends with LF as well.
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), '\n'), 7);
}

// One bad file and the message expected for it. Error is compared in full, so a change of wording
// in the reader has to be repeated here.
struct TMalformation {
    const char* What;
    int Line;        // the line to replace (1-8), or 0 to take Whole as the file
    std::string New; // the new line (without its end), or the whole file
    const char* Error;
};

// Uses only Line and New. Line counts from 1 and the vector from 0, hence the subtraction; New
// must come without a line end because Joined adds one.
std::string Apply(const TMalformation& Case) {
    if (Case.Line == 0) return Case.New;
    std::vector<std::string> Lines = Good_Lines();
    Lines[static_cast<size_t>(Case.Line - 1)] = Case.New;
    return Joined(Lines);
}

std::string Without_Line(int Line) {
    std::vector<std::string> Lines = Good_Lines();
    Lines.erase(Lines.begin() + (Line - 1));
    return Joined(Lines);
}

// The extra line takes the number Line and the rest move down, so the message is expected to name
// the added line itself.
std::string With_Line_Before(int Line, const std::string& Extra) {
    std::vector<std::string> Lines = Good_Lines();
    Lines.insert(Lines.begin() + (Line - 1), Extra);
    return Joined(Lines);
}

TEST(Signature_File, Refuses_Every_Malformation_Naming_Its_Line) {
    const std::string Good = Joined(Good_Lines());
    const std::string Sig_Prefix = "signature: ";
    // These are 88 characters: 84 for the first 63 bytes, then "Pw==" for the last byte, 0x3F.
    // Cutting at 86 drops only the padding, cutting at 84 drops the last byte. Putting "x" for "w"
    // sets one of the four bits that belong to no byte, so a lenient decoder would still return
    // the same 64 bytes.
    const std::string Good_Signature = Good_Lines()[7].substr(Sig_Prefix.size());
    const TMalformation Cases[] = {
        {"empty file", 0, "", "line 1: \"parvel-signature:\" is missing"},
        {"byte-order mark", 0, "\xEF\xBB\xBF" + Good, "line 1: a byte-order mark"},
        {"longer than 4096 bytes", 5, "package: " + std::string(4096, 'x'),
         "the file has 4403 bytes, more than 4096"},
        {"lone CR inside a line", 5, "package: a\rb", "line 5: a CR that is not followed by LF"},
        {"lone CR at the very end", 0, Good + "\r", "line 9: a CR that is not followed by LF"},
        {"invalid UTF-8", 5, "package: f\xFCr", "line 5: not valid UTF-8"},
        {"overlong UTF-8", 5, "package: \xC0\xAF", "line 5: not valid UTF-8"},
        {"tab in the title", 5, "package: a\tb", "line 5: a control character"},
        {"NUL in a line", 2,
         std::string("key: 9AC94DB9\0"
                     "11DE5D5D",
                     21),
         "line 2: a control character"},
        {"other version", 1, "parvel-signature: 2", "line 1: the format version is not 1"},
        {"version with leading zero", 1, "parvel-signature: 01", "line 1: the format version is not 1"},
        {"no blank after the colon", 2, "key:9AC94DB911DE5D5D", "line 2: one blank must follow \"key:\""},
        {"two blanks after the colon", 2, "key:  9AC94DB911DE5D5D",
         "line 2: the key id is not 16 upper-case hex digits"},
        {"lower-case key id", 2, "key: 9ac94db911de5d5d",
         "line 2: the key id is not 16 upper-case hex digits"},
        {"short key id", 2, "key: 9AC94DB911DE5D5", "line 2: the key id is not 16 upper-case hex digits"},
        {"upper-case digest", 3,
         "package-sha256: 00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF",
         "line 3: package-sha256 is not 64 lower-case hex digits"},
        {"long digest", 3,
         "package-sha256: 00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff00",
         "line 3: package-sha256 is not 64 lower-case hex digits"},
        {"size with leading zero", 4, "package-size: 09427892",
         "line 4: package-size is not a decimal number"},
        {"size with sign", 4, "package-size: +9427892", "line 4: package-size is not a decimal number"},
        {"empty size", 4, "package-size: ", "line 4: package-size is not a decimal number"},
        {"size with trailing blank", 4, "package-size: 5 ", "line 4: package-size is not a decimal number"},
        {"size beyond 64 bits", 4, "package-size: 18446744073709551616",
         "line 4: package-size is not a decimal number"},
        {"sequence 0", 6, "sequence: 0",
         "line 6: sequence is not a decimal number from 1 to 9223372036854775807"},
        {"sequence beyond the highest", 6, "sequence: 9223372036854775808",
         "line 6: sequence is not a decimal number from 1 to 9223372036854775807"},
        {"negative sequence", 6, "sequence: -1",
         "line 6: sequence is not a decimal number from 1 to 9223372036854775807"},
        {"sequence in hex", 6, "sequence: 0x10",
         "line 6: sequence is not a decimal number from 1 to 9223372036854775807"},
        {"29 February of a common year", 7, "signed: 2026-02-29T05:20:41Z",
         "line 7: signed is not a UTC time YYYY-MM-DDTHH:MM:SSZ"},
        {"29 February 1900", 7, "signed: 1900-02-29T05:20:41Z",
         "line 7: signed is not a UTC time YYYY-MM-DDTHH:MM:SSZ"},
        {"month 13", 7, "signed: 2026-13-01T05:20:41Z",
         "line 7: signed is not a UTC time YYYY-MM-DDTHH:MM:SSZ"},
        {"hour 24", 7, "signed: 2026-12-16T24:00:00Z",
         "line 7: signed is not a UTC time YYYY-MM-DDTHH:MM:SSZ"},
        {"second 60", 7, "signed: 2026-12-16T23:59:60Z",
         "line 7: signed is not a UTC time YYYY-MM-DDTHH:MM:SSZ"},
        {"local time", 7, "signed: 2026-12-16T05:20:41+01:00",
         "line 7: signed is not a UTC time YYYY-MM-DDTHH:MM:SSZ"},
        {"blank for T", 7, "signed: 2026-12-16 05:20:41Z",
         "line 7: signed is not a UTC time YYYY-MM-DDTHH:MM:SSZ"},
        {"lower-case z", 7, "signed: 2026-12-16T05:20:41z",
         "line 7: signed is not a UTC time YYYY-MM-DDTHH:MM:SSZ"},
        {"signature without padding", 8, Sig_Prefix + Good_Signature.substr(0, 86),
         "line 8: signature is not the base64 text of 64 bytes"},
        {"signature of 63 bytes", 8, Sig_Prefix + Good_Signature.substr(0, 84),
         "line 8: signature is not the base64 text of 64 bytes"},
        {"signature with bits beyond its bytes", 8, Sig_Prefix + Good_Signature.substr(0, 85) + "x==",
         "line 8: signature is not the base64 text of 64 bytes"},
        {"URL-safe alphabet", 8, Sig_Prefix + "-" + Good_Signature.substr(1),
         "line 8: signature is not the base64 text of 64 bytes"},
        {"signature split by a blank", 8,
         Sig_Prefix + Good_Signature.substr(0, 44) + " " + Good_Signature.substr(44),
         "line 8: signature is not the base64 text of 64 bytes"},
        {"a second key line", 0, With_Line_Before(3, "key: 9AC94DB911DE5D5D"),
         "line 3: a second \"key:\" line"},
        {"size missing", 0, Without_Line(4), "line 4: \"package-size:\" is missing (found \"package:\")"},
        {"lines swapped", 0, With_Line_Before(2, Good_Lines()[2]),
         "line 2: \"key:\" is missing (found \"package-sha256:\")"},
        {"an unknown line", 0, With_Line_Before(3, "comment: made by hand"),
         "line 3: unknown line where \"package-sha256:\" belongs"},
        {"a blank line inside", 0, With_Line_Before(8, ""),
         "line 8: unknown line where \"signature:\" belongs"},
        {"name in upper case", 1, "Parvel-Signature: 1",
         "line 1: unknown line where \"parvel-signature:\" belongs"},
        {"signature line missing", 0, Without_Line(8), "line 8: \"signature:\" is missing"},
        {"a line after the signature", 0, Good + "sequence: 7\n",
         "line 9: nothing may follow the signature line"},
        {"a blank line at the end", 0, Good + "\n", "line 9: nothing may follow the signature line"},
    };
    // EXPECT lets the loop go on after a failure, and What tells which case it was.
    for (const TMalformation& Case : Cases) {
        const TSignature_Reading Reading = Read_Signature_File(Apply(Case));
        EXPECT_FALSE(Reading.Ok) << Case.What;
        EXPECT_EQ(Reading.Error, Case.Error) << Case.What;
    }
}

// Right at the limit is still a signature file.
TEST(Signature_File, Takes_A_File_Of_Exactly_4096_Bytes) {
    const size_t Others = Joined(Good_Lines()).size() - Good_Lines()[4].size();
    const std::string Title(Max_Signature_File_Size - Others - std::string("package: ").size(), 'x');
    const std::string Text = Apply({"", 5, "package: " + Title, ""});
    // Guards the arithmetic above; with a wrong size the two checks below would say nothing about
    // the limit.
    ASSERT_EQ(Text.size(), Max_Signature_File_Size);
    EXPECT_TRUE(Read_Signature_File(Text).Ok);
    EXPECT_FALSE(Read_Signature_File(Text + "\n").Ok);
}

} // namespace

namespace {

// The fuzzer's seeds are good files; every input it ever broke the readers with is kept and must
// end with a result or a message naming its line.
TEST(Signature_File, Fuzz_Seeds_Read_And_Findings_End_With_A_Message) {
    const std::filesystem::path Fuzz = PARVEL_FUZZ_DIR;
    auto Read_File = [](const std::filesystem::path& Path) {
        // Binary mode matters where text mode would turn CR LF into LF, since the reader judges
        // line ends. A file that cannot be opened yields an empty string, which the reader
        // refuses, so an unreadable seed fails the test.
        std::ifstream File(Path, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
    };
    for (const auto& Entry : std::filesystem::directory_iterator(Fuzz / "signature_seeds")) {
        if (Entry.path().extension() != ".sig") continue;
        const TSignature_Reading Reading = Read_Signature_File(Read_File(Entry.path()));
        EXPECT_TRUE(Reading.Ok) << Entry.path() << ": " << Reading.Error;
    }
    for (const auto& Entry : std::filesystem::directory_iterator(Fuzz / "signature_regressions")) {
        const std::string Bytes = Read_File(Entry.path());
        const TSignature_Reading Reading = Read_Signature_File(Bytes);
        // Exactly one of the two must hold: a success without a message or a refusal with one.
        // Both or neither makes the sides equal and fails.
        EXPECT_NE(Reading.Ok, !Reading.Error.empty()) << Entry.path();
        // Files over the size limit are left out because their message gives the byte count and
        // names no line.
        if (!Reading.Ok && Bytes.size() <= Max_Signature_File_Size) {
            EXPECT_TRUE(Reading.Error.starts_with("line ")) << Entry.path() << ": " << Reading.Error;
        }
    }
}

} // namespace
