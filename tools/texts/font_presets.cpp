/*
 * Holds the two font presets and returns the one a kind number selects.
 */
#include "tools/texts/font_presets.h"

const TFont_Preset Standard_Font = {u"System", 10, false, false, false};
const TFont_Preset Fixed_Font = {u"FixedSys", 9, false, false, false};

const TFont_Preset& Font_Preset(uint8_t Kind) {
    return Kind == 1 ? Fixed_Font : Standard_Font;
}
