#include "tools/texts/error_proc.h"

#include "tools/texts/utf8_text.h"

#include <cstdio>

namespace {

// Until the start-up points Error_Proc at the message box, errors go to the console.
void Write_Error_To_Stderr(const std::u16string& Text) {
    const std::string line = Utf16_To_Utf8(Text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace

TError_Proc Error_Proc = Write_Error_To_Stderr;
