#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Colors.h"
#include "qximageview/platform/graphics/Exceptions.h"
#include "qximageview/view/QX_ImageEffectView.h"
#include "tests/CaseNames.h"
#include "tests/view/ExpectedFrame.h"
#include "tests/view/ViewTestSupport.h"

namespace qx {
namespace {

using test::PrintTo;
using testing_support::MakePicture;
using testing_support::ViewOnWindow;
using namespace testing_support::frames;

// ---- The view brought into a state through its public operations -------------------------

using Setup = std::function<void(TQXImageEffectView&, const TBitmap& picture)>;

void Natural(TQXImageEffectView& v, const TBitmap& p) {
  v.SetBitmap(&p);
}
void Zoomed(TQXImageEffectView& v, const TBitmap& p) {
  v.SetBitmap(&p);
  v.ZoomToRect(TRect{50, 60, 147, 157});  // 630 x 830 at (100, 120)
}

struct FrameCase {
  const char* name;
  Setup setup;
  TPoint scroll;  // where the setup leaves the scroll position
};

class PaintedFrame : public ::testing::TestWithParam<FrameCase> {
 protected:
  void SetUp() override {
    picture = MakePicture();
    GetParam().setup(w.view, *picture);
    ASSERT_EQ(w.view.ScrollPos(), GetParam().scroll);
    w.host.RunPaintCycle();
  }
  ViewOnWindow w;
  std::unique_ptr<TBitmap> picture;
};

TEST_P(PaintedFrame, EveryPixelMatchesTheReference) {
  const TQXImageEffectView& v = w.view;
  EXPECT_TRUE(ViewAreaIs(w.window.Surface(),
                         ExpectedFrame(v.DisplayBitmap(), v.ScrollPos(), v.ShowBorder()).Pixels()));
  EXPECT_TRUE(OutsideViewIsBackground(w.window.Surface()));
  EXPECT_TRUE(ViewAreaIs(w.host.Screen, ViewOnWindow::ViewArea(w.window.Surface())));
}

TEST_P(PaintedFrame, LeavesThePictureAreaAndNoSelection) {
  const TRect area = w.view.ShowBorder() ? TRect{0, 0, W - BW, H - BW} : TRect{0, 0, W, H};
  EXPECT_EQ(w.view.ViewRect(), area);
  EXPECT_EQ(w.view.SelectRect(), TRect{});
}

// The window never paints its background under the opaque view.
TEST_P(PaintedFrame, BackgroundIsNeverPaintedUnderTheView) {
  w.view.Invalidate();
  w.host.RunPaintCycle();
  w.window.Invalidate();
  w.host.RunPaintCycle();
  ASSERT_FALSE(w.window.Backgrounds.empty());
  for (const TRect& r : w.window.Backgrounds)
    EXPECT_TRUE(IntersectRect(r, w.view.BoundsRect()).IsEmpty()) << r;
}

INSTANTIATE_TEST_SUITE_P(States, PaintedFrame,
                         ::testing::Values(FrameCase{"NaturalSize", Natural, {0, 0}},
                                           FrameCase{"ZoomedAndScrolled", Zoomed, {100, 120}},
                                           FrameCase{"ZoomedRightToLeft",
                                                     [](TQXImageEffectView& v, const TBitmap& p) {
                                                       v.SetBitmap(&p);
                                                       v.ZoomToRect(TRect{147, 157, 50, 60});
                                                     },
                                                     {294, 314}},
                                           FrameCase{"FittedWithoutAspect",
                                                     [](TQXImageEffectView& v, const TBitmap& p) {
                                                       v.SetBitmap(&p);
                                                       v.SetAutoSize(false);
                                                     },
                                                     {0, 0}},
                                           FrameCase{"FittedWithAspect",
                                                     [](TQXImageEffectView& v, const TBitmap& p) {
                                                       v.SetBitmap(&p);
                                                       v.SetAutoSize(false);
                                                       v.SetKeepAspect(true);
                                                       v.DblClick();
                                                     },
                                                     {0, 0}},
                                           FrameCase{"NeverReset",
                                                     [](TQXImageEffectView& v, const TBitmap& p) {
                                                       v.GetBitmap()->Assign(&p);
                                                     },
                                                     {0, 0}},
                                           FrameCase{"PartlyPastTheEnd",
                                                     [](TQXImageEffectView& v, const TBitmap& p) {
                                                       v.SetBitmap(&p);
                                                       v.ZoomToRect(TRect{250, 300, 347, 397});
                                                     },
                                                     {500, 600}},
                                           FrameCase{"WhollyPastTheEnd",
                                                     [](TQXImageEffectView& v, const TBitmap& p) {
                                                       v.SetBitmap(&p);
                                                       v.ZoomToRect(TRect{400, 500, 497, 597});
                                                     },
                                                     {800, 1000}},
                                           FrameCase{"BeforeTheStart",
                                                     [](TQXImageEffectView& v, const TBitmap& p) {
                                                       v.SetBitmap(&p);
                                                       v.ZoomToRect(TRect{-60, -40, 37, 57});
                                                     },
                                                     {-120, -80}},
                                           FrameCase{"NoBorderNaturalSize",
                                                     [](TQXImageEffectView& v, const TBitmap& p) {
                                                       v.SetBitmap(&p);
                                                       v.SetShowBorder(false);
                                                     },
                                                     {0, 0}},
                                           FrameCase{"NoBorderPartlyPastTheEnd",
                                                     [](TQXImageEffectView& v, const TBitmap& p) {
                                                       v.SetShowBorder(false);
                                                       v.SetBitmap(&p);
                                                       v.ZoomToRect(TRect{250, 300, 347, 397});
                                                     },
                                                     {500, 600}},
                                           FrameCase{"NoBorderEmptyPicture",
                                                     [](TQXImageEffectView& v, const TBitmap&) {
                                                       v.SetShowBorder(false);
                                                       v.SetBitmap(nullptr);
                                                     },
                                                     {0, 0}}),
                         test::CaseName());

// ---- Thumbs, read off the surface ---------------------------------------------------------

struct ThumbCase {
  const char* name;
  Setup setup;
  TRect horizontal, vertical;  // control coordinates, right and bottom exclusive
};

class Thumbs : public ::testing::TestWithParam<ThumbCase> {};

TColor Probe(const ViewOnWindow& w, int32_t x, int32_t y) {
  return w.window.Surface().PixelColor(ViewOnWindow::kLeft + x, ViewOnWindow::kTop + y);
}

// Across, each thumb is white, black, silver, black, white; along, it starts with a black end
// after a white pixel and, where its end is on the control, ends black before a non-black one.
TEST_P(Thumbs, LieWhereTheRatiosPutThem) {
  ViewOnWindow w;
  auto picture = MakePicture();
  GetParam().setup(w.view, *picture);
  w.host.RunPaintCycle();

  const TRect h = GetParam().horizontal;
  const int32_t hx = h.Left + 10;
  EXPECT_EQ(Probe(w, hx, h.Top - 1), clWhite);
  EXPECT_EQ(Probe(w, hx, h.Top), clBlack);
  EXPECT_EQ(Probe(w, hx, h.Top + 1), clSilver);
  EXPECT_EQ(Probe(w, hx, h.Top + 2), clBlack);
  EXPECT_EQ(Probe(w, hx, h.Bottom), clWhite);
  const int32_t hy = h.Top + 1;
  EXPECT_EQ(Probe(w, h.Left - 1, hy), clWhite);
  EXPECT_EQ(Probe(w, h.Left, hy), clBlack);
  EXPECT_EQ(Probe(w, h.Left + 1, hy), clSilver);
  if (h.Right <= W) {
    EXPECT_EQ(Probe(w, h.Right - 2, hy), clSilver);
    EXPECT_EQ(Probe(w, h.Right - 1, hy), clBlack);
    EXPECT_NE(Probe(w, h.Right, hy), clBlack);
  } else {
    EXPECT_EQ(Probe(w, W - 1, hy), clSilver);  // cut off inside the thumb
  }

  const TRect v = GetParam().vertical;
  const int32_t vy = v.Top + 10;
  EXPECT_EQ(Probe(w, v.Left - 1, vy), clWhite);
  EXPECT_EQ(Probe(w, v.Left, vy), clBlack);
  EXPECT_EQ(Probe(w, v.Left + 1, vy), clSilver);
  EXPECT_EQ(Probe(w, v.Left + 2, vy), clBlack);
  EXPECT_EQ(Probe(w, v.Right, vy), clWhite);
  const int32_t vx = v.Left + 1;
  EXPECT_EQ(Probe(w, vx, v.Top - 1), clWhite);
  EXPECT_EQ(Probe(w, vx, v.Top), clBlack);
  EXPECT_EQ(Probe(w, vx, v.Top + 1), clSilver);
  if (v.Bottom <= H) {
    EXPECT_EQ(Probe(w, vx, v.Bottom - 2), clSilver);
    EXPECT_EQ(Probe(w, vx, v.Bottom - 1), clBlack);
    EXPECT_NE(Probe(w, vx, v.Bottom), clBlack);
  } else {
    // Drawn after the corner square, the thumb runs over it to the control's edge.
    EXPECT_EQ(Probe(w, vx, H - BW - 1), clSilver);
    EXPECT_EQ(Probe(w, vx, H - 1), clSilver);
  }
}

INSTANTIATE_TEST_SUITE_P(
    States, Thumbs,
    ::testing::Values(
        ThumbCase{"NaturalSize", Natural, {2, 300, 121, 303}, {196, 2, 199, 212}},
        ThumbCase{"ZoomedAndScrolled", Zoomed, {33, 300, 93, 303}, {196, 45, 199, 148}},
        ThumbCase{"FittedWithoutAspect",
                  [](TQXImageEffectView& v, const TBitmap& p) {
                    v.SetBitmap(&p);
                    v.SetAutoSize(false);
                  },
                  {2, 300, 196, 303},
                  {196, 2, 199, 296}},
        ThumbCase{"NeverReset",
                  [](TQXImageEffectView& v, const TBitmap& p) { v.GetBitmap()->Assign(&p); },
                  {2, 300, 378, 303},
                  {196, 2, 199, 590}}),
    test::CaseName());

// The corner square starts one pixel inside the picture area and covers both strips' ends.
TEST(CornerSquare, StartsOnePixelInsideThePictureArea) {
  ViewOnWindow w;
  auto picture = MakePicture();
  w.view.SetBitmap(picture.get());
  w.host.RunPaintCycle();
  EXPECT_EQ(Probe(w, 192, 296), testing_support::PictureColor(192, 296));
  for (int32_t i = 193; i < W; ++i) {
    EXPECT_EQ(Probe(w, i, 297), clBlack) << i;
    EXPECT_EQ(Probe(w, i, H - 1), clBlack) << i;
  }
  for (int32_t j = 297; j < H; ++j) {
    EXPECT_EQ(Probe(w, 193, j), clBlack) << j;
    EXPECT_EQ(Probe(w, W - 1, j), clBlack) << j;
  }
  for (int32_t j = 298; j < H - 1; ++j)
    for (int32_t i = 194; i < W - 1; ++i) EXPECT_EQ(Probe(w, i, j), clSilver) << i << ", " << j;
}

// ---- Failures -------------------------------------------------------------------------------

struct EmptyDisplay {
  const char* name;
  int32_t w, h;
  int32_t borderWidth;
  const char* message;
};

class PaintFailure : public ::testing::TestWithParam<EmptyDisplay> {};

// A ratio over an empty side stops the paint before the buffer reaches the window.
TEST_P(PaintFailure, NothingOfTheViewReachesTheSurface) {
  const EmptyDisplay c = GetParam();
  ViewOnWindow w;
  auto picture = MakePicture();
  w.view.SetBitmap(picture.get());
  w.host.RunPaintCycle();
  const std::vector<TColor> before = ViewOnWindow::ViewArea(w.window.Surface());

  TBitmap empty;
  empty.SetSize(c.w, c.h);
  w.view.SetBorderWidth(c.borderWidth);
  w.view.SetBitmap(&empty);
  ASSERT_EQ(w.view.DisplayBitmap().Width(), c.w);
  ASSERT_EQ(w.view.DisplayBitmap().Height(), c.h);

  for (const char* how : {"paint cycle", "repaint"}) {
    SCOPED_TRACE(how);
    try {
      if (std::string(how) == "repaint")
        w.view.Repaint();
      else
        w.host.RunPaintCycle();
      ADD_FAILURE() << "no error raised";
    } catch (const EMathError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_TRUE(ViewAreaIs(w.window.Surface(), before));
    EXPECT_TRUE(ViewAreaIs(w.host.Screen, before));
  }
  EXPECT_EQ(w.view.SelectRect(), TRect{});
  EXPECT_EQ(w.view.ViewRect(), (TRect{0, 0, W - c.borderWidth, H - c.borderWidth}));
}

INSTANTIATE_TEST_SUITE_P(
    Displays, PaintFailure,
    ::testing::Values(EmptyDisplay{"NoPixels", 0, 0, BW, "Floating point division by zero"},
                      EmptyDisplay{"WidthZero", 0, 40, BW, "Floating point division by zero"},
                      EmptyDisplay{"HeightZero", 40, 0, BW, "Floating point division by zero"},
                      EmptyDisplay{"WidthZeroAndBorderAsWideAsTheControl", 0, 40, W,
                                   "Invalid floating point operation"}),
    test::CaseName());

// ---- When the frame reaches the surface and the screen --------------------------------------

TEST(PaintTiming, InvalidateWaitsForThePaintCycleRepaintDoesNot) {
  ViewOnWindow w;
  auto picture = MakePicture();
  w.view.SetBitmap(picture.get());
  w.host.RunPaintCycle();
  const std::vector<TColor> natural = ViewOnWindow::ViewArea(w.window.Surface());
  const size_t backgrounds = w.window.Backgrounds.size();

  w.view.ZoomToRect(TRect{50, 60, 147, 157});
  w.view.Invalidate();
  EXPECT_TRUE(w.host.PaintPending);
  EXPECT_TRUE(ViewAreaIs(w.window.Surface(), natural));
  EXPECT_TRUE(ViewAreaIs(w.host.Screen, natural));
  w.host.RunPaintCycle();
  const std::vector<TColor> zoomed =
      ExpectedFrame(w.view.DisplayBitmap(), w.view.ScrollPos(), true).Pixels();
  EXPECT_TRUE(ViewAreaIs(w.window.Surface(), zoomed));
  EXPECT_TRUE(ViewAreaIs(w.host.Screen, zoomed));

  w.view.ZoomToRect(TRect{147, 157, 50, 60});
  ASSERT_FALSE(w.host.PaintPending);
  EXPECT_TRUE(ViewAreaIs(w.host.Screen, zoomed));
  w.host.Presented.clear();
  w.view.Repaint();
  const std::vector<TColor> reversed =
      ExpectedFrame(w.view.DisplayBitmap(), w.view.ScrollPos(), true).Pixels();
  EXPECT_NE(reversed, zoomed);
  EXPECT_TRUE(ViewAreaIs(w.window.Surface(), reversed));
  EXPECT_TRUE(ViewAreaIs(w.host.Screen, reversed));
  EXPECT_EQ(w.host.Presented, std::vector<TRect>{w.view.BoundsRect()});
  EXPECT_FALSE(w.host.PaintPending);
  // The view's own invalidation and repaint never paint the window's background.
  EXPECT_EQ(w.window.Backgrounds.size(), backgrounds);
}

// A crop band leaves a selection; the next paint, whichever way it comes, clears it.
TEST(PaintClearsSelection, AfterACropBand) {
  ViewOnWindow w;
  auto picture = MakePicture();
  w.view.SetBitmap(picture.get());
  w.view.SetCropMode(true);
  w.host.RunPaintCycle();
  const TPoint origin{ViewOnWindow::kLeft, ViewOnWindow::kTop};
  for (const char* how : {"paint cycle", "repaint"}) {
    SCOPED_TRACE(how);
    const TPoint from{origin.X + 20, origin.Y + 30}, to{origin.X + 80, origin.Y + 95};
    w.window.MousePress(mbRight, TShiftState{ssRight}, from, false);
    w.window.MouseMoveTo(TShiftState{ssRight}, to);
    w.window.MouseRelease(mbRight, TShiftState{}, to);
    EXPECT_EQ(w.view.SelectRect(), (TRect{20, 30, 80, 95}));
    if (std::string(how) == "repaint") {
      w.view.Repaint();
    } else {
      w.view.Invalidate();
      w.host.RunPaintCycle();
    }
    EXPECT_EQ(w.view.SelectRect(), TRect{});
    EXPECT_TRUE(
        ViewAreaIs(w.window.Surface(),
                   ExpectedFrame(w.view.DisplayBitmap(), w.view.ScrollPos(), true).Pixels()));
  }
}

}  // namespace
}  // namespace qx
