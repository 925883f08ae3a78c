/*
 * Sums a body line's encoded bytes, parses the hex digits stored behind them and words the message
 * for a mismatch. Sum and parsed number are both cut to 16 bits, so that they can be compared.
 */
#include "package/body_line.h"

#include "tools/texts/number_text.h"

uint16_t Line_Checksum(std::string_view Encoded_Data) {
    uint16_t Sum = 0;
    // Going through uint8_t keeps bytes from 0x80 up positive where char is signed; "AB" sums to
    // 65 + 66 = 131.
    for (char Ch : Encoded_Data)
        Sum = static_cast<uint16_t>(Sum + static_cast<uint8_t>(Ch));
    return Sum;
}

namespace {

int Hex_Digit_Value(uint8_t Ch) {
    if (Ch >= '0' && Ch <= '9') return Ch - '0';
    if (Ch >= 'A' && Ch <= 'F') return Ch - 'A' + 10;
    if (Ch >= 'a' && Ch <= 'f') return Ch - 'a' + 10;
    return -1;
}

} // namespace

uint16_t Read_Line_Checksum(std::string_view Digits) {
    // Four plain digits, the usual case, without building a text; anything else the tolerant way.
    uint32_t Value = 0;
    bool Plain = true;
    for (char Ch : Digits) {
        const int Digit = Hex_Digit_Value(static_cast<uint8_t>(Ch));
        if (Digit < 0) {
            Plain = false;
            break;
        }
        Value = Value * 16 + static_cast<uint32_t>(Digit);
    }
    // One character that is no hex digit drops the partial Value and hands all of Digits to
    // Read_Hex; "00fF" stays plain and gives 255.
    if (!Plain) {
        std::u16string Text;
        for (char Ch : Digits)
            Text.push_back(static_cast<uint8_t>(Ch));
        Value = Read_Hex(Text);
    }
    return static_cast<uint16_t>(Value);
}

std::u16string Checksum_Error_Text(int64_t Line_Number, uint16_t Expected, uint16_t Computed) {
    std::u16string Text = u"Checksummenfehler in Zeile " + Decimal_Text(Line_Number);
    Text += u"Soll: " + Hex_Word(Expected) + u" Ist: " + Hex_Word(Computed);
    Text += u"\r\nDatei kann nicht konvertiert werden !";
    return Text;
}
