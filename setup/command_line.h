// The installer's command line, split into words as the Windows C runtime splits it (portable).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The words of a whole command line, the program's own name first. The name ends at the first
// blank, or is the quoted text when it starts with a quotation mark. The other words are separated
// by blanks and tabs; quotation marks group blanks into a word and are removed; 2n backslashes
// before a quotation mark stand for n backslashes, 2n+1 for n and a literal quotation mark; two
// quotation marks inside a quoted part stand for one; other backslashes are kept as they are.
std::vector<std::u16string> Split_Command_Line(std::u16string_view Line);
