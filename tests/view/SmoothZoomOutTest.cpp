// SmoothZoomOut: the same zooms on two views, one nearest and one smooth. Everything but the
// display bitmap's pixel values must agree (sizes, picture extent, scroll, the frame with its
// thumbs, errors), and the smooth view's pixels must be the linear-light reduction of the
// zoom's source along each axis that shrank.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "qximageview/engine/AreaReduction.h"
#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Canvas.h"
#include "qximageview/platform/graphics/Exceptions.h"
#include "tests/CaseNames.h"
#include "tests/MemoryLimitScope.h"
#include "tests/view/ViewTestSupport.h"

namespace qx {
namespace {

using test::PrintTo;
using testing_support::MakePicture;
using testing_support::ViewOnWindow;

using Step = std::function<void(TQXImageEffectView&)>;

struct ZoomCase {
  const char* name;
  bool compounding;
  std::vector<Step> steps;
};

void Fit(TQXImageEffectView& v) {
  v.FitToView();
}
Step Band(TRect r) {
  return [r](TQXImageEffectView& v) { v.ZoomToRect(r); };
}
Step At(double factor) {
  return [factor](TQXImageEffectView& v) { v.ZoomAt(factor, TPoint{60, 80}); };
}
Step Size(int32_t w, int32_t h) {
  return [w, h](TQXImageEffectView& v) { v.ZoomToSize(w, h, TPoint{3, 5}); };
}
void Wide(TQXImageEffectView& v) {
  v.SetKeepAspect(false);
}

const ZoomCase kCases[] = {
    {"fit", false, {Fit}},
    {"band larger than the area, then wheel out twice",
     false,
     {Band(TRect{0, 0, 290, 410}), At(0.8), At(0.8)}},
    {"zoom in stays nearest", false, {Band(TRect{20, 30, 117, 127})}},
    {"just under 100 %", false, {Size(314, 414)}},
    {"one pixel", false, {Size(1, 1)}},
    {"columns shrink, rows grow", false, {Wide, Band(TRect{0, 0, 600, 90})}},
    {"compounded zoom-outs follow the last result", true, {At(0.7), At(0.6), Size(40, 50)}},
    {"compounded out, in and out", true, {At(0.5), Band(TRect{10, 10, 60, 70}), At(0.5)}},
};

struct Outcome {
  std::string error;
  int32_t w = 0, h = 0;
  TPoint scroll;
  TRect imageRect;
};

Outcome Play(ViewOnWindow& on, const Step& step) {
  Outcome out;
  try {
    step(on.view);
  } catch (const Exception& e) {
    out.error = e.what();
  }
  out.w = on.view.DisplayBitmap().Width();
  out.h = on.view.DisplayBitmap().Height();
  out.scroll = on.view.ScrollPos();
  out.imageRect = on.view.ImageRect();
  return out;
}

class SmoothZoomOut : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(SmoothZoomOut, ChangesOnlyThePixelValuesOfShrunkAxes) {
  const ZoomCase& c = GetParam();
  auto picture = MakePicture();
  ViewOnWindow nearest, smooth;
  smooth.view.SetSmoothZoomOut(true);
  for (ViewOnWindow* v : {&nearest, &smooth}) {
    v->view.SetUseOriginalBitmap(!c.compounding);
    v->view.SetBitmap(picture.get());
  }
  int step = 0;
  for (const Step& s : c.steps) {
    SCOPED_TRACE("step " + std::to_string(++step));
    TBitmap source;
    source.Assign(&smooth.view.ZoomSource());
    const Outcome a = Play(nearest, s), b = Play(smooth, s);
    EXPECT_EQ(b.error, a.error);
    ASSERT_EQ(b.w, a.w);
    ASSERT_EQ(b.h, a.h);
    EXPECT_EQ(b.scroll, a.scroll);
    EXPECT_EQ(b.imageRect, a.imageRect);
    // The expected pixels: averaged along a side that shrank, the nearest pixel along the other.
    const TBitmap& shown = smooth.view.DisplayBitmap();
    const bool columns = shown.Width() < source.Width(), rows = shown.Height() < source.Height();
    TBitmap expected;
    if (columns || rows) {
      reduction::Reduce(source, expected, shown.Width(), shown.Height(), columns, rows);
    } else {
      ResizeAndStretchDraw(expected, shown.Width(), shown.Height(), source);
    }
    int off = 0;
    for (int32_t y = 0; y < shown.Height(); ++y)
      for (int32_t x = 0; x < shown.Width(); ++x)
        off += shown.PixelColor(x, y) != expected.PixelColor(x, y);
    EXPECT_EQ(off, 0);
    // The frame: strips, corner square and thumbs agree pixel for pixel; inside the picture
    // area only the display bitmap's pixels differ.
    for (ViewOnWindow* v : {&nearest, &smooth}) {
      v->view.Invalidate();
      v->host.RunPaintCycle();
    }
    const TRect area = smooth.view.ViewRect();
    int frameOff = 0;
    for (int32_t y = 0; y < ViewOnWindow::kH; ++y) {
      for (int32_t x = 0; x < ViewOnWindow::kW; ++x) {
        if (PtInRect(area, TPoint{x, y})) continue;
        const int32_t wx = ViewOnWindow::kLeft + x, wy = ViewOnWindow::kTop + y;
        frameOff += nearest.window.Surface().PixelColor(wx, wy) !=
                    smooth.window.Surface().PixelColor(wx, wy);
      }
    }
    EXPECT_EQ(frameOff, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Zooms, SmoothZoomOut, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ZoomCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// A zoom past the memory limit fails alike and leaves both views as they were.
TEST(SmoothZoomOutErrors, APastLimitZoomFailsAsTheNearestOne) {
  auto picture = MakePicture();
  ViewOnWindow nearest, smooth;
  smooth.view.SetSmoothZoomOut(true);
  for (ViewOnWindow* v : {&nearest, &smooth}) {
    v->view.SetKeepAspect(false);
    v->view.SetBitmap(picture.get());
    v->view.FitToView();
  }
  const test::MemoryLimitScope limit(int64_t{2} << 20);
  // Rows shrink while columns grow past the limit.
  const Step wide = Band(TRect{0, 0, 2, 600});
  const Outcome a = Play(nearest, wide), b = Play(smooth, wide);
  EXPECT_FALSE(a.error.empty());
  EXPECT_EQ(b.error, a.error);
  EXPECT_EQ(b.w, a.w);
  EXPECT_EQ(b.h, a.h);
  EXPECT_EQ(b.scroll, a.scroll);
}

}  // namespace
}  // namespace qx
