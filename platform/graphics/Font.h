#pragma once

#include <cstdint>
#include <string>

#include "qximageview/CoreExport.h"
#include "qximageview/platform/graphics/Colors.h"

namespace qx {

/// The character set a form asks of a font; the Qt binding takes any font with the characters.
enum TFontCharset : uint8_t {
  ANSI_CHARSET = 0,       ///< Western European.
  DEFAULT_CHARSET = 1,    ///< The system's own.
  HANGEUL_CHARSET = 129,  ///< Korean.
};

/// The style of a font; all off by default.
struct QX_CORE_EXPORT TFontStyles {
  bool Bold = false;       ///< Bold weight.
  bool Italic = false;     ///< Slanted.
  bool Underline = false;  ///< Underlined.
  bool StrikeOut = false;  ///< Struck through.
  /// Whether all four agree.
  friend bool operator==(const TFontStyles&, const TFontStyles&) = default;
};

/// A font as a form describes it. A negative Height is the character height in pixels, a
/// positive one the cell height (characters plus internal leading).
struct QX_CORE_EXPORT TFont {
  TFontCharset Charset = DEFAULT_CHARSET;  ///< The character set asked for.
  TColor Color = clWindowText;             ///< The colour of the text.
  int32_t Height = -11;                    ///< In pixels; see above.
  std::string Name = "MS Sans Serif";      ///< The family name, UTF-8; the binding substitutes.
  TFontStyles Style;                       ///< Bold, italic, underline, strike-out.
  /// Whether every field agrees.
  friend bool operator==(const TFont&, const TFont&) = default;
};

}  // namespace qx
