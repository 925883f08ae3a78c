// Windows-1252 for systems without an ANSI code page of their own.
#include "package/ansi_code_page.h"

#include "tools/texts/windows_1252.h"

std::u16string Ansi_To_Text(std::string_view Bytes) {
    return Windows_1252_To_Utf16(Bytes);
}

bool Text_To_Ansi(std::u16string_view Text, std::string& Bytes) {
    return Utf16_To_Windows_1252(Text, Bytes);
}
