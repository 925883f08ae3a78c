// The two fixed font presets with which every control built by the unit is dressed, so that
// built dialogs look alike whatever the forms around them use. Applying one to a font object is
// Set_Tools_Font's business.
#pragma once

#include <cstdint>
#include <string_view>

struct TFont_Preset {
    std::u16string_view Face;
    int Size_Points;
    bool Bold, Italic, Underline;
};

// Labels, buttons and the measuring of message texts.
extern const TFont_Preset Standard_Font;
// Edit fields.
extern const TFont_Preset Fixed_Font;

// Kind 1 is Fixed_Font; 0 (and any kind the program never passes) is Standard_Font.
const TFont_Preset& Font_Preset(uint8_t Kind);
