// The tool's commands run in process: what they write, what they refuse and their exit codes.
#include "package/ansi_code_page.h"
#include "package/body_line.h"
#include "package/header_line.h"
#include "tools/texts/utf8_text.h"
#include "txepack/signing_commands.h"
#include "txepack/txepack.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <cstdio>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct TRun {
    int Exit_Code;
    std::string Out;
    std::string Err;
};

TRun Run_Tool(const std::vector<std::string>& Arguments) {
    std::ostringstream Out, Err;
    TTool_Console Console{Out, Err, false};
    const int Code = Run_Txepack(Arguments, Console);
    return {Code, Out.str(), Err.str()};
}

// A data line with its checksum, as the writer would write it.
std::string Data_Line_For(std::string_view Encoded) {
    char Digits[5];
    std::snprintf(Digits, sizeof Digits, "%04X", static_cast<unsigned>(Line_Checksum(Encoded)));
    return std::string(Encoded) + Digits + "\r\n";
}

// A header text in the code page the reader takes it in.
std::string Ansi(std::u16string_view Text) {
    std::string Bytes;
    EXPECT_TRUE(Text_To_Ansi(Text, Bytes));
    return Bytes;
}

class Txepack : public ::testing::Test {
  protected:
    fs::path Work;

    void SetUp() override {
        std::random_device Random;
        Work = fs::temp_directory_path() / ("txepack_test_" + std::to_string(Random()));
        fs::create_directories(Work);
        std::string Binary;
        for (int B = 0; B < 256; ++B)
            Binary.push_back(static_cast<char>(B));
        Write_File(Work / "program.bin", Binary + Binary);
        Write_File(Work / "hello.txt", "hello");
        Write_File(Work / "empty.bin", "");
    }
    void TearDown() override { fs::remove_all(Work); }

    std::string Path(const char* Name) const { return (Work / Name).string(); }

    TRun Build_From(std::string_view Manifest, const char* Package = "p.txe") {
        Write_File(Work / "p.manifest", Manifest);
        return Run_Tool({"build", Path("p.manifest"), "-o", Path(Package)});
    }
};

const char* const Good_Manifest = "; sample\n"
                                  "title = RQ-Update f\xC3\xBCr \xC3\x96"
                                  "fen\n"
                                  "mode = U\n"
                                  "welcome = Welcome~Willkommen\n"
                                  "file = #C:\\RQ5\\RQ_0001.Exe | program.bin | Server\n"
                                  "file = C:\\RQ5\\hello.txt | hello.txt\n"
                                  "file = C:\\RQ5\\empty.bin | empty.bin\n"
                                  "rename = C:\\RQ5\\rq.ini\n"
                                  "copy = C:\\RQ5\\a.db\n"
                                  "copy = C:\\RQ5\\b.db\n";

TEST_F(Txepack, Build_List_Verify_And_Extract_Agree) {
    const TRun Built = Build_From(Good_Manifest);
    ASSERT_EQ(Built.Exit_Code, Exit_Ok) << Built.Err;

    const TRun Listed = Run_Tool({"list", Path("p.txe")});
    EXPECT_EQ(Listed.Exit_Code, Exit_Ok) << Listed.Err;
    EXPECT_EQ(Listed.Out.substr(0, Listed.Out.find("Blocks:")),
              "Title:         RQ-Update f\xC3\xBCr \xC3\x96"
              "fen\n"
              "Package_Mode:  U\n"
              "Welcome_Text:  Welcome~Willkommen\n"
              "File_Count:    3\n"
              "  1  name \"Server\"  target \"#C:\\RQ5\\RQ_0001.Exe\"\n"
              "  2  name \"\"  target \"C:\\RQ5\\hello.txt\"\n"
              "  3  name \"\"  target \"C:\\RQ5\\empty.bin\"\n"
              "Rename_List:   C:\\RQ5\\rq.ini\n"
              "Copy_List:     C:\\RQ5\\a.db^C:\\RQ5\\b.db\n");
    EXPECT_NE(Listed.Out.find("  3  compressed 8 bytes, inflated 0 bytes\n"), std::string::npos)
        << Listed.Out;

    const TRun Verified = Run_Tool({"verify", Path("p.txe")});
    EXPECT_EQ(Verified.Exit_Code, Exit_Ok) << Verified.Err;
    EXPECT_TRUE(Verified.Out.ends_with("\nfiles=3 bytes=517 result=ok\n") ||
                Verified.Out == "files=3 bytes=517 result=ok\n")
        << Verified.Out;

    const TRun Extracted = Run_Tool({"extract", Path("p.txe"), Path("out")});
    ASSERT_EQ(Extracted.Exit_Code, Exit_Ok) << Extracted.Err;
    EXPECT_EQ(Read_File(Work / "out" / "RQ_0001.Exe"), Read_File(Work / "program.bin"));
    EXPECT_EQ(Read_File(Work / "out" / "hello.txt"), "hello");
    EXPECT_TRUE(fs::exists(Work / "out" / "empty.bin"));
    EXPECT_EQ(fs::file_size(Work / "out" / "empty.bin"), 0u);
}

TEST_F(Txepack, The_Same_Manifest_Gives_The_Same_Package) {
    ASSERT_EQ(Build_From(Good_Manifest, "a.txe").Exit_Code, Exit_Ok);
    ASSERT_EQ(Build_From(Good_Manifest, "b.txe").Exit_Code, Exit_Ok);
    EXPECT_EQ(Read_File(Work / "a.txe"), Read_File(Work / "b.txe"));
}

TEST_F(Txepack, Usage_Errors_Exit_With_2_And_Help_With_0) {
    const std::vector<std::vector<std::string>> Usage_Errors = {
        {},
        {"frobnicate"},
        {"build", "m"},
        {"build", "-o", "p"},
        {"build", "m", "-o"},
        {"build", "m", "n", "-o", "p"},
        {"list"},
        {"verify", "a", "b"},
        {"extract", "p"},
        {"extract", "p", "d", "e"},
        {"extract", "--force", "p", "d"},
        {"extract", "--overwrite", "p"},
    };
    for (const auto& Arguments : Usage_Errors) {
        const TRun Result = Run_Tool(Arguments);
        EXPECT_EQ(Result.Exit_Code, Exit_Usage) << testing::PrintToString(Arguments);
        EXPECT_NE(Result.Err.find("Usage: txepack"), std::string::npos);
    }
    // Every help names the options and the exit codes.
    std::vector<std::string> Commands = {"build", "list", "verify", "extract"};
    for (const TTool_Command& Each : Signing_Commands())
        Commands.push_back(Each.Name);
    for (const std::string& Command : Commands) {
        const TRun Help = Run_Tool({Command, "--help"});
        EXPECT_EQ(Help.Exit_Code, Exit_Ok) << Command;
        EXPECT_EQ(Help.Out.rfind(std::string("Usage: txepack ") + Command, 0), 0u) << Command;
        EXPECT_NE(Help.Out.find("Options:\n"), std::string::npos) << Command;
        EXPECT_TRUE(std::regex_search(Help.Out, std::regex("\n  -h, --help +this text\n"))) << Command;
        EXPECT_NE(Help.Out.find("Exit codes: 0 "), std::string::npos) << Command;
        EXPECT_NE(Help.Out.find(", 2 usage error.\n"), std::string::npos) << Command;
    }
    EXPECT_NE(Run_Tool({"build", "-h"}).Out.find("  -o PACKAGE"), std::string::npos);
    EXPECT_NE(Run_Tool({"extract", "-h"}).Out.find("  --overwrite  replace"), std::string::npos);
    const TRun Main_Help = Run_Tool({"--help"});
    EXPECT_EQ(Main_Help.Exit_Code, Exit_Ok);
    EXPECT_NE(Main_Help.Out.find("Exit codes: 0 done, 1 failed (with a message), 2 usage error."),
              std::string::npos);
}

TEST_F(Txepack, A_Refused_Build_Leaves_The_Old_Package_Alone) {
    Write_File(Work / "p.txe", "old package");
    const TRun Result = Build_From("title = A, B\nfile = C:\\x | hello.txt\n");
    EXPECT_EQ(Result.Exit_Code, Exit_Failure);
    EXPECT_NE(Result.Err.find("title: a \",\" cannot stand in a header field"), std::string::npos)
        << Result.Err;
    EXPECT_EQ(Read_File(Work / "p.txe"), "old package");
    EXPECT_EQ(Part_Files(Work), std::vector<std::string>{});
}

TEST_F(Txepack, Failures_Exit_With_1_And_Say_Why) {
    struct TCase {
        const char* Manifest;
        const char* Message;
    };
    const std::vector<TCase> Cases = {
        {"title = T\nfile = C:\\x | missing.bin\n", "cannot read"},
        {"title = T\nfiel = C:\\x | hello.txt\n", "p.manifest: line 2: unknown key \"fiel\""},
        {"title = T\n", "the manifest names no file"},
        {"title = T\nfile = C:\\x | \xE4.bin\n", "line 2: the text is no valid UTF-8"},
        {"title = T\nfile = C:\\x | hello.txt\nfile = C:\\y#z | hello.txt\n", "target 2: \"#\""},
        {"title = T\nfile = C:\\x | hello.txt\nwelcome = \xE4\xB8\xAD\n", "not in the header's code page"},
    };
    for (const TCase& Case : Cases) {
        const TRun Result = Build_From(Case.Manifest);
        EXPECT_EQ(Result.Exit_Code, Exit_Failure) << Case.Manifest;
        EXPECT_NE(Result.Err.find(Case.Message), std::string::npos) << Result.Err;
    }
    std::string Eleven = "title = T\n";
    for (int k = 0; k < 11; ++k)
        Eleven.append("file = C:\\f").append(std::to_string(k)).append(" | hello.txt\n");
    EXPECT_NE(Build_From(Eleven).Err.find("at most 10 files, not 11"), std::string::npos);
}

TEST_F(Txepack, Verify_Gives_The_Installers_Message) {
    ASSERT_EQ(Build_From(Good_Manifest).Exit_Code, Exit_Ok);
    std::string Package = Read_File(Work / "p.txe");
    const size_t Second_Line = Package.find("\r\n") + 2;
    Package[Second_Line] = static_cast<char>(Package[Second_Line] == 'x' ? 'y' : 'x');
    Write_File(Work / "p.txe", Package);
    const TRun Result = Run_Tool({"verify", Path("p.txe")});
    EXPECT_EQ(Result.Exit_Code, Exit_Failure);
    EXPECT_NE(Result.Err.find("Checksummenfehler in Zeile 1Soll: "), std::string::npos) << Result.Err;
    EXPECT_NE(Result.Err.find("\r\nDatei kann nicht konvertiert werden !"), std::string::npos);
    EXPECT_EQ(Result.Out, "files=0 bytes=0 result=failed\n");

    // A damaged last block: the blocks before it are counted.
    Package = Read_File(Work / "p.txe");
    Package[Second_Line] = static_cast<char>(Package[Second_Line] == 'x' ? 'y' : 'x');
    const size_t Last_Plus = Package.rfind("+\r\n");
    Package.resize(Last_Plus + 3);
    Package += Data_Line_For("x");
    Write_File(Work / "p.txe", Package);
    const TRun Damaged = Run_Tool({"verify", Path("p.txe")});
    EXPECT_EQ(Damaged.Exit_Code, Exit_Failure);
    EXPECT_EQ(Damaged.Out, "files=2 bytes=517 result=failed\n");

    const TRun Missing = Run_Tool({"verify", Path("none.txe")});
    EXPECT_EQ(Missing.Exit_Code, Exit_Failure);
    EXPECT_NE(Missing.Err.find("Kann Datei nicht \xC3\xB6"
                               "ffnen"),
              std::string::npos);
}

TEST_F(Txepack, Extract_Keeps_Everything_Inside_Its_Directory) {
    // A package from another writer may name targets freely; only the file name counts.
    auto Package_With_Targets = [&](const std::vector<std::string>& Targets) {
        std::string Header = "T,U,W," + std::to_string(Targets.size());
        for (size_t k = 0; k < Targets.size(); ++k)
            Header += ",";
        for (const std::string& Target : Targets)
            Header += "," + Target;
        std::string Manifest = "title = T\n";
        for (size_t k = 0; k < Targets.size(); ++k)
            Manifest.append("file = C:\\f").append(std::to_string(k)).append(" | hello.txt\n");
        EXPECT_EQ(Build_From(Manifest).Exit_Code, Exit_Ok);
        std::string Package = Read_File(Work / "p.txe");
        Package.replace(0, Package.find("\r\n"), Scramble_Header(Header + ",,"));
        Write_File(Work / "p.txe", Package);
    };

    Package_With_Targets({"..\\..\\evil.txt", "C:/a/../up.txt", "#D:name.txt"});
    const TRun Good = Run_Tool({"extract", Path("p.txe"), Path("out")});
    ASSERT_EQ(Good.Exit_Code, Exit_Ok) << Good.Err;
    EXPECT_TRUE(fs::exists(Work / "out" / "evil.txt"));
    EXPECT_TRUE(fs::exists(Work / "out" / "up.txt"));
    EXPECT_TRUE(fs::exists(Work / "out" / "name.txt"));
    EXPECT_FALSE(fs::exists(Work / "evil.txt"));

    struct TCase {
        std::vector<std::string> Targets;
        const char* Message;
    };
    const std::vector<TCase> Refused = {
        {{"C:\\RQ\\"}, "block 1: the target \"C:\\RQ\\\" gives no usable file name: no file name"},
        {{"C:\\RQ\\.."}, "gives no usable file name: \"..\" is no file name"},
        {{"C:\\a.txt", "C:\\RQ\\a?b"},
         "block 2: the target \"C:\\RQ\\a?b\" gives no usable file name: \"a?b\" holds \"?\""},
        {{"C:\\RQ\\NUL.txt"}, "\"NUL.txt\" is a device name on Windows"},
        {{"C:\\a\\same.txt", "C:\\b\\SAME.TXT"},
         "blocks 1 and 2: \"same.txt\" and \"SAME.TXT\" are one file on Windows"},
        {{"C:\\x.dat", Ansi(u"C:\\a\\\u00c4.txt"), Ansi(u"D:\\\u00e4.txt")},
         "blocks 2 and 3: \"\xC3\x84.txt\" and \"\xC3\xA4.txt\" are one file on Windows"},
        {{"C:\\a\\read.me", "C:\\b\\read.me. "},
         "blocks 1 and 2: \"read.me\" and \"read.me. \" are one file"},
    };
    for (const TCase& Case : Refused) {
        Package_With_Targets(Case.Targets);
        const TRun Result = Run_Tool({"extract", Path("p.txe"), Path("refused")});
        EXPECT_EQ(Result.Exit_Code, Exit_Failure);
        EXPECT_NE(Result.Err.find(Case.Message), std::string::npos) << Result.Err;
        EXPECT_FALSE(fs::exists(Work / "refused"));
    }
}

fs::path Utf8_Path(const std::string& Name) {
    std::u16string Text;
    Utf8_To_Utf16(Name, Text);
    return fs::path(Text);
}

// A folder's files (UTF-8 names) and their contents; folders as "<folder>".
std::map<std::string, std::string> Folder_Content(const fs::path& Folder) {
    std::map<std::string, std::string> Content;
    for (const auto& Entry : fs::directory_iterator(Folder))
        Content[Utf16_To_Utf8(Entry.path().filename().u16string())] =
            Entry.is_directory() ? "<folder>" : Read_File(Entry.path());
    return Content;
}

TEST_F(Txepack, Extract_Never_Overwrites_By_Surprise) {
    ASSERT_EQ(Build_From("title = T\n"
                         "file = C:\\RQ5\\hello.txt | hello.txt\n"
                         "file = C:\\RQ5\\\xC3\x84.txt | empty.bin\n")
                  .Exit_Code,
              Exit_Ok);
    using TFolder = std::map<std::string, std::string>;
    struct TCase {
        const char* Name;
        TFolder Before;
        bool Overwrite;
        int Exit_Code;
        std::vector<std::string> Messages;
        TFolder After; // empty: as before
    };
    const std::string Ae = "\xC3\x84.txt", ae = "\xC3\xA4.txt";
    const std::vector<TCase> Cases = {
        {"other names stay",
         {{"hello.txt.bak", "keep"}},
         false,
         Exit_Ok,
         {},
         {{"hello.txt.bak", "keep"}, {"hello.txt", "hello"}, {Ae, ""}}},
        {"the same name",
         {{"hello.txt", "old"}},
         false,
         Exit_Failure,
         {"block 1: \"hello.txt\" would overwrite \"hello.txt\" in ",
          "\nnothing written; --overwrite replaces such a file under its existing name"},
         {}},
        {"one file on Windows",
         {{ae, "old"}, {"HELLO.TXT", "old"}},
         false,
         Exit_Failure,
         {"block 1: \"hello.txt\" would overwrite \"HELLO.TXT\" in ",
          "block 2: \"" + Ae + "\" would overwrite \"" + ae + "\" in ", "out (one file on Windows)\n"},
         {}},
        {"a trailing dot and blank",
         {{"hello.txt. ", "old"}},
         false,
         Exit_Failure,
         {"block 1: \"hello.txt\" would overwrite \"hello.txt. \" in "},
         {}},
        {"replaced under the existing names",
         {{ae, "old"}, {"Hello.Txt", "old"}, {"other", "keep"}},
         true,
         Exit_Ok,
         {},
         {{ae, ""}, {"Hello.Txt", "hello"}, {"other", "keep"}}},
        {"replaced with a trailing dot",
         {{"hello.txt.", "old"}},
         true,
         Exit_Ok,
         {},
         {{"hello.txt.", "hello"}, {Ae, ""}}},
        {"two existing names for one",
         {{"hello.txt", "old"}, {"HELLO.txt", "old"}},
         true,
         Exit_Failure,
         {"block 1: \"hello.txt\" is one file on Windows with each of \"HELLO.txt\" and \"hello.txt\" in ",
          "; refused even with --overwrite\nnothing written"},
         {}},
        {"a folder",
         {{"HELLO.txt", "<folder>"}},
         true,
         Exit_Failure,
         {"block 1: \"hello.txt\" would overwrite the folder \"HELLO.txt\" in "},
         {}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const fs::path Out = Work / "out";
        fs::remove_all(Out);
        fs::create_directories(Out);
        for (const auto& [Name, Content] : Case.Before) {
            if (Content == "<folder>")
                fs::create_directories(Out / Utf8_Path(Name));
            else
                Write_File(Out / Utf8_Path(Name), Content);
        }
        // Windows keeps neither two names that differ in case nor trailing dots and blanks.
        if (Folder_Content(Out) != Case.Before) {
            std::cout << "(case \"" << Case.Name << "\" skipped: this file system cannot hold those names)\n";
            continue;
        }
        std::vector<std::string> Arguments = {"extract", Path("p.txe"), Out.string()};
        if (Case.Overwrite) Arguments.insert(Arguments.begin() + 1, "--overwrite");
        const TRun Result = Run_Tool(Arguments);
        EXPECT_EQ(Result.Exit_Code, Case.Exit_Code) << Result.Err;
        for (const std::string& Message : Case.Messages)
            EXPECT_NE(Result.Err.find(Message), std::string::npos) << Result.Err;
        EXPECT_EQ(Folder_Content(Out), Case.After.empty() ? Case.Before : Case.After);
    }
}

} // namespace
