#pragma once

#include <cstdint>

#include "qximageview/CoreExport.h"

namespace qx {

/// 0x00BBGGRR for an RGB colour; the high byte 0xFF marks a system colour whose index is the
/// low byte.
using TColor = int32_t;

/// The colour of these red, green and blue intensities (0 to 255).
constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<TColor>(uint32_t{r} | (uint32_t{g} << 8) | (uint32_t{b} << 16));
}
/// The red intensity of an RGB colour (the low byte).
constexpr uint8_t GetRValue(TColor c) {
  return static_cast<uint8_t>(c & 0xFF);
}
/// The green intensity of an RGB colour.
constexpr uint8_t GetGValue(TColor c) {
  return static_cast<uint8_t>((c >> 8) & 0xFF);
}
/// The blue intensity of an RGB colour.
constexpr uint8_t GetBValue(TColor c) {
  return static_cast<uint8_t>((c >> 16) & 0xFF);
}

constexpr TColor clBlack = RGB(0, 0, 0);         ///< Black.
constexpr TColor clWhite = RGB(255, 255, 255);   ///< White.
constexpr TColor clSilver = RGB(192, 192, 192);  ///< Light grey, 192.
constexpr TColor clGray = RGB(128, 128, 128);    ///< Mid grey, 128.
constexpr TColor clRed = RGB(255, 0, 0);         ///< Pure red.
constexpr TColor clLime = RGB(0, 255, 0);        ///< Pure green.
constexpr TColor clBlue = RGB(0, 0, 255);        ///< Pure blue.
constexpr TColor clNone = 0x1FFFFFFF;            ///< No colour: nothing is painted.
constexpr TColor clDefault = 0x20000000;         ///< The default colour of whatever uses it.

/// The mark of a system colour, in the high byte. The system colours below resolve (ColorToRGB)
/// to fixed values, so that headless drawing is the same on every machine.
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clWindowText = clSystemColor | 8;  ///< The text of windows: black.
constexpr TColor clWindow = clSystemColor | 5;  ///< The background of edit fields and lists: white.
constexpr TColor clBtnFace = clSystemColor | 15;  ///< The face of buttons and forms: 240 grey.
/// The background of selected items: RGB(0, 120, 215).
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;  ///< The text of selected items: white.

/// The RGB value of a colour (0x00BBGGRR), system colours resolved to the fixed values above;
/// an unknown system colour is black.
QX_CORE_EXPORT TColor ColorToRGB(TColor color);

}  // namespace qx
