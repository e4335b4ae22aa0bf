// Centred placement and the background: a display bitmap smaller than the picture area sits in
// its middle on that axis, and the frame, the maps, the band zoom and the crop selection all
// follow the offset. Off by default, the top-left placement on white.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>

#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Colors.h"
#include "tests/view/ViewTestSupport.h"

namespace qx {
namespace {

using testing_support::MakePicture;
using testing_support::ViewOnWindow;

constexpr TColor kBackground = RGB(40, 50, 60);

struct PlacementCase {
  const char* name;
  int32_t pictureW, pictureH;
  bool fit;  // fitted to the area (KeepAspect: one axis fills it), else at natural size
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
  *os << c.name;
}

const PlacementCase kCases[] = {
    {"smaller on both axes", 60, 45, false}, {"narrower only", 51, 400, false},
    {"shorter only", 300, 31, false},        {"larger, fitted", 315, 415, true},
    {"odd leftovers", 193, 297, false},      {"larger, not fitted", 315, 415, false},
};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, CentredDisplayIsFollowedByFrameMapsBandAndSelection) {
  const PlacementCase& c = GetParam();
  auto picture = MakePicture(c.pictureW, c.pictureH);
  ViewOnWindow on;
  TQXImageEffectView& v = on.view;
  v.SetHorizontalAlignment(paCenter);
  v.SetVerticalAlignment(paCenter);
  v.SetBackgroundColor(kBackground);
  v.SetBitmap(picture.get());
  if (c.fit) v.FitToView();
  on.host.RunPaintCycle();

  const TRect area = v.Layout().PictureArea;
  const int64_t dw = v.DisplayBitmap().Width(), dh = v.DisplayBitmap().Height();
  const int64_t ox = dw < area.Width() ? (area.Width() - dw) / 2 : 0;
  const int64_t oy = dh < area.Height() ? (area.Height() - dh) / 2 : 0;
  EXPECT_EQ(v.DisplayOrigin(), (TPoint{static_cast<int32_t>(ox), static_cast<int32_t>(oy)}));

  // Every pixel of the picture area: the display pixel through the offset, else the background;
  // the picture pixel the map names is the one drawn there.
  const TBitmap& surface = on.window.Surface();
  int wrong = 0, mapWrong = 0;
  for (int32_t y = area.Top; y < area.Bottom; ++y) {
    for (int32_t x = area.Left; x < area.Right; ++x) {
      const int64_t dx = x - area.Left - ox + v.ScrollPos().X;
      const int64_t dy = y - area.Top - oy + v.ScrollPos().Y;
      const bool onDisplay = dx >= 0 && dy >= 0 && dx < dw && dy < dh;
      const TColor want = onDisplay ? v.DisplayBitmap().PixelColor(static_cast<int32_t>(dx),
                                                                   static_cast<int32_t>(dy))
                                    : kBackground;
      // The corner square's silver reaches one pixel into the area.
      const bool corner = PtInRect(NormalizedRect(v.Layout().CornerShape), TPoint{x, y});
      wrong +=
          !corner && surface.PixelColor(ViewOnWindow::kLeft + x, ViewOnWindow::kTop + y) != want;
      const TPoint p = v.PicturePixelAt(TPoint{x, y});
      if (p.X < 0) {
        mapWrong += onDisplay && !PtInRect(NormalizedRect(v.Layout().CornerShape), TPoint{x, y});
      } else {
        mapWrong += !onDisplay ||
                    (!c.fit && (p != TPoint{static_cast<int32_t>(dx), static_cast<int32_t>(dy)}));
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(mapWrong, 0);
  long double px = 0, py = 0;
  ASSERT_TRUE(v.MapToPicture(area.Left + ox, area.Top + oy, px, py));
  EXPECT_DOUBLE_EQ(static_cast<double>(px), v.ScrollPos().X * static_cast<double>(c.pictureW) / dw);
  EXPECT_DOUBLE_EQ(static_cast<double>(py), v.ScrollPos().Y * static_cast<double>(c.pictureH) / dh);

  // A crop band over the shown picture selects the picture pixels under it.
  if (!c.fit) {
    v.SetCropMode(true);
    const TPoint from{static_cast<int32_t>(area.Left + ox + 3),
                      static_cast<int32_t>(area.Top + oy + 2)};
    const TPoint to{from.X + 12, from.Y + 9};
    auto onWindow = [](TPoint p) {
      return TPoint{p.X + ViewOnWindow::kLeft, p.Y + ViewOnWindow::kTop};
    };
    on.window.MousePress(mbRight, TShiftState{ssRight}, onWindow(from), false);
    on.window.MouseMoveTo(TShiftState{ssRight}, onWindow(to));
    on.window.MouseRelease(mbRight, TShiftState{}, onWindow(to));
    const TRect selected = v.SelectionInPicture();
    const int32_t sx = v.ScrollPos().X, sy = v.ScrollPos().Y;
    EXPECT_EQ(selected, (TRect{3 + sx, 2 + sy, 15 + sx, 11 + sy}));
    v.SetCropMode(false);
  }

  // The band zoom of a band over the shown picture gives the zoom of the same band on a
  // top-left view, shifted by the offset.
  ViewOnWindow plain;
  plain.view.SetBitmap(picture.get());
  if (c.fit) plain.view.FitToView();
  const TRect band{20, 15, 70, 60};
  plain.view.ZoomToBand(band);
  v.ZoomToBand(TRect{static_cast<int32_t>(band.Left + ox), static_cast<int32_t>(band.Top + oy),
                     static_cast<int32_t>(band.Right + ox),
                     static_cast<int32_t>(band.Bottom + oy)});
  EXPECT_EQ(v.DisplayBitmap().Width(), plain.view.DisplayBitmap().Width());
  EXPECT_EQ(v.DisplayBitmap().Height(), plain.view.DisplayBitmap().Height());
  EXPECT_EQ(v.ScrollPos(), plain.view.ScrollPos());
}

INSTANTIATE_TEST_SUITE_P(Sizes, Placement, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PlacementCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// The defaults are the control's: top-left on white, the offset zero whatever the sizes.
TEST(PlacementDefaults, TopLeftOnWhite) {
  ViewOnWindow on;
  EXPECT_EQ(on.view.HorizontalAlignment(), paStart);
  EXPECT_EQ(on.view.VerticalAlignment(), paStart);
  EXPECT_EQ(on.view.BackgroundColor(), clWhite);
  auto picture = MakePicture(40, 30);
  on.view.SetBitmap(picture.get());
  EXPECT_EQ(on.view.DisplayOrigin(), (TPoint{0, 0}));
  on.host.RunPaintCycle();
  EXPECT_EQ(on.window.Surface().PixelColor(ViewOnWindow::kLeft + 100, ViewOnWindow::kTop + 100),
            clWhite);
}

}  // namespace
}  // namespace qx
