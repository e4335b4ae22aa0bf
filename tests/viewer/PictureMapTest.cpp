// The mapping from the view to the original on a plain view with no window system: the pixel
// named under every point of the picture area is the one the engine's stretch painted there,
// at natural size, after zooms from the original and after zooms that compound.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/qt/QtConvert.h"
#include "qximageview/view/QX_ImageEffectView.h"
#include "tests/view/ViewTestSupport.h"
#include "viewer/Crop.h"
#include "viewer/PictureMap.h"

namespace qx::viewer {
namespace {

using testing_support::MakePicture;
using testing_support::PictureColor;
using testing_support::ViewOnWindow;

// Destination index i of a stretch from s to d pixels takes the source pixel under its centre.
int32_t Nearest(int64_t i, int64_t d, int64_t s) {
  return d == s ? static_cast<int32_t>(i) : static_cast<int32_t>((2 * i + 1) * s / (2 * d));
}

// The original index through a chain of sizes, the original's first.
int32_t ThroughChain(int32_t i, const std::vector<int32_t>& sizes) {
  for (size_t k = sizes.size() - 1; k > 0; --k) i = Nearest(i, sizes[k], sizes[k - 1]);
  return i;
}

class PictureMap : public ::testing::Test {
 protected:
  void SetUp() override {
    picture = MakePicture();
    on.view.SetBitmap(picture.get());
    Paint();
    history.Follow(on.view);
  }
  void Paint() { on.host.RunPaintCycle(); }
  void Zoom(TRect band) {
    on.view.ZoomToRect(band);
    Paint();
    history.Follow(on.view);
  }
  TQXImageEffectView& view() { return on.view; }

  // Every point of the picture area: the readout's original pixel is the one the chain of sizes
  // names, and its colour is that pixel's.
  void ExpectEveryPointMaps(const std::vector<int32_t>& widths,
                            const std::vector<int32_t>& heights) {
    const TRect area = view().ViewRect();
    const TPoint scroll = view().ScrollPos();
    const TBitmap& display = view().DisplayBitmap();
    int checked = 0, failures = 0;
    for (int32_t y = area.Top; y < area.Bottom; ++y)
      for (int32_t x = area.Left; x < area.Right; ++x) {
        const auto readout = ReadoutAt(view(), history, TPoint{x, y});
        const int32_t dx = x + scroll.X, dy = y + scroll.Y;
        const bool shown = dx < display.Width() && dy < display.Height();
        ASSERT_EQ(readout.has_value(), shown) << "at " << x << "," << y;
        if (!shown) continue;
        ++checked;
        const TPoint want{ThroughChain(dx, widths), ThroughChain(dy, heights)};
        if ((readout->Original != want || readout->Color != PictureColor(want.X, want.Y)) &&
            failures++ < 5) {
          ADD_FAILURE() << "control " << x << "," << y << ": original " << readout->Original
                        << ", expected " << want;
        }
      }
    EXPECT_GT(checked, 0);
    EXPECT_EQ(failures, 0);
  }

  std::unique_ptr<TBitmap> picture;
  ViewOnWindow on;
  TZoomHistory history;
};

TEST_F(PictureMap, NaturalSizeNamesThePixelUnderThePointer) {
  EXPECT_EQ(history.Stretches(), 0u);
  const auto r = ReadoutAt(view(), history, TPoint{12, 34});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Original, (TPoint{12, 34}));
  EXPECT_EQ(r->Color, PictureColor(12, 34));
  ExpectEveryPointMaps({315}, {415});
  // The border strip and the corner square are not the picture.
  EXPECT_FALSE(ReadoutAt(view(), history, TPoint{196, 10}));
  EXPECT_FALSE(ReadoutAt(view(), history, TPoint{10, 300}));
  EXPECT_FALSE(ReadoutAt(view(), history, TPoint{-1, 10}));
}

TEST_F(PictureMap, ZoomsFromTheOriginalMapThroughOneStretch) {
  struct Case {
    const char* name;
    TRect band;
    bool keepAspect;
  };
  const Case cases[] = {
      {"200 percent, held lazily", {50, 60, 147, 157}, true},
      {"unequal factors", {20, 30, 97, 80}, false},
      {"a band right to left", {147, 157, 50, 60}, true},
      {"a reduction", {0, 0, 194 * 3, 298 * 2}, false},
  };
  // A smoothly reduced display shows means, and the readout still gives the original's pixels.
  for (const bool smooth : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (smooth ? ", smooth zoom-out" : ""));
      view().SetSmoothZoomOut(smooth);
      view().DblClick();
      Paint();
      history.Follow(view());
      view().SetKeepAspect(c.keepAspect);
      Zoom(c.band);
      const TBitmap& display = view().DisplayBitmap();
      const bool lazy = display.ReadAccess().RowMap != nullptr;
      ExpectEveryPointMaps({315, display.Width()}, {415, display.Height()});
      // Reading never makes the pixels of a stretch held lazily.
      EXPECT_EQ(display.ReadAccess().RowMap != nullptr, lazy);
      EXPECT_EQ(history.Stretches(), 1u);
    }
}

TEST_F(PictureMap, TheFirstZoomIsHeldLazilyAndStaysSo) {
  Zoom(TRect{50, 60, 147, 157});
  ASSERT_NE(view().DisplayBitmap().ReadAccess().RowMap, nullptr);
  ExpectEveryPointMaps({315, 630}, {415, 830});
  ASSERT_NE(view().DisplayBitmap().ReadAccess().RowMap, nullptr);
}

TEST_F(PictureMap, CompoundingZoomsMapThroughEveryStretch) {
  view().SetUseOriginalBitmap(false);
  view().SetKeepAspect(false);
  std::vector<int32_t> widths{315}, heights{415};
  // Factors that do not divide each other, up and down, so that one stretch from the original
  // to the last size would name other pixels.
  for (const TRect band : {TRect{10, 10, 131, 167}, TRect{0, 0, 301, 421}, TRect{5, 8, 77, 59}}) {
    Zoom(band);
    widths.push_back(view().DisplayBitmap().Width());
    heights.push_back(view().DisplayBitmap().Height());
    ExpectEveryPointMaps(widths, heights);
  }
  EXPECT_EQ(history.Stretches(), 3u);
  bool differsFromOneStretch = false;
  for (int32_t x = 0; x < widths.back() && !differsFromOneStretch; ++x)
    differsFromOneStretch = ThroughChain(x, widths) != Nearest(x, widths.back(), 315);
  EXPECT_TRUE(differsFromOneStretch) << "the case does not tell the chain from one stretch";

  // A reset that fits at once starts the chain again.
  view().SetAutoSize(false);
  history.Follow(view());
  history.ExpectReset();
  view().DblClick();
  Paint();
  history.Follow(view());
  EXPECT_EQ(history.Stretches(), 1u);
  ExpectEveryPointMaps({315, 194}, {415, 298});
}

TEST_F(PictureMap, APanMovesTheReadoutWithThePicture) {
  Zoom(TRect{50, 60, 147, 157});
  const TPoint before = view().ScrollPos();
  // A left drag across the picture area, on the window the view sits on.
  const TPoint from{ViewOnWindow::kLeft + 100, ViewOnWindow::kTop + 100};
  on.window.MousePress(mbLeft, TShiftState{ssLeft}, from, false);
  on.window.MouseMoveTo(TShiftState{ssLeft}, TPoint{from.X + 20, from.Y + 30});
  on.window.MouseRelease(mbLeft, TShiftState{}, TPoint{from.X + 20, from.Y + 30});
  Paint();
  history.Follow(view());
  ASSERT_NE(view().ScrollPos(), before);
  EXPECT_EQ(history.Stretches(), 1u);
  ExpectEveryPointMaps({315, 630}, {415, 830});
}

// The crop: the original's pixels under a selection.
TEST_F(PictureMap, ASelectionMapsToTheOriginalsPixels) {
  // Natural size: the same rectangle.
  EXPECT_EQ(SelectionInOriginal(view(), history, TRect{10, 20, 60, 70}), (TRect{10, 20, 60, 70}));
  // Past the picture area's edge it is clipped to the picture area.
  EXPECT_EQ(SelectionInOriginal(view(), history, TRect{150, 250, 260, 400}),
            (TRect{150, 250, 194, 298}));
  // Nothing of the picture: empty.
  EXPECT_TRUE(SelectionInOriginal(view(), history, TRect{195, 10, 200, 20}).IsEmpty());

  // 200 %, scrolled to (100, 120): display (110, 140)-(171, 191) shows original 55..85, 70..95.
  Zoom(TRect{50, 60, 147, 157});
  ASSERT_EQ(view().ScrollPos(), (TPoint{100, 120}));
  EXPECT_EQ(SelectionInOriginal(view(), history, TRect{10, 20, 71, 71}), (TRect{55, 70, 86, 96}));

  // A selection made with the gesture, in crop mode, after a pan.
  view().SetCropMode(true);
  const TPoint from{ViewOnWindow::kLeft + 100, ViewOnWindow::kTop + 100};
  on.window.MousePress(mbLeft, TShiftState{ssLeft}, from, false);
  on.window.MouseMoveTo(TShiftState{ssLeft}, TPoint{from.X - 30, from.Y - 20});
  on.window.MouseRelease(mbLeft, TShiftState{}, TPoint{from.X - 30, from.Y - 20});
  Paint();
  history.Follow(view());
  const TPoint scroll = view().ScrollPos();
  ASSERT_NE(scroll, (TPoint{100, 120}));
  const TPoint a{ViewOnWindow::kLeft + 33, ViewOnWindow::kTop + 41};
  const TPoint b{ViewOnWindow::kLeft + 120, ViewOnWindow::kTop + 90};
  on.window.MousePress(mbRight, TShiftState{ssRight}, b, false);
  on.window.MouseMoveTo(TShiftState{ssRight}, a);
  on.window.MouseRelease(mbRight, TShiftState{}, a);
  const TRect selected = view().SelectRect();
  ASSERT_EQ(selected, (TRect{33, 41, 120, 90}));
  const TRect crop = SelectionInOriginal(view(), history, selected);
  EXPECT_EQ(crop, (TRect{(33 + scroll.X) / 2, (41 + scroll.Y) / 2, (119 + scroll.X) / 2 + 1,
                         (89 + scroll.Y) / 2 + 1}));
  // Its pixels are the original's, every one.
  const QImage pixels = ToQImage(*view().Bitmap(), crop);
  ASSERT_EQ(pixels.width(), crop.Width());
  ASSERT_EQ(pixels.height(), crop.Height());
  for (int y = 0; y < pixels.height(); ++y)
    for (int x = 0; x < pixels.width(); ++x) {
      const TColor want = PictureColor(crop.Left + x, crop.Top + y);
      ASSERT_EQ(pixels.pixel(x, y), qRgb(GetRValue(want), GetGValue(want), GetBValue(want)))
          << "at " << x << "," << y;
    }
}

TEST_F(PictureMap, AReductionsSelectionCoversTheSkippedPixelsBetweenItsEdges) {
  view().SetKeepAspect(false);
  Zoom(TRect{0, 0, 194 * 3, 298 * 2});  // a third across, half down
  const TBitmap& display = view().DisplayBitmap();
  const TRect crop = SelectionInOriginal(view(), history, TRect{0, 0, 10, 10});
  EXPECT_EQ(crop.Left, Nearest(0, display.Width(), 315));
  EXPECT_EQ(crop.Right, Nearest(9, display.Width(), 315) + 1);
  EXPECT_EQ(crop.Top, Nearest(0, display.Height(), 415));
  EXPECT_EQ(crop.Bottom, Nearest(9, display.Height(), 415) + 1);
}

}  // namespace
}  // namespace qx::viewer
