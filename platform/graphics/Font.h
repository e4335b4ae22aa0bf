#pragma once

#include <cstdint>
#include <string>

#include "qximageview/CoreExport.h"
#include "qximageview/platform/graphics/Colors.h"

namespace qx {

enum TFontCharset : uint8_t { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, HANGEUL_CHARSET = 129 };

struct QX_CORE_EXPORT TFontStyles {
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  friend bool operator==(const TFontStyles&, const TFontStyles&) = default;
};

/// A font as a form describes it. A negative Height is the character height in pixels, a
/// positive one the cell height (characters plus internal leading).
struct QX_CORE_EXPORT TFont {
  TFontCharset Charset = DEFAULT_CHARSET;
  TColor Color = clWindowText;
  int32_t Height = -11;
  std::string Name = "MS Sans Serif";
  TFontStyles Style;
  friend bool operator==(const TFont&, const TFont&) = default;
};

}  // namespace qx
