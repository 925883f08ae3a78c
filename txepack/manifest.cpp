/*
 * Reads a manifest line by line into a package description and a parallel list of source files.
 * Each line is trimmed, split at its first "=", checked as UTF-8 and then handled by its key; the
 * first fault ends the reading with a message. The caller's TManifest is added to, not cleared, so
 * it should arrive empty, and after a failure it keeps what earlier lines put in.
 */
#include "txepack/manifest.h"

#include "tools/texts/utf8_text.h"

namespace {

// Dropping "\r" as well lets lines that end in CR LF read like those with LF alone.
std::string_view Trim(std::string_view Text) {
    const size_t First = Text.find_first_not_of(" \t\r");
    if (First == std::string_view::npos) return {};
    const size_t Last = Text.find_last_not_of(" \t\r");
    return Text.substr(First, Last - First + 1);
}

// The parts are views into Value, trimmed but kept when empty: "a | | b" gives "a", "" and "b",
// and an empty value gives one empty part.
std::vector<std::string_view> Split_Bars(std::string_view Value) {
    std::vector<std::string_view> Parts;
    size_t Start = 0;
    for (;;) {
        const size_t Bar = Value.find('|', Start);
        Parts.push_back(Trim(Value.substr(Start, Bar == std::string_view::npos ? Bar : Bar - Start)));
        if (Bar == std::string_view::npos) return Parts;
        Start = Bar + 1;
    }
}

} // namespace

bool Parse_Manifest(std::string_view Text, const std::filesystem::path& Base_Directory, TManifest& Manifest,
                    std::string& Error) {
    // A byte order mark left in place would become part of the first line's key.
    if (Text.starts_with("\xEF\xBB\xBF")) Text.remove_prefix(3);
    bool Seen_Title = false, Seen_Mode = false, Seen_Welcome = false;
    size_t Line_Start = 0;
    int Line_Number = 0;
    while (Line_Start < Text.size()) {
        size_t Line_End = Text.find('\n', Line_Start);
        if (Line_End == std::string_view::npos) Line_End = Text.size();
        const std::string_view Line = Trim(Text.substr(Line_Start, Line_End - Line_Start));
        Line_Start = Line_End + 1;
        ++Line_Number;
        auto Fail = [&](const std::string& Message) {
            Error = "line " + std::to_string(Line_Number) + ": " + Message;
            return false;
        };
        // ";" starts a comment only at the head of a line; "title = a;b" keeps it. Skipped lines
        // are still counted, so messages give the line as an editor shows it.
        if (Line.empty() || Line.front() == ';') continue;

        // Only the first "=" separates, so a value may contain more of them.
        const size_t Equals = Line.find('=');
        if (Equals == std::string_view::npos) return Fail("expected \"key = value\"");
        const std::string Key(Trim(Line.substr(0, Equals)));
        const std::string_view Value = Trim(Line.substr(Equals + 1));
        std::u16string Value_Text;
        if (!Utf8_To_Utf16(Value, Value_Text)) return Fail("the text is no valid UTF-8");

        auto Once = [&](bool& Seen) {
            if (Seen) return Fail("\"" + Key + "\" may be given only once");
            Seen = true;
            return true;
        };
        TPackage_Description& Description = Manifest.Description;
        if (Key == "title") {
            if (!Once(Seen_Title)) return false;
            Description.Title = Value_Text;
        } else if (Key == "mode") {
            if (!Once(Seen_Mode)) return false;
            // Counts UTF-16 units: an empty value is refused, and so is a character beyond U+FFFF,
            // which takes two.
            if (Value_Text.size() != 1)
                return Fail("the mode is one character (\"U\": take safety copies first)");
            Description.Package_Mode = Value_Text[0];
        } else if (Key == "welcome") {
            if (!Once(Seen_Welcome)) return false;
            Description.Welcome_Text = Value_Text;
        } else if (Key == "file") {
            // Splitting the bytes before conversion is sound because "|" cannot occur inside a
            // longer UTF-8 sequence.
            const std::vector<std::string_view> Parts = Split_Bars(Value);
            if (Parts.size() < 2 || Parts.size() > 3)
                return Fail("expected \"file = TARGET | SOURCE\" or \"file = TARGET | SOURCE | NAME\"");
            TPackage_Description::TFile File;
            std::u16string Source;
            if (!Utf8_To_Utf16(Parts[0], File.Target) || !Utf8_To_Utf16(Parts[1], Source) ||
                (Parts.size() == 3 && !Utf8_To_Utf16(Parts[2], File.Name)))
                return Fail("the text is no valid UTF-8");
            if (File.Target.empty()) return Fail("the target path is empty");
            if (Source.empty()) return Fail("the source file is empty");
            Description.Files.push_back(File);
            const std::filesystem::path Source_Path(Source);
            // Files and Sources grow together, after the checks, so entry k of one belongs to
            // entry k of the other.
            Manifest.Sources.push_back(Source_Path.is_absolute() ? Source_Path
                                                                 : Base_Directory / Source_Path);
        } else if (Key == "rename") {
            if (Value_Text.empty()) return Fail("the path to rename is empty");
            Description.Rename_Paths.push_back(Value_Text);
        } else if (Key == "copy") {
            if (Value_Text.empty()) return Fail("the path to copy is empty");
            Description.Copy_Paths.push_back(Value_Text);
        } else {
            return Fail("unknown key \"" + Key + "\" (title, mode, welcome, file, rename, copy)");
        }
    }
    // An empty "title =" counts as given. These two checks concern the whole text, so their
    // messages name no line.
    if (!Seen_Title) {
        Error = "the manifest names no title";
        return false;
    }
    if (Manifest.Description.Files.empty()) {
        Error = "the manifest names no file";
        return false;
    }
    return true;
}
