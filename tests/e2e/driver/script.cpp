/*
 * Turns script text into numbered lists of words and converts strings between UTF-8 and UTF-16.
 * Parse_Script widens the whole text first, cuts it at line feeds and hands each piece to
 * Split_Line, whose first failure ends the parse. Visible is for display only: it writes \r where
 * a script has {CR}.
 */
#include "tests/e2e/driver/script.h"

#include <windows.h>

#include <string_view>
#include <utility>

namespace e2e {

std::wstring Widen(const std::string& Utf8) {
    // MultiByteToWideChar treats a zero length as an error, so empty input must return before it.
    if (Utf8.empty()) return {};
    // This call only measures. The explicit length means no terminator is counted: the two bytes
    // of "é" give n = 1.
    int n = MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), static_cast<int>(Utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), static_cast<int>(Utf8.size()), out.data(), n);
    return out;
}

std::string Narrow(const std::wstring& Text) {
    if (Text.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

std::wstring Visible(const std::wstring& Text) {
    std::wstring out;
    for (wchar_t c : Text) {
        switch (c) {
        case L'\r':
            out += L"\\r";
            break;
        case L'\n':
            out += L"\\n";
            break;
        case L'\t':
            out += L"\\t";
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {

// Backslashes stay literal so that Windows paths need no doubling.
const std::pair<std::wstring_view, std::wstring_view> Escapes[] = {
    {L"{CR}", L"\r"}, {L"{LF}", L"\n"}, {L"{TAB}", L"\t"}, {L"{Q}", L"\""}};

bool Split_Line(const std::wstring& Line, std::vector<std::wstring>& Words, std::wstring& Reason) {
    size_t i = 0;
    while (i < Line.size()) {
        wchar_t c = Line[i];
        // Counting the carriage return as a blank lets scripts with CRLF line ends parse like
        // those with LF.
        if (c == L' ' || c == L'\t' || c == L'\r') {
            ++i;
            continue;
        }
        // Tested only where a word would start: "a #b" gives the word a, while "a#b" stays one
        // word.
        if (c == L'#') return true;
        std::wstring word;
        if (c != L'"') {
            while (i < Line.size() && Line[i] != L' ' && Line[i] != L'\t' && Line[i] != L'\r')
                word += Line[i++];
            Words.push_back(word);
            continue;
        }
        ++i;
        bool closed = false;
        while (i < Line.size()) {
            if (Line[i] == L'"') {
                closed = true;
                ++i;
                break;
            }
            bool escaped = false;
            // An escape is decoded before its characters can be taken singly, so {Q} adds a
            // quotation mark without closing the word. Unknown names such as {X} stay as written.
            for (const auto& [name, value] : Escapes) {
                if (Line.compare(i, name.size(), name) == 0) {
                    word += value;
                    i += name.size();
                    escaped = true;
                    break;
                }
            }
            if (!escaped) word += Line[i++];
        }
        if (!closed) {
            Reason = L"quote not closed";
            return false;
        }
        Words.push_back(word);
    }
    return true;
}

} // namespace

std::vector<Script_Line> Parse_Script(const std::string& Utf8_Text, std::wstring& Error) {
    std::vector<Script_Line> lines;
    std::wstring text = Widen(Utf8_Text);
    size_t start = 0;
    int number = 0;
    // With "a\nb" the pieces start at 0 and 2; the last one ends at size 3, which moves start to 4
    // and stops the loop.
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        ++number;
        Script_Line line;
        line.Number = number;
        std::wstring reason;
        if (!Split_Line(text.substr(start, end - start), line.Words, reason)) {
            Error = L"script line " + std::to_wstring(number) + L": " + reason;
            // Lines already parsed are dropped as well. Error is not touched on success, so
            // callers that test it must pass it in empty.
            return {};
        }
        // Blank and comment lines are left out but still counted, so Number matches the line in
        // the script.
        if (!line.Words.empty()) lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

} // namespace e2e
