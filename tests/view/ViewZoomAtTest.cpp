// The view's zoom about a point and zoom to a size, which the widget's keys, wheel and history
// use: exact sizes, the anchor, the limits, and a failure that changes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

#include "qximageview/platform/graphics/Exceptions.h"
#include "qximageview/view/QX_ImageEffectView.h"
#include "tests/MemoryLimitScope.h"
#include "tests/view/ViewTestSupport.h"

namespace qx {
namespace {

using testing_support::MakePicture;
using testing_support::ViewOnWindow;

struct SizeCase {
  int32_t w, h;
  bool fromOriginal;
};

std::string SizeName(const SizeCase& c) {
  return std::to_string(c.w) + "x" + std::to_string(c.h) +
         (c.fromOriginal ? "_FromTheOriginal" : "_FromTheLastZoom");
}
void PrintTo(const SizeCase& c, std::ostream* out) {
  *out << SizeName(c);
}

class ZoomToSize : public ::testing::TestWithParam<SizeCase> {};

// Going back to an earlier zoom must land on its size exactly, whatever the percentages round
// to in single precision.
TEST_P(ZoomToSize, GivesExactlyThatSize) {
  ViewOnWindow w;
  auto picture = MakePicture();
  w.view.SetBitmap(picture.get());
  w.view.SetUseOriginalBitmap(GetParam().fromOriginal);
  w.view.ZoomToSize(GetParam().w, GetParam().h, TPoint{7, 9});
  EXPECT_EQ(w.view.DisplayBitmap().Width(), GetParam().w);
  EXPECT_EQ(w.view.DisplayBitmap().Height(), GetParam().h);
  EXPECT_EQ(w.view.ScrollPos(), (TPoint{7, 9}));
  EXPECT_EQ(w.view.ImageRect(), (TRect{0, 0, GetParam().w, GetParam().h}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ZoomToSize,
                         ::testing::Values(SizeCase{1, 1, true}, SizeCase{194, 256, true},
                                           SizeCase{315, 415, true}, SizeCase{316, 414, true},
                                           SizeCase{4999, 6587, true}, SizeCase{12345, 7, true},
                                           SizeCase{630, 830, false}, SizeCase{97, 3001, false}),
                         [](const auto& info) { return SizeName(info.param); });

TEST(ZoomAt, KeepsTheAnchorsPictureOnBothAxesInEitherMode) {
  for (bool fromOriginal : {true, false}) {
    ViewOnWindow w;
    auto picture = MakePicture();
    w.view.SetBitmap(picture.get());
    w.view.SetUseOriginalBitmap(fromOriginal);
    w.view.ZoomToRect(TRect{30, 40, 127, 137});  // twice, scrolled to (60, 80)
    const TPoint anchor{61, 143};
    const TPoint s = w.view.ScrollPos();
    const TColor before = w.view.DisplayBitmap().PixelColor(s.X + anchor.X, s.Y + anchor.Y);
    w.view.ZoomAt(1.5, anchor);
    EXPECT_EQ(w.view.DisplayBitmap().Width(), 945) << fromOriginal;
    const TPoint t = w.view.ScrollPos();
    EXPECT_EQ(w.view.DisplayBitmap().PixelColor(t.X + anchor.X, t.Y + anchor.Y), before)
        << fromOriginal;
  }
}

TEST(ZoomAt, NothingHappensForAFactorThatIsNotAPositiveNumberOrAnEmptyPicture) {
  ViewOnWindow w;
  auto picture = MakePicture();
  w.view.SetBitmap(picture.get());
  for (double bad : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity()}) {
    w.view.ZoomAt(bad, TPoint{10, 10});
    EXPECT_EQ(w.view.DisplayBitmap().Width(), 315) << bad;
  }
  w.view.SetAllowEmptyPicture(true);
  w.view.SetBitmap(nullptr);
  w.view.ZoomAt(2, TPoint{10, 10});
  EXPECT_EQ(w.view.DisplayBitmap().Width(), 0);
}

TEST(ZoomAt, AFailureLeavesTheViewAsItWas) {
  ViewOnWindow w;
  auto picture = MakePicture();
  w.view.SetBitmap(picture.get());
  w.view.ZoomToRect(TRect{30, 40, 127, 137});
  TBitmap shown;
  shown.Assign(&w.view.DisplayBitmap());
  const TPoint scroll = w.view.ScrollPos();
  test::MemoryLimitScope limit(int64_t{1} << 20);
  EXPECT_THROW(w.view.ZoomAt(4, TPoint{50, 50}), EOutOfResources);
  EXPECT_TRUE(w.view.DisplayBitmap().SharesPixelsWith(shown));
  EXPECT_EQ(w.view.ScrollPos(), scroll);
  EXPECT_EQ(w.view.ImageRect(), (TRect{0, 0, 630, 830}));
}

}  // namespace
}  // namespace qx
