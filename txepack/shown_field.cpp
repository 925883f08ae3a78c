/*
 * Masks U+0000 to U+001F and U+007F to U+009F before conversion.
 */
#include "txepack/shown_field.h"

#include "tools/texts/utf8_text.h"

std::string Shown_Field(std::u16string Text) {
    for (char16_t& Ch : Text)
        if (Ch < 0x20 || (Ch >= 0x7F && Ch < 0xA0)) Ch = u'?';
    return Utf16_To_Utf8(Text);
}
