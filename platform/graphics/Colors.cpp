#include "qximageview/platform/graphics/Colors.h"

namespace qx {

TColor ColorToRGB(TColor color) {
  if ((color & clSystemColor) != clSystemColor) return color & 0x00FFFFFF;
  switch (color & 0xFF) {
    case 5:
      return RGB(255, 255, 255);
    case 8:
      return RGB(0, 0, 0);
    case 13:
      return RGB(0, 120, 215);
    case 14:
      return RGB(255, 255, 255);
    case 15:
      return RGB(240, 240, 240);
    default:
      return RGB(0, 0, 0);
  }
}

}  // namespace qx
