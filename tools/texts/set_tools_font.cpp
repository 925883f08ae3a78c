/*
 * Looks up the preset for Kind once and copies its face, size and style into the caller's font.
 */
#include "tools/texts/set_tools_font.h"

#include "tools/texts/font_presets.h"

void Set_Tools_Font(uint8_t Kind, TFont& Font) {
    const TFont_Preset& Preset = Font_Preset(Kind);
    Font.Set_Name(Preset.Face);
    Font.Set_Size(Preset.Size_Points);
    Font.Set_Style(Preset.Bold, Preset.Italic, Preset.Underline);
}
