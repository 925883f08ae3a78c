// Colours, modal results and border styles of the window layer, named as the forms use them.
#pragma once

#include <windows.h>

using TColor = COLORREF;

// Colours in the platform's blue-green-red order; clBtnFace follows the system's setting.
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clAqua = 0xFFFF00;
// A marker, not a colour: resolved through GetSysColor(COLOR_BTNFACE) when painted.
inline constexpr TColor clBtnFace = 0xFF00000F;

// Resolves clBtnFace to the system colour; other values stand for themselves.
TColor Resolve_Color(TColor Color);

inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;

enum TBorderStyle { bsSizeable, bsDialog, bsSingle };
