// Dressing a font object with one of the unit's two presets.
#pragma once

#include "winui/font.h"

#include <cstdint>

// Kind 0: Standard_Font, kind 1: Fixed_Font. Sets face, size and style, in this order; the colour
// and every other attribute stay as they were.
void Set_Tools_Font(uint8_t Kind, TFont& Font);
