#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qximageview/platform/controls/MemoryHost.h"
#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Colors.h"
#include "qximageview/view/PixelGrid.h"
#include "qximageview/view/QX_ImageEffectView.h"
#include "tests/CaseNames.h"
#include "tests/view/ViewTestSupport.h"

namespace qx {
namespace {

using test::PrintTo;
using testing_support::MakePicture;

// ---- Following display pixels back to picture pixels -------------------------------------

// The runs of one picture index along a display axis, counted the slow way.
int64_t SmallestRunByWalking(const TPictureAxis& axis) {
  if (axis.DisplaySize() == 0) return 0;
  int64_t smallest = INT64_MAX, run = 1;
  for (int64_t i = 1; i < axis.DisplaySize(); ++i) {
    if (axis.PictureIndex(i) == axis.PictureIndex(i - 1)) {
      ++run;
    } else {
      smallest = std::min(smallest, run);
      run = 1;
    }
  }
  return std::min(smallest, run);
}

struct AxisCase {
  const char* name;
  std::vector<int32_t> sides;  // the picture's side, then each resize's result
  int64_t smallestRun;
};

class PictureAxisRuns : public ::testing::TestWithParam<AxisCase> {};

TEST_P(PictureAxisRuns, SmallestRunIsTheWalkedOne) {
  TPictureAxis axis;
  const std::vector<int32_t>& sides = GetParam().sides;
  axis.Reset(sides[0]);
  for (size_t k = 1; k < sides.size(); ++k) axis.Resized(sides[k - 1], sides[k], false);
  EXPECT_EQ(axis.SmallestRun(), GetParam().smallestRun);
  EXPECT_EQ(axis.SmallestRun(), SmallestRunByWalking(axis));
  // Every display pixel maps into the picture, in order.
  for (int64_t i = 1; i < axis.DisplaySize(); ++i) {
    ASSERT_LE(axis.PictureIndex(i - 1), axis.PictureIndex(i));
    ASSERT_LT(axis.PictureIndex(i), sides[0]);
  }
}

INSTANTIATE_TEST_SUITE_P(Sides, PictureAxisRuns,
                         ::testing::Values(AxisCase{"Natural", {315}, 1}, AxisCase{"Empty", {0}, 0},
                                           AxisCase{"EightTimes", {315, 2520}, 8},
                                           AxisCase{"OnePixelBelowEightTimes", {315, 2519}, 7},
                                           AxisCase{"OnePixelAboveEightTimes", {315, 2521}, 8},
                                           AxisCase{"ResizedToNothing", {315, 0}, 0},
                                           AxisCase{"Reduced", {315, 100}, 1},
                                           AxisCase{"Equal", {315, 315}, 1},
                                           AxisCase{"TwiceThenFourTimes", {315, 630, 2520}, 8},
                                           AxisCase{"HalvedThenEightTimes", {315, 158, 1264}, 8},
                                           AxisCase{"UnevenSteps", {7, 20, 61}, 7},
                                           AxisCase{"UnevenStepsShorter", {7, 20, 55}, 5}),
                         test::CaseName());

TEST(PictureAxis, AResizeFromThePictureStartsAgainFromIt) {
  TPictureAxis axis;
  axis.Reset(100);
  axis.Resized(100, 50, false);
  axis.Resized(30, 240, true);  // another picture, eight times
  EXPECT_EQ(axis.SmallestRun(), 8);
  EXPECT_EQ(axis.PictureIndex(239), 29);
  // A source that is not the display bitmap followed so far also starts a new chain.
  axis.Resized(10, 40, false);
  EXPECT_EQ(axis.SmallestRun(), 4);
}

// ---- The grid in the view's frame --------------------------------------------------------

// A view whose visible sides (200 x 304) are multiples of 8, so that bands give exact scales.
struct GridFixture {
  static constexpr int32_t kW = 207, kH = 311, kBW = 7;
  static constexpr TColor kWindowColor = RGB(10, 200, 30);

  GridFixture() {
    window.SetColor(kWindowColor);
    window.SetBounds(0, 0, kW + 20, kH + 20);
    view.SetBounds(5, 6, kW, kH);
    view.SetParent(&window);
  }
  // The window's pixels after a full paint cycle.
  std::vector<TColor> Paint() {
    window.Invalidate();
    host.RunPaintCycle();
    std::vector<TColor> out;
    const TBitmap& s = window.Surface();
    for (int32_t y = 0; y < s.Height(); ++y)
      for (int32_t x = 0; x < s.Width(); ++x) out.push_back(s.PixelColor(x, y));
    return out;
  }
  TWinControl window{nullptr};
  TMemoryHost host{window};
  TQXImageEffectView view{nullptr};
};

using Setup = std::function<void(TQXImageEffectView&, const TBitmap&)>;

struct GridCase {
  const char* name;
  int32_t pictureW, pictureH;
  Setup setup;
  int32_t threshold;
  bool shows;
  int32_t lineWidth = 1;  // the view's LineWidth
};

// Where display pixel (c, r) starts a new picture pixel, told from the display bitmap's colours
// alone: the test picture has a different colour for every pixel.
bool StartsColumn(const TBitmap& d, int32_t c, int32_t r) {
  return c > 0 && d.PixelColor(c - 1, r) != d.PixelColor(c, r);
}
bool StartsRow(const TBitmap& d, int32_t c, int32_t r) {
  return r > 0 && d.PixelColor(c, r - 1) != d.PixelColor(c, r);
}

// How far back along the axis display pixel (c, r) the picture pixel it shows starts; -1 for
// the first picture pixel, which has no line.
int32_t FromStart(const TBitmap& d, int32_t c, int32_t r, bool columns) {
  for (int32_t k = 0; (columns ? c : r) - k >= 0; ++k)
    if (columns ? StartsColumn(d, c - k, r) : StartsRow(d, c, r - k)) return k;
  return -1;
}

// The fewest display pixels a picture pixel covers along the axis, from the colours alone.
int32_t SmallestRun(const TBitmap& d, bool columns) {
  const int32_t n = columns ? d.Width() : d.Height();
  int32_t smallest = n, run = 1;
  for (int32_t i = 1; i <= n; ++i) {
    if (i < n && !(columns ? StartsColumn(d, i, 0) : StartsRow(d, 0, i))) {
      ++run;
      continue;
    }
    smallest = std::min(smallest, run);
    run = 1;
  }
  return smallest;
}

class GridFrame : public ::testing::TestWithParam<GridCase> {};

// With the grid on, the frame is the plain frame except on the first pixel (the first LineWidth
// pixels, as far as the narrowest picture pixel keeps one of its own) of every picture pixel's
// column and row inside the picture area, which alternates black and white in squares of
// LineWidth.
TEST_P(GridFrame, DiffersFromThePlainFrameOnlyOnTheLinesBetweenPicturePixels) {
  const GridCase& c = GetParam();
  GridFixture f;
  auto picture = MakePicture(c.pictureW, c.pictureH);
  c.setup(f.view, *picture);
  f.view.SetPixelGridThreshold(c.threshold);
  f.view.SetLineWidth(c.lineWidth);
  const std::vector<TColor> plain = f.Paint();
  f.view.SetPixelGrid(true);
  const std::vector<TColor> grid = f.Paint();
  f.view.SetPixelGrid(false);
  EXPECT_EQ(f.Paint(), plain) << "off again, the frame is the plain one";

  const TBitmap& d = f.view.DisplayBitmap();
  const TRect area = f.view.ViewRect();
  const TPoint scroll = f.view.ScrollPos();
  const int32_t surfaceW = f.window.Surface().Width();
  const auto widthOn = [&](bool columns) {
    return std::max(1, std::min(c.lineWidth, SmallestRun(d, columns) - 1));
  };
  const int32_t lineColumns = widthOn(true), lineRows = widthOn(false);
  std::ostringstream wrong;
  int wrongCount = 0, lineCount = 0;
  for (size_t i = 0; i < plain.size(); ++i) {
    const int32_t x = static_cast<int32_t>(i % surfaceW), y = static_cast<int32_t>(i / surfaceW);
    const TPoint local{x - f.view.Left(), y - f.view.Top()};
    const int64_t dc = int64_t{local.X} + scroll.X, dr = int64_t{local.Y} + scroll.Y;
    TColor expected = plain[i];
    if (c.shows && PtInRect(area, local) && dc >= 0 && dr >= 0 && dc < d.Width() &&
        dr < d.Height()) {
      const int32_t col = static_cast<int32_t>(dc), row = static_cast<int32_t>(dr);
      const int32_t fromColumn = FromStart(d, col, row, true);
      const int32_t fromRow = FromStart(d, col, row, false);
      if ((fromColumn >= 0 && fromColumn < lineColumns) || (fromRow >= 0 && fromRow < lineRows)) {
        expected = (dc / c.lineWidth + dr / c.lineWidth) % 2 == 0 ? clBlack : clWhite;
        ++lineCount;
      }
    }
    if (grid[i] != expected && ++wrongCount <= 6)
      wrong << "\n  (" << x << ", " << y << "): " << std::hex << grid[i] << " instead of "
            << expected << std::dec;
  }
  EXPECT_EQ(wrongCount, 0) << wrongCount << " pixels differ:" << wrong.str();
  if (c.shows) {
    EXPECT_GT(lineCount, 0);
  }
}

void Band(TQXImageEffectView& v, const TBitmap& p, TRect band) {
  v.SetBitmap(&p);
  v.SetKeepAspect(false);
  v.ZoomToRect(band);
}

INSTANTIATE_TEST_SUITE_P(States, GridFrame,
                         ::testing::Values(GridCase{"EightTimesAtTheThreshold", 315, 415,
                                                    [](auto& v, const auto& p) {
                                                      Band(v, p, TRect{0, 0, 25, 38});
                                                    },
                                                    8, true},
                                           GridCase{"EightTimesScrolled", 315, 415,
                                                    [](auto& v, const auto& p) {
                                                      Band(v, p, TRect{11, 17, 36, 55});
                                                    },
                                                    8, true},
                                           GridCase{"JustBelowOnOneAxis", 315,
                                                    415,  // 7.69 x 8: some columns 7 pixels wide
                                                    [](auto& v, const auto& p) {
                                                      Band(v, p, TRect{0, 0, 26, 38});
                                                    },
                                                    8, false},
                                           GridCase{"FourTimesAtThresholdFour", 315, 415,
                                                    [](auto& v, const auto& p) {
                                                      Band(v, p, TRect{3, 5, 53, 81});
                                                    },
                                                    4, true},
                                           GridCase{"FourTimesBelowThresholdFive", 315, 415,
                                                    [](auto& v, const auto& p) {
                                                      Band(v, p, TRect{3, 5, 53, 81});
                                                    },
                                                    5, false},
                                           GridCase{"UnevenScales", 315,
                                                    415,  // 8.33 x 8.44: runs of 8 and 9
                                                    [](auto& v, const auto& p) {
                                                      Band(v, p, TRect{7, 11, 31, 47});
                                                    },
                                                    8, true},
                                           GridCase{"KeepAspect", 315, 415,
                                                    [](auto& v, const auto& p) {
                                                      v.SetBitmap(&p);
                                                      v.ZoomToRect(TRect{2, 2, 27, 30});
                                                    },
                                                    8, true},
                                           GridCase{"EightTimesScrolledLinesOfTwo", 315, 415,
                                                    [](auto& v, const auto& p) {
                                                      Band(v, p, TRect{11, 17, 36, 55});
                                                    },
                                                    8, true, 2},
                                           GridCase{"UnevenScalesLinesOfThree", 315, 415,
                                                    [](auto& v, const auto& p) {
                                                      Band(v, p, TRect{7, 11, 31, 47});
                                                    },
                                                    8, true, 3},
                                           GridCase{"ThreeTimesLinesOfThreeKeepOnePixel", 315, 415,
                                                    [](auto& v, const auto& p) {
                                                      Band(v, p,
                                                           TRect{3, 5, 63, 95});  // runs of 3 and 4
                                                    },
                                                    2, true, 3},
                                           GridCase{"CompoundedTwiceThenFourTimes", 315, 415,
                                                    [](auto& v, const auto& p) {
                                                      v.SetUseOriginalBitmap(false);
                                                      Band(v, p, TRect{0, 0, 100, 152});
                                                      v.ZoomToRect(TRect{10, 10, 60, 86});
                                                    },
                                                    8, true},
                                           GridCase{"CompoundedHalvedThenEightTimes", 315, 415,
                                                    [](auto& v, const auto& p) {
                                                      v.SetUseOriginalBitmap(false);
                                                      Band(v, p, TRect{0, 0, 400, 608});
                                                      v.ZoomToRect(TRect{4, 6, 29, 44});
                                                    },
                                                    8, true},
                                           GridCase{"PictureSmallerThanTheArea", 20, 30,
                                                    [](auto& v, const auto& p) {
                                                      Band(v, p, TRect{0, 0, 25, 38});
                                                    },
                                                    8, true},
                                           GridCase{
                                               "ScrolledPastThePicture", 20, 30,
                                               [](auto& v, const auto& p) {
                                                 Band(v, p, TRect{-5, -4, 20, 34});
                                               },
                                               8, true},
                                           GridCase{"NoBorder", 315, 415,
                                                    [](auto& v, const auto& p) {
                                                      Band(v, p, TRect{1, 1, 26, 39});
                                                      v.SetShowBorder(false);
                                                    },
                                                    8, true},
                                           GridCase{"NaturalSizeThresholdTwo", 315, 415,
                                                    [](auto& v, const auto& p) { v.SetBitmap(&p); },
                                                    2, false},
                                           GridCase{"NeverReset", 315, 415,
                                                    [](auto& v, const auto& p) {
                                                      v.GetBitmap()->Assign(
                                                          &p);  // the demo's start: the blank
                                                                // display
                                                    },
                                                    2, false},
                                           GridCase{"PictureReplacedBehindTheView", 315, 415,
                                                    [](auto& v, const auto& p) {
                                                      v.SetBitmap(&p);
                                                      auto other = MakePicture(20, 30);
                                                      v.GetBitmap()->Assign(other.get());
                                                      v.SetKeepAspect(false);
                                                      v.ZoomToRect(TRect{0, 0, 25, 38});
                                                    },
                                                    8, true}),
                         test::CaseName());

// ---- Light, dark and mid-tone pictures ---------------------------------------------------

std::unique_ptr<TBitmap> Plain(int32_t w, int32_t h, TColor color) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b->SetPixelColor(x, y, color);
  return b;
}

int ChannelDistance(TColor a, TColor b) {
  int most = 0;
  for (int shift = 0; shift <= 16; shift += 8)
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                   static_cast<int>((b >> shift) & 0xFF)));
  return most;
}

struct PlainColour {
  const char* name;
  TColor color;
};

class GridOnPlainPicture : public ::testing::TestWithParam<PlainColour> {};

// Any two neighbouring pixels of a line hold one that stands out from the picture by at least
// half the range of some channel.
TEST_P(GridOnPlainPicture, EveryLineStandsOut) {
  const TColor color = GetParam().color;
  GridFixture f;
  auto picture = Plain(40, 40, color);
  Band(f.view, *picture, TRect{0, 0, 25, 38});
  f.view.SetPixelGrid(true);
  f.Paint();
  const TBitmap& s = f.window.Surface();
  auto at = [&](int32_t x, int32_t y) { return s.PixelColor(f.view.Left() + x, f.view.Top() + y); };
  // Display column 8 (the first line) and row 8, away from the strips.
  for (int32_t y = 0; y + 1 < 290; ++y)
    ASSERT_GE(std::max(ChannelDistance(at(8, y), color), ChannelDistance(at(8, y + 1), color)), 128)
        << "row " << y;
  for (int32_t x = 0; x + 1 < 190; ++x)
    ASSERT_GE(std::max(ChannelDistance(at(x, 8), color), ChannelDistance(at(x + 1, 8), color)), 128)
        << "column " << x;
  // Inside a picture pixel the picture shows unchanged.
  EXPECT_EQ(at(3, 3), color);
  EXPECT_EQ(at(12, 13), color);
}

INSTANTIATE_TEST_SUITE_P(Colours, GridOnPlainPicture,
                         ::testing::Values(PlainColour{"White", clWhite},
                                           PlainColour{"Black", clBlack},
                                           PlainColour{"Grey128", RGB(128, 128, 128)},
                                           PlainColour{"Grey127", RGB(127, 127, 127)},
                                           PlainColour{"Yellow", RGB(255, 255, 0)},
                                           PlainColour{"Blue", RGB(0, 0, 255)},
                                           PlainColour{"Silver", clSilver}),
                         test::CaseName());

// ---- The properties ----------------------------------------------------------------------

TEST(PixelGridProperties, OffByDefaultWithThresholdEight) {
  TQXImageEffectView v(nullptr);
  EXPECT_FALSE(v.PixelGrid());
  EXPECT_EQ(v.PixelGridThreshold(), 8);
}

TEST(PixelGridProperties, ThresholdBelowTwoIsRefusedAndChangesNothing) {
  GridFixture f;
  f.view.SetPixelGridThreshold(5);
  for (int32_t bad : {1, 0, -3, INT32_MIN}) {
    EXPECT_THROW(f.view.SetPixelGridThreshold(bad), EInvalidProperty) << bad;
    EXPECT_EQ(f.view.PixelGridThreshold(), 5);
  }
  f.view.SetPixelGridThreshold(2);
  EXPECT_EQ(f.view.PixelGridThreshold(), 2);
}

TEST(PixelGridProperties, WritersAskForAPaintOnlyWhenTheFrameMayChange) {
  GridFixture f;
  f.host.RunPaintCycle();
  f.view.SetPixelGrid(false);
  f.view.SetPixelGridThreshold(4);  // grid off: the frame stays
  EXPECT_FALSE(f.host.PaintPending);
  f.view.SetPixelGrid(true);
  EXPECT_TRUE(f.host.PaintPending);
  f.host.RunPaintCycle();
  f.view.SetPixelGridThreshold(6);
  EXPECT_TRUE(f.host.PaintPending);
}

// A failed zoom leaves the view as it was, the grid's idea of the display included.
TEST(PixelGridProperties, AFailedZoomKeepsTheGrid) {
  GridFixture f;
  auto picture = MakePicture(20, 30);
  Band(f.view, *picture, TRect{0, 0, 25, 38});
  f.view.SetPixelGrid(true);
  const std::vector<TColor> before = f.Paint();
  EXPECT_ANY_THROW(f.view.ZoomToRect(TRect{5, 5, 5, 40}));  // zero width
  EXPECT_EQ(f.Paint(), before);
}

}  // namespace
}  // namespace qx
