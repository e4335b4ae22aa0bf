#pragma once

// An independent model of the view's frame: what the demo-sized view must show for a display
// bitmap and a scroll position, pixel by pixel, and comparisons of a window's pixels with it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <utility>
#include <vector>

#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Colors.h"
#include "qximageview/platform/graphics/Types.h"
#include "tests/view/ViewTestSupport.h"

namespace qx::testing_support::frames {

constexpr int32_t W = ViewOnWindow::kW, H = ViewOnWindow::kH, BW = 7;

class Frame {
 public:
  Frame() : FPixels(static_cast<size_t>(W) * H, clWhite) {}
  TColor At(int64_t x, int64_t y) const { return FPixels[static_cast<size_t>(y * W + x)]; }
  void Set(int64_t x, int64_t y, TColor c) {
    if (x >= 0 && x < W && y >= 0 && y < H) FPixels[static_cast<size_t>(y * W + x)] = c;
  }
  // Right and bottom exclusive, corners in either order, a one-pixel black ring.
  void Box(int64_t x1, int64_t y1, int64_t x2, int64_t y2, TColor fill) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    for (int64_t y = y1; y < y2; ++y)
      for (int64_t x = x1; x < x2; ++x) {
        const bool ring = x == x1 || x == x2 - 1 || y == y1 || y == y2 - 1;
        Set(x, y, ring ? clBlack : fill);
      }
  }
  const std::vector<TColor>& Pixels() const { return FPixels; }

 private:
  std::vector<TColor> FPixels;
};

inline int64_t RoundProduct(int64_t i, double ratio) {
  return static_cast<int64_t>(std::nearbyint(static_cast<long double>(i) * ratio));
}

inline Frame ExpectedFrame(const TBitmap& display, TPoint scroll, bool showBorder) {
  Frame f;
  const int64_t areaW = showBorder ? W - BW : W, areaH = showBorder ? H - BW : H;
  for (int64_t y = 0; y < areaH; ++y)
    for (int64_t x = 0; x < areaW; ++x) {
      const int64_t sx = scroll.X + x, sy = scroll.Y + y;
      if (sx >= 0 && sx < display.Width() && sy >= 0 && sy < display.Height())
        f.Set(x, y, display.PixelColor(static_cast<int32_t>(sx), static_cast<int32_t>(sy)));
    }
  if (!showBorder) return f;
  f.Box(W - BW, 0, W, H - BW, clWhite);
  f.Box(0, H - BW, W - BW, H, clWhite);
  f.Box(W - BW - 1, H - BW - 1, W, H, clSilver);
  const double rx = static_cast<double>(W - BW) / display.Width();
  f.Box(RoundProduct(scroll.X, rx) + 2, H - BW + 2, RoundProduct(scroll.X + areaW, rx) + 2, H - 2,
        clSilver);
  const double ry = static_cast<double>(H - BW) / display.Height();
  f.Box(W - BW + 2, RoundProduct(scroll.Y, ry) + 2, W - 2, RoundProduct(scroll.Y + areaH, ry) - 2,
        clSilver);
  return f;
}

// Every pixel of the view's area; the first few differences are named.
inline ::testing::AssertionResult ViewAreaIs(const TBitmap& surface,
                                             const std::vector<TColor>& expected) {
  const std::vector<TColor> actual = ViewOnWindow::ViewArea(surface);
  std::ostringstream out;
  int wrong = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    if (actual[i] == expected[i]) continue;
    if (++wrong <= 8)
      out << "\n  (" << i % W << ", " << i / W << "): " << std::hex << actual[i] << " instead of "
          << expected[i] << std::dec;
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " pixels differ:" << out.str();
}

// Everything outside the view is the window's own background.
inline ::testing::AssertionResult OutsideViewIsBackground(const TBitmap& surface) {
  const TRect view{ViewOnWindow::kLeft, ViewOnWindow::kTop, ViewOnWindow::kLeft + W,
                   ViewOnWindow::kTop + H};
  for (int32_t y = 0; y < surface.Height(); ++y)
    for (int32_t x = 0; x < surface.Width(); ++x)
      if (!PtInRect(view, TPoint{x, y}) && surface.PixelColor(x, y) != ViewOnWindow::kWindowColor)
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ")";
  return ::testing::AssertionSuccess();
}

}  // namespace qx::testing_support::frames
