// What the reader refuses and what the writer refuses, each with its message.
#include "package_test_support.h"

#include <gtest/gtest.h>

namespace {

const std::u16string Cannot_Convert = u"\r\nDatei kann nicht konvertiert werden !";
// Built from Cannot_Convert, which therefore has to be defined before it.
const std::u16string Area_Exceeded =
    u"Der Inhalt des Pakets ist gr\u00f6\u00dfer als der Speicher von 25.000.000 Bytes" + Cannot_Convert;

std::string Block_Lines(const std::vector<uint8_t>& Content) {
    std::string Lines;
    Append_Block_Lines(Compressed(Content), Lines);
    return Lines;
}

// All names come first, then all targets: a count of 2 gives T,U,W,2,n,n,C:\f1,C:\f2 and two empty
// lists. With 0 the lists follow the count directly.
std::string Header_For(int File_Count) {
    std::string Plain = "T,U,W," + std::to_string(File_Count);
    for (int k = 1; k <= File_Count; ++k)
        Plain += ",n";
    for (int k = 1; k <= File_Count; ++k)
        Plain += ",C:\\f" + std::to_string(k);
    return Header_Line(Plain + ",,");
}

// Block k holds the single byte k. The plus line stands in front of each block but the first, so
// none trails at the end.
std::string Blocks(int Count) {
    std::string Lines;
    for (int k = 1; k <= Count; ++k)
        Lines += (k > 1 ? "+\r\n" : "") + Block_Lines({static_cast<uint8_t>(k)});
    return Lines;
}

struct TReader_Refusal {
    const char* Name;
    std::string Package;
    // Compared with the start of the message only, so a case may leave out the rest of a longer
    // one.
    std::u16string Failure_Starts_With;
};

// The stream is changed before it is cut into lines, so the line checksums fit the damaged bytes
// and the damage is left for the unpacking to find.
std::string Stream_Lines_Changed(const std::function<void(std::vector<uint8_t>&)>& Change) {
    std::vector<uint8_t> Stream = Compressed(std::vector<uint8_t>(3000, 'q'));
    Change(Stream);
    std::string Lines;
    Append_Block_Lines(Stream, Lines);
    return Lines;
}

TEST(Reader_Refuses, What_It_Cannot_Read_Soundly) {
    // The area holds 25,000,000 bytes. 20,000,000 + 5,000,001 is one too many once unpacked. After
    // 24,950,000 there are 50,000 left, too few for the stream of 60,000 random bytes, which
    // hardly shrink. A plus line at the end opens block 2 without data, and that counts as an
    // unfinished stream, just like an empty body.
    const std::vector<TReader_Refusal> Cases = {
        {"eleven blocks", Header_For(10) + Blocks(11),
         u"Das Paket enth\u00e4lt mehr als 10 Dateien" + Cannot_Convert},
        {"more blocks than targets", Header_For(2) + Blocks(3),
         u"Das Paket enth\u00e4lt mehr Dateien als Zieldateien (2)" + Cannot_Convert},
        {"blocks but no targets", Header_For(0) + Blocks(1),
         u"Das Paket enth\u00e4lt mehr Dateien als Zieldateien (0)" + Cannot_Convert},
        {"content beyond the area",
         Header_For(2) + Block_Lines(std::vector<uint8_t>(20'000'000)) + "+\r\n" +
             Block_Lines(std::vector<uint8_t>(5'000'001)),
         Area_Exceeded},
        {"compressed bytes beyond the area",
         Header_For(2) + Block_Lines(std::vector<uint8_t>(24'950'000)) + "+\r\n" +
             Block_Lines(Random_Bytes(60'000, 3)),
         Area_Exceeded},
        {"empty body", Header_For(1), u"Block 1 kann nicht entpackt werden: Datenstrom unvollst\u00e4ndig"},
        {"plus line at the end", Header_For(2) + Blocks(1) + "+\r\n",
         u"Block 2 kann nicht entpackt werden: Datenstrom unvollst\u00e4ndig"},
        {"truncated stream", Header_For(1) + Stream_Lines_Changed([](auto& S) { S.resize(S.size() - 3); }),
         u"Block 1 kann nicht entpackt werden: Datenstrom unvollst\u00e4ndig"},
        {"damaged check value", Header_For(1) + Stream_Lines_Changed([](auto& S) { S.back() ^= 1; }),
         u"Block 1 kann nicht entpackt werden: incorrect data check"},
        {"damaged zlib header", Header_For(1) + Stream_Lines_Changed([](auto& S) { S[0] = 0x12; }),
         u"Block 1 kann nicht entpackt werden: incorrect header check"},
        {"bytes after the stream's end",
         Header_For(1) + Stream_Lines_Changed([](auto& S) { S.push_back(0); }),
         u"Block 1 kann nicht entpackt werden: Daten hinter dem Ende des Datenstroms"},
    };
    for (const TReader_Refusal& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const TRead_Outcome Read = Read_Bytes(Case.Package);
        EXPECT_FALSE(Read.Ok);
        EXPECT_EQ(Read.Failure.substr(0, Case.Failure_Starts_With.size()), Case.Failure_Starts_With);
        EXPECT_LE(Read.Package.File_Count, Max_Package_Files + 1);
    }
}

TEST(Reader_Refuses, A_First_Line_Beyond_Its_Limit) {
    // There is no line end in these bytes, so the reader has to give up at the limit by itself.
    const TRead_Outcome Read = Read_Bytes(std::string(Max_Header_Line_Length + 10, 'x'));
    EXPECT_FALSE(Read.Ok);
    EXPECT_EQ(Read.Failure, u"Die Kopfzeile ist zu lang" + Cannot_Convert);
}

struct TWriter_Refusal {
    const char* Name;
    // Gets the two-file base built in the loop below and changes what the case is about.
    std::function<void(TPackage_Description&, std::vector<std::vector<uint8_t>>&)> Change;
    std::u16string Refusal_Starts_With;
};

TEST(Writer_Refuses, What_The_Format_Cannot_Carry) {
    const std::vector<TWriter_Refusal> Cases = {
        {"comma in the title", [](auto& D, auto&) { D.Title = u"A, B"; },
         u"title: a \",\" cannot stand in a header field"},
        {"comma in a target", [](auto& D, auto&) { D.Files[0].Target = u"C:\\a,b"; }, u"target 1: a \",\""},
        {"outside the code page", [](auto& D, auto&) { D.Welcome_Text = u"\u4e2d"; },
         u"welcome: character U+4E2D is not in the header's code page"},
        {"control character", [](auto& D, auto&) { D.Title = u"a\tb"; }, u"title: control character U+0009"},
        {"hash in the second target", [](auto& D, auto&) { D.Files[1].Target = u"#C:\\b"; },
         u"target 2: \"#\" may only stand at the start of the first target"},
        {"hash inside the first target", [](auto& D, auto&) { D.Files[0].Target = u"C:\\a#"; },
         u"target 1: \"#\""},
        {"hash in the title", [](auto& D, auto&) { D.Title = u"Update #3"; }, u"title: \"#\""},
        {"caret in a rename path", [](auto& D, auto&) { D.Rename_Paths = {u"C:\\a^b"}; }, u"rename: \"^\""},
        {"eleven files",
         [](auto& D, auto& C) {
             // Both lists grow together, so the limit of ten is what is hit and not a difference
             // between the two counts.
             D.Files.resize(11, {u"C:\\x", u""});
             C.resize(11);
         },
         u"a package holds at most 10 files, not 11"},
        {"no files",
         [](auto& D, auto& C) {
             D.Files.clear();
             C.clear();
         },
         u"a package needs at least one file"},
        {"content beyond the area", [](auto&, auto& C) { C[1].resize(25'000'001 - C[0].size()); },
         u"the files hold 25000001 bytes"},
        {"last block's compressed bytes beyond the area",
         [](auto&, auto& C) {
             // Together the files hold 24,960,000 bytes, within the limit, so the sum of the
             // contents is not what refuses. The 40,000 bytes left are fewer than the stream of
             // the second file takes, since random bytes hardly shrink.
             C[0].assign(24'900'000, 0);
             C[1] = Random_Bytes(60'000, 4);
         },
         u"file 2 does not fit"},
    };
    for (const TWriter_Refusal& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TPackage_Description Description;
        Description.Title = u"T";
        // A # may open the first target, and the base uses that, so the hash cases are refused for
        // the # they add and not for this one.
        Description.Files = {{u"#C:\\RQ\\", u"a"}, {u"C:\\b", u"b"}};
        std::vector<std::vector<uint8_t>> Contents = {{1, 2, 3}, {4}};
        Case.Change(Description, Contents);
        // Taken after Change, because resizing or assigning the vectors there could leave earlier
        // spans pointing at freed memory.
        std::vector<std::span<const uint8_t>> Spans(Contents.begin(), Contents.end());
        std::string Package;
        std::u16string Refusal;
        EXPECT_FALSE(Build_Package(Description, Spans, Package, Refusal));
        EXPECT_EQ(Refusal.substr(0, Case.Refusal_Starts_With.size()), Case.Refusal_Starts_With);
    }
}

} // namespace
