// The driver's script: one command per line, words separated by blanks, "quoted" words with the
// escapes {CR} {LF} {TAB} {Q} (a quotation mark), and "#" starting a comment outside quotes.
#pragma once

#include <string>
#include <vector>

namespace e2e {

struct Script_Line {
    int Number = 0;
    std::vector<std::wstring> Words;
};

// Splits UTF-8 script text into lines of words; a malformed line (an open quote)
// fills Error with its number and reason and ends the reading.
std::vector<Script_Line> Parse_Script(const std::string& Utf8_Text, std::wstring& Error);

std::wstring Widen(const std::string& Utf8);
std::string Narrow(const std::wstring& Text);

// Shows control characters as escapes so that mismatches can be read in a log.
std::wstring Visible(const std::wstring& Text);

} // namespace e2e
