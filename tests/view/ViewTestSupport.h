#pragma once

// What the view tests share: the demo-sized picture and a view placed on a window whose paint
// cycles run when the test says so.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qximageview/platform/controls/Controls.h"
#include "qximageview/platform/controls/MemoryHost.h"
#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Colors.h"
#include "qximageview/platform/graphics/Types.h"
#include "qximageview/view/QX_ImageEffectView.h"
#include "tests/platform/controls/MouseLog.h"

namespace qx::testing_support {

constexpr int32_t kPictureW = 315, kPictureH = 415;

// A different colour for every pixel of the picture, none of them white, silver or black, so
// that a pixel taken from the wrong place, or a frame pixel, shows.
inline TColor PictureColor(int32_t x, int32_t y) {
  return RGB(static_cast<uint8_t>(x & 0xFF), static_cast<uint8_t>(y & 0xFF),
             static_cast<uint8_t>(0x40 + (x >> 8) + 2 * (y >> 8)));
}

inline std::unique_ptr<TBitmap> MakePicture(int32_t w = kPictureW, int32_t h = kPictureH) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b->SetPixelColor(x, y, PictureColor(x, y));
  return b;
}

// The mouse events as every mouse test writes them.
using test::ButtonEventText;
using test::MoveEventText;
using test::PointText;
using test::RecordEvents;
using test::ShiftLetters;

inline std::string RectText(const TRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) +
         "," + std::to_string(r.Bottom);
}

// A window that records where it paints its own background.
class RecordingWindow : public TWinControl {
 public:
  using TWinControl::TWinControl;
  std::vector<TRect> Backgrounds;

 protected:
  void PaintBackground(const TRect& rect) override {
    Backgrounds.push_back(rect);
    TWinControl::PaintBackground(rect);
  }
};

// A view that counts its resets and paints, whoever calls them.
class CountingView : public TQXImageEffectView {
 public:
  using TQXImageEffectView::TQXImageEffectView;
  int Resets = 0;
  int Paints = 0;
  void DblClick() override {
    ++Resets;
    TQXImageEffectView::DblClick();
  }
  void Paint() override {
    ++Paints;
    TQXImageEffectView::Paint();
  }
};

// The view at the demo's size, 201 x 305, at (10, 12) on a 240 x 340 window.
struct ViewOnWindow {
  static constexpr TColor kWindowColor = RGB(10, 200, 30);
  static constexpr int32_t kLeft = 10, kTop = 12, kW = 201, kH = 305;

  ViewOnWindow() {
    window.SetColor(kWindowColor);
    window.SetBounds(0, 0, 240, 340);
    window.SetClientSize(240, 340);
    view.SetBounds(kLeft, kTop, kW, kH);
    view.SetParent(&window);
  }

  // The colours of the view's area on a bitmap of the window's size, row by row.
  static std::vector<TColor> ViewArea(const TBitmap& b) {
    std::vector<TColor> out;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) out.push_back(b.PixelColor(kLeft + x, kTop + y));
    return out;
  }

  RecordingWindow window{nullptr};
  TMemoryHost host{window};
  CountingView view{nullptr};
};

}  // namespace qx::testing_support
