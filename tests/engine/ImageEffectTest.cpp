#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "qximageview/engine/QX_ImageEffect.h"
#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Colors.h"
#include "qximageview/platform/graphics/Exceptions.h"
#include "tests/CaseNames.h"
#include "tests/MemoryLimitScope.h"

namespace qx {
namespace {

using test::PrintTo;
using PixelFn = std::function<TColor(int32_t x, int32_t y)>;

std::unique_ptr<TBitmap> MakeBitmap(int32_t w, int32_t h, TPixelFormat format, const PixelFn& f) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(format);
  b->SetSize(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b->SetPixelColor(x, y, f(x, y));
  return b;
}

TColor Grey(uint8_t v) {
  return RGB(v, v, v);
}

// Every channel different, so that a filter mixing channels shows.
TColor Distinct(int32_t x, int32_t y) {
  return RGB(static_cast<uint8_t>(x * 37 + y * 11), static_cast<uint8_t>(x * 5 + y * 71 + 3),
             static_cast<uint8_t>(x * 101 + y * 13 + 200));
}

// The pixels of a bitmap as colours, row by row.
std::vector<TColor> Pixels(const TBitmap& b) {
  std::vector<TColor> out;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) out.push_back(b.PixelColor(x, y));
  return out;
}

// The slow reference filter: a grid of colours, anti-aliased in place, rows top to bottom and
// columns left to right, each channel on its own.
void ReferenceAntiAliasRect(std::vector<TColor>& grid, int64_t w, int64_t h, int64_t x1, int64_t y1,
                            int64_t x2, int64_t y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  x1 = std::max<int64_t>(x1, 1);
  y1 = std::max<int64_t>(y1, 1);
  x2 = std::min<int64_t>(x2, w - 2);
  y2 = std::min<int64_t>(y2, h - 2);
  auto at = [&](int64_t x, int64_t y) -> TColor& { return grid[static_cast<size_t>(y * w + x)]; };
  for (int64_t y = y1; y <= y2; ++y) {
    for (int64_t x = x1; x <= x2; ++x) {
      const TColor u = at(x, y - 1), d = at(x, y + 1), l = at(x - 1, y), r = at(x + 1, y);
      auto avg = [](int a, int b, int c, int e) {
        return static_cast<uint8_t>((a + b + c + e) / 4);
      };
      at(x, y) = RGB(avg(GetRValue(u), GetRValue(d), GetRValue(l), GetRValue(r)),
                     avg(GetGValue(u), GetGValue(d), GetGValue(l), GetGValue(r)),
                     avg(GetBValue(u), GetBValue(d), GetBValue(l), GetBValue(r)));
    }
  }
}

// ---- The anti-alias filter ----------------------------------------------------------------

TEST(AntiAlias, WorkedExampleUsesTheNewValuesOfLeftAndUpperNeighbours) {
  auto b = MakeBitmap(4, 4, pf24bit, [](int32_t x, int32_t y) {
    return Grey((x == 1 || x == 2) && (y == 1 || y == 2) ? 255 : 0);
  });
  TQXImageEffect engine;
  engine.AntiAlias(*b);
  const uint8_t expected[4][4] = {{0, 0, 0, 0}, {0, 127, 95, 0}, {0, 95, 47, 0}, {0, 0, 0, 0}};
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(b->PixelColor(x, y), Grey(expected[y][x])) << "pixel (" << x << ", " << y << ")";
}

TEST(AntiAlias, ThreeByThreeChangesOnlyTheCentreChannelByChannel) {
  auto b = MakeBitmap(3, 3, pf24bit, Distinct);
  const std::vector<TColor> before = Pixels(*b);
  TQXImageEffect engine;
  engine.AntiAlias(*b);
  const TColor u = before[1], l = before[3], r = before[5], d = before[7];
  auto avg = [](uint8_t a, uint8_t b2, uint8_t c, uint8_t e) {
    return static_cast<uint8_t>((a + b2 + c + e) >> 2);
  };
  const TColor centre = RGB(avg(GetRValue(u), GetRValue(l), GetRValue(r), GetRValue(d)),
                            avg(GetGValue(u), GetGValue(l), GetGValue(r), GetGValue(d)),
                            avg(GetBValue(u), GetBValue(l), GetBValue(r), GetBValue(d)));
  std::vector<TColor> expected = before;
  expected[4] = centre;
  EXPECT_EQ(Pixels(*b), expected);
}

TEST(AntiAlias, SumOf510TruncatesTo127) {
  // Neighbours 255, 255, 0, 0 in every channel.
  auto b = MakeBitmap(3, 3, pf24bit,
                      [](int32_t x, int32_t y) { return Grey(x == 1 && y != 1 ? 255 : 0); });
  TQXImageEffect engine;
  engine.AntiAlias(*b);
  EXPECT_EQ(b->PixelColor(1, 1), Grey(127));
}

struct SmallSize {
  const char* name;
  int32_t w, h;
};

class AntiAliasSmall : public ::testing::TestWithParam<SmallSize> {};

TEST_P(AntiAliasSmall, ChangesNoPixelButBecomes24Bit) {
  const SmallSize s = GetParam();
  auto b = MakeBitmap(s.w, s.h, pf32bit, Distinct);
  const std::vector<TColor> before = Pixels(*b);
  TQXImageEffect engine;
  engine.AntiAlias(*b);
  EXPECT_EQ(b->PixelFormat(), pf24bit);
  EXPECT_EQ(b->Width(), s.w);
  EXPECT_EQ(b->Height(), s.h);
  EXPECT_EQ(Pixels(*b), before);
}

INSTANTIATE_TEST_SUITE_P(NarrowOrLow, AntiAliasSmall,
                         ::testing::Values(SmallSize{"OneByOne", 1, 1}, SmallSize{"TwoByTwo", 2, 2},
                                           SmallSize{"TwoWide", 2, 9}, SmallSize{"TwoHigh", 9, 2},
                                           SmallSize{"OneWide", 1, 5}, SmallSize{"OneHigh", 5, 1}),
                         test::CaseName());

struct Corners {
  const char* name;
  int32_t x1, y1, x2, y2;
};

class AntiAliasCorners : public ::testing::TestWithParam<Corners> {};

// The frame is read but never written, and the rest matches the reference, whatever the corners.
TEST_P(AntiAliasCorners, FrameNeverChangesAndInsideMatchesReference) {
  const Corners c = GetParam();
  const int32_t w = 8, h = 7;
  auto b = MakeBitmap(w, h, pf24bit, Distinct);
  std::vector<TColor> expected = Pixels(*b);
  ReferenceAntiAliasRect(expected, w, h, c.x1, c.y1, c.x2, c.y2);
  TQXImageEffect engine;
  engine.AntiAliasRect(*b, c.x1, c.y1, c.x2, c.y2);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
        EXPECT_EQ(b->PixelColor(x, y), Distinct(x, y)) << "frame pixel (" << x << ", " << y << ")";
      }
    }
  }
  EXPECT_EQ(Pixels(*b), expected);
}

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

INSTANTIATE_TEST_SUITE_P(
    AnyCorners, AntiAliasCorners,
    ::testing::Values(Corners{"WholeBitmap", 0, 0, 8, 7}, Corners{"LastPixels", 0, 0, 7, 6},
                      Corners{"FarOutside", -50, -50, 500, 500},
                      Corners{"Extremes", kMin, kMin, kMax, kMax},
                      Corners{"ExtremesReversed", kMax, kMax, kMin, kMin},
                      Corners{"LeftColumn", 0, 0, 0, 6}, Corners{"RightColumn", 7, 0, 7, 6},
                      Corners{"Inner", 2, 2, 4, 3}, Corners{"SinglePixel", 3, 3, 3, 3}),
    test::CaseName());

TEST(AntiAlias, CornersInEitherOrderAntiAliasTheSamePixels) {
  const Corners orders[] = {{"", 2, 3, 5, 6}, {"", 5, 6, 2, 3}, {"", 5, 3, 2, 6}, {"", 2, 6, 5, 3}};
  const int32_t w = 9, h = 9;
  auto first = MakeBitmap(w, h, pf24bit, Distinct);
  std::vector<TColor> expected = Pixels(*first);
  ReferenceAntiAliasRect(expected, w, h, 2, 3, 5, 6);
  ASSERT_NE(expected, Pixels(*first));
  TQXImageEffect engine;
  for (const Corners& c : orders) {
    auto b = MakeBitmap(w, h, pf24bit, Distinct);
    engine.AntiAliasRect(*b, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(Pixels(*b), expected)
        << "corners (" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ")";
  }
}

TEST(AntiAlias, RectangleEmptyAfterClampingChangesNothingButConvertsTo24Bit) {
  const Corners empties[] = {
      {"", 0, 0, 0, 0}, {"", 0, 0, 6, 0}, {"", 5, 5, 9, 9}, {"", 6, 0, 6, 6}};
  TQXImageEffect engine;
  for (const Corners& c : empties) {
    auto b = MakeBitmap(6, 6, pf32bit, Distinct);
    const std::vector<TColor> before = Pixels(*b);
    engine.AntiAliasRect(*b, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(b->PixelFormat(), pf24bit);
    EXPECT_EQ(Pixels(*b), before) << "corners (" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", "
                                  << c.y2 << ")";
  }
}

TEST(AntiAlias, EmptyBitmapBecomes24Bit) {
  TBitmap b;
  TQXImageEffect engine;
  engine.AntiAlias(b);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  EXPECT_TRUE(b.Empty());
}

TEST(AntiAlias, AntiAliasingACopyLeavesTheOriginalAlone) {
  auto original = MakeBitmap(6, 6, pf24bit, Distinct);
  const std::vector<TColor> before = Pixels(*original);
  TBitmap copy;
  copy.Assign(original.get());
  TQXImageEffect engine;
  engine.AntiAlias(copy);
  EXPECT_NE(Pixels(copy), before);
  EXPECT_EQ(Pixels(*original), before);
}

TEST(AntiAlias, MatchesSlowReferenceOnRandomBitmapsAndRectangles) {
  TQXImageEffect engine;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int32_t w = pick(1, 40), h = pick(1, 40);
    // Half of the cases start in another format, so the conversion is part of what is checked.
    const TPixelFormat format = pick(0, 1) ? pf24bit : pf32bit;
    std::vector<TColor> content;
    for (int32_t i = 0; i < w * h; ++i)
      content.push_back(RGB(static_cast<uint8_t>(pick(0, 255)), static_cast<uint8_t>(pick(0, 255)),
                            static_cast<uint8_t>(pick(0, 255))));
    auto b = MakeBitmap(w, h, format, [&](int32_t x, int32_t y) { return content[y * w + x]; });
    const int32_t x1 = pick(-3, w + 3), y1 = pick(-3, h + 3);
    const int32_t x2 = pick(-3, w + 3), y2 = pick(-3, h + 3);
    std::vector<TColor> expected = content;
    ReferenceAntiAliasRect(expected, w, h, x1, y1, x2, y2);
    engine.AntiAliasRect(*b, x1, y1, x2, y2);
    ASSERT_EQ(b->PixelFormat(), pf24bit) << "seed " << seed;
    ASSERT_EQ(Pixels(*b), expected) << "seed " << seed << ": " << w << " x " << h << ", corners ("
                                    << x1 << ", " << y1 << ", " << x2 << ", " << y2 << ")";
  }
}

// ---- Stretching and resized copies ----------------------------------------------------------

struct Rounding {
  const char* name;
  int32_t side;
  float percent;
  int32_t expected;
};

class StretchRounding : public ::testing::TestWithParam<Rounding> {};

// Each axis by its own percentage, so swapped axes show too.
TEST_P(StretchRounding, SideIsRoundedHalfToEven) {
  const Rounding r = GetParam();
  TQXImageEffect engine;
  auto wide = MakeBitmap(r.side, 3, pf24bit, Distinct);
  TBitmap target;
  engine.StretchBitmap(*wide, target, r.percent, 100, false);
  EXPECT_EQ(target.Width(), r.expected);
  EXPECT_EQ(target.Height(), 3);
  auto high = MakeBitmap(3, r.side, pf24bit, Distinct);
  engine.StretchBitmap(*high, target, 100, r.percent, false);
  EXPECT_EQ(target.Width(), 3);
  EXPECT_EQ(target.Height(), r.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, StretchRounding,
    ::testing::Values(Rounding{"HalfOf315Is158", 315, 50, 158}, Rounding{"HalfOf5Is2", 5, 50, 2},
                      Rounding{"HalfOf7Is4", 7, 50, 4}, Rounding{"HalfOf415Is208", 415, 50, 208},
                      Rounding{"HalfOf1Is0", 1, 50, 0}, Rounding{"OneAndAHalfOf3Is4", 3, 150, 4},
                      Rounding{"DoubleOf315", 315, 200, 630}, Rounding{"Zero", 9, 0, 0},
                      Rounding{"JustAboveHalf", 1, 50.0001f, 1}),
    test::CaseName());

TEST(ResizeImage, HundredPercentIsAPixelIdenticalCopy) {
  TQXImageEffect engine;
  auto source = MakeBitmap(37, 23, pf24bit, Distinct);
  engine.OriginalBitmap->Assign(source.get());
  auto result = engine.ResizeImage(false, 100, 100);
  EXPECT_EQ(result->PixelFormat(), pf24bit);
  ASSERT_EQ(result->Width(), 37);
  ASSERT_EQ(result->Height(), 23);
  EXPECT_EQ(Pixels(*result), Pixels(*source));
  EXPECT_EQ(Pixels(*engine.WorkBitmap), Pixels(*source));
}

TEST(ResizeImage, DoublingRepeatsEveryPixelTwiceInBothDirections) {
  TQXImageEffect engine;
  auto source = MakeBitmap(31, 17, pf24bit, Distinct);
  engine.OriginalBitmap->Assign(source.get());
  auto result = engine.ResizeImage(false, 200, 200);
  ASSERT_EQ(result->Width(), 62);
  ASSERT_EQ(result->Height(), 34);
  for (int32_t y = 0; y < 34; ++y)
    for (int32_t x = 0; x < 62; ++x)
      ASSERT_EQ(result->PixelColor(x, y), Distinct(x / 2, y / 2)) << x << ", " << y;
}

struct Compounding {
  const char* name;
  bool useOriginal;
  int32_t secondW, secondH;
};

class ResizeCompounding : public ::testing::TestWithParam<Compounding> {};

TEST_P(ResizeCompounding, SecondHalvingStartsFromTheChosenPicture) {
  const Compounding c = GetParam();
  TQXImageEffect engine;
  auto source = MakeBitmap(315, 415, pf24bit, Distinct);
  engine.OriginalBitmap->Assign(source.get());
  engine.UseOriginalBitmap = c.useOriginal;
  // Without the original in WorkBitmap, as the view's reset leaves it.
  engine.WorkBitmap->Assign(source.get());
  auto first = engine.ResizeImage(false, 50, 50);
  EXPECT_EQ(first->Width(), 158);
  EXPECT_EQ(first->Height(), 208);
  auto second = engine.ResizeImage(false, 50, 50);
  EXPECT_EQ(second->Width(), c.secondW);
  EXPECT_EQ(second->Height(), c.secondH);
  EXPECT_EQ(engine.WorkBitmap->Width(), c.secondW);
  EXPECT_EQ(engine.WorkBitmap->Height(), c.secondH);
  EXPECT_EQ(engine.OriginalBitmap->Width(), 315);
  EXPECT_EQ(Pixels(*engine.OriginalBitmap), Pixels(*source));
}

INSTANTIATE_TEST_SUITE_P(UseOriginalBitmap, ResizeCompounding,
                         ::testing::Values(Compounding{"True", true, 158, 208},
                                           Compounding{"False", false, 79, 104}),
                         test::CaseName());

struct ZeroSide {
  const char* name;
  int32_t w, h;
  float xPercent, yPercent;
  int32_t expectedW, expectedH;
};

class ResizeZeroSide : public ::testing::TestWithParam<ZeroSide> {};

TEST_P(ResizeZeroSide, ResultAndWorkBitmapHaveNoPixelsAndTheOtherSideAsComputed) {
  const ZeroSide z = GetParam();
  TQXImageEffect engine;
  auto source = MakeBitmap(z.w, z.h, pf24bit, Distinct);
  engine.OriginalBitmap->Assign(source.get());
  auto result = engine.ResizeImage(false, z.xPercent, z.yPercent);
  EXPECT_EQ(result->Width(), z.expectedW);
  EXPECT_EQ(result->Height(), z.expectedH);
  EXPECT_TRUE(result->Empty());
  EXPECT_EQ(engine.WorkBitmap->Width(), z.expectedW);
  EXPECT_EQ(engine.WorkBitmap->Height(), z.expectedH);
  EXPECT_TRUE(engine.WorkBitmap->Empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResizeZeroSide,
    ::testing::Values(ZeroSide{"ZeroPercentWide", 315, 415, 0, 100, 0, 415},
                      ZeroSide{"ZeroPercentHigh", 315, 415, 100, 0, 315, 0},
                      ZeroSide{"FortyNinePercentOfOnePixelWide", 1, 20, 49, 150, 0, 30},
                      ZeroSide{"FiftyPercentOfOnePixelHigh", 20, 1, 150, 50, 30, 0},
                      ZeroSide{"BothZero", 20, 20, 0, 0, 0, 0}),
    test::CaseName());

TEST(ResizeImage, NewEngineGivesAnEmptyResult) {
  TQXImageEffect engine;
  auto result = engine.ResizeImage(false, 200, 200);
  EXPECT_EQ(result->Width(), 0);
  EXPECT_EQ(result->Height(), 0);
  EXPECT_EQ(engine.WorkBitmap->Width(), 0);
  EXPECT_EQ(engine.WorkBitmap->Height(), 0);
}

TEST(ResizeImage, ResultWorkBitmapAndOriginalAreIndependent) {
  // 100 % is the case where all three could still share one pixel block.
  for (float percent : {100.0f, 150.0f}) {
    SCOPED_TRACE(percent);
    TQXImageEffect engine;
    auto source = MakeBitmap(12, 10, pf24bit, Distinct);
    engine.OriginalBitmap->Assign(source.get());
    const std::vector<TColor> original = Pixels(*engine.OriginalBitmap);

    auto result = engine.ResizeImage(false, percent, percent);
    const std::vector<TColor> work = Pixels(*engine.WorkBitmap);
    ASSERT_EQ(Pixels(*result), work);
    engine.AntiAlias(*result);
    result->SetPixelColor(0, 0, clRed);
    EXPECT_EQ(Pixels(*engine.WorkBitmap), work);
    EXPECT_EQ(Pixels(*engine.OriginalBitmap), original);

    auto again = engine.ResizeImage(false, percent, percent);
    const std::vector<TColor> fresh = Pixels(*again);
    engine.AntiAlias(*engine.WorkBitmap);
    engine.WorkBitmap->SetPixelColor(1, 1, clBlue);
    engine.WorkBitmap->SetWidth(3);
    EXPECT_EQ(Pixels(*again), fresh);
    EXPECT_EQ(Pixels(*engine.OriginalBitmap), original);
  }
}

TEST(ResizeImage, ResizedPictureHoldsOnlyColoursOfItsSource) {
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<TColor> palette;
    for (int i = 0; i < 6; ++i)
      palette.push_back(RGB(static_cast<uint8_t>(pick(0, 255)), static_cast<uint8_t>(pick(0, 255)),
                            static_cast<uint8_t>(pick(0, 255))));
    const int32_t w = pick(1, 60), h = pick(1, 60);
    auto source = MakeBitmap(w, h, pf24bit, [&](int32_t, int32_t) { return palette[pick(0, 5)]; });
    const std::vector<TColor> sourcePixels = Pixels(*source);
    const std::set<TColor> allowed(sourcePixels.begin(), sourcePixels.end());
    TQXImageEffect engine;
    engine.OriginalBitmap->Assign(source.get());
    engine.UseOriginalBitmap = pick(0, 1) == 1;
    engine.WorkBitmap->Assign(source.get());
    for (int step = 0; step < 2; ++step) {
      const float xp = static_cast<float>(pick(10, 400)) + 0.25f;
      const float yp = static_cast<float>(pick(10, 400)) + 0.5f;
      auto result = engine.ResizeImage(false, xp, yp);
      for (TColor c : Pixels(*result))
        ASSERT_TRUE(allowed.count(c)) << "seed " << seed << ", step " << step << ": colour "
                                      << std::hex << c << " not in the source";
    }
  }
}

struct FormatCase {
  const char* name;
  TPixelFormat source;
  bool antiAlias;
  TPixelFormat expected;
};

class ResizeFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ResizeFormat, ResultKeepsTheSourceFormatUnlessAntiAliased) {
  const FormatCase f = GetParam();
  TQXImageEffect engine;
  auto source = MakeBitmap(10, 8, f.source,
                           [](int32_t x, int32_t y) { return (x + y) % 2 ? clWhite : clBlack; });
  engine.OriginalBitmap->Assign(source.get());
  auto result = engine.ResizeImage(f.antiAlias, 150, 150);
  EXPECT_EQ(result->PixelFormat(), f.expected);
  EXPECT_EQ(engine.WorkBitmap->PixelFormat(), f.expected);
  EXPECT_EQ(result->Width(), 15);
  EXPECT_EQ(result->Height(), 12);
  EXPECT_EQ(engine.OriginalBitmap->PixelFormat(), f.source);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ResizeFormat,
    ::testing::Values(FormatCase{"EightBit", pf8bit, false, pf8bit},
                      FormatCase{"EightBitAntiAliased", pf8bit, true, pf24bit},
                      FormatCase{"TwentyFourBit", pf24bit, false, pf24bit},
                      FormatCase{"TwentyFourBitAntiAliased", pf24bit, true, pf24bit},
                      FormatCase{"ThirtyTwoBit", pf32bit, false, pf32bit},
                      FormatCase{"ThirtyTwoBitAntiAliased", pf32bit, true, pf24bit}),
    test::CaseName());

TEST(ResizeImage, AntiAliasedResultEqualsPlainResultAntiAliased) {
  TQXImageEffect engine;
  auto source = MakeBitmap(20, 16, pf24bit, Distinct);
  engine.OriginalBitmap->Assign(source.get());
  auto plain = engine.ResizeImage(false, 130, 170);
  engine.AntiAlias(*plain);
  auto antiAliased = engine.ResizeImage(true, 130, 170);
  EXPECT_EQ(Pixels(*antiAliased), Pixels(*plain));
  EXPECT_EQ(Pixels(*engine.WorkBitmap), Pixels(*plain));
}

// The engine's picture after a first 50 % resize, to see that a failed call leaves it alone.
class ResizeFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    auto source = MakeBitmap(315, 415, pf24bit, Distinct);
    engine.OriginalBitmap->Assign(source.get());
    engine.ResizeImage(false, 50, 50);
    work = Pixels(*engine.WorkBitmap);
  }
  void ExpectWorkBitmapUnchanged() {
    EXPECT_EQ(engine.WorkBitmap->Width(), 158);
    EXPECT_EQ(engine.WorkBitmap->Height(), 208);
    EXPECT_EQ(Pixels(*engine.WorkBitmap), work);
    EXPECT_EQ(engine.OriginalBitmap->Width(), 315);
    EXPECT_EQ(engine.OriginalBitmap->Height(), 415);
  }
  TQXImageEffect engine;
  std::vector<TColor> work;
};

TEST_F(ResizeFailure, PercentageThatIsNotFiniteRaisesInvalidOp) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::pair<float, float> cases[] = {{nan, 100}, {100, nan}, {inf, 100}, {100, -inf}};
  for (bool useOriginal : {true, false}) {
    engine.UseOriginalBitmap = useOriginal;
    for (auto [xp, yp] : cases) {
      SCOPED_TRACE(testing::Message() << xp << " x " << yp << ", original " << useOriginal);
      try {
        engine.ResizeImage(false, xp, yp);
        ADD_FAILURE() << "no error";
      } catch (const EInvalidOp& e) {
        EXPECT_EQ(e.Message(), "Invalid floating point operation");
      }
      ExpectWorkBitmapUnchanged();
    }
  }
}

// A negative percentage gives a negative side, which no bitmap takes; a side past the 32-bit
// range cannot be formed at all. Both leave the engine's pictures alone.
TEST_F(ResizeFailure, NegativeOrOutOfRangeSidesAreRefused) {
  const struct {
    const char* name;
    float x, y;
    const char* fromOriginal;  // 315 x 415
    const char* fromWork;      // 158 x 208
  } cases[] = {
      {"negative across", -50, 50, "Invalid bitmap size -158 x 208: sides must not be negative",
       "Invalid bitmap size -79 x 104: sides must not be negative"},
      {"negative down", 50, -10, "Invalid bitmap size 158 x -42: sides must not be negative",
       "Invalid bitmap size 79 x -21: sides must not be negative"},
      {"past 32 bits across", 2e9f, 100, "Invalid floating point operation",
       "Invalid floating point operation"},
      {"past 32 bits down", 100, 2e9f, "Invalid floating point operation",
       "Invalid floating point operation"},
  };
  for (bool useOriginal : {true, false}) {
    engine.UseOriginalBitmap = useOriginal;
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", original " << useOriginal);
      try {
        engine.ResizeImage(false, c.x, c.y);
        ADD_FAILURE() << "no error";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), useOriginal ? c.fromOriginal : c.fromWork);
      }
      ExpectWorkBitmapUnchanged();
    }
  }
}

// Only the final size counts against the memory limit: a resize that widens a tall picture
// while flattening it never holds the wide and tall intermediate.
TEST(ResizeImage, OnlyTheFinalSizeMeetsTheMemoryLimit) {
  test::MemoryLimitScope limit(int64_t{16} << 20);
  TQXImageEffect engine;
  engine.OriginalBitmap->Assign(MakeBitmap(100, 2000, pf24bit, Distinct).get());
  // 4000 x 20 pixels fit easily; 4000 x 2000 would not.
  std::unique_ptr<TBitmap> result;
  EXPECT_NO_THROW(result = engine.ResizeImage(false, 4000, 1));
  limit.Restore();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->Width(), 4000);
  EXPECT_EQ(result->Height(), 20);
}

TEST_F(ResizeFailure, SizePastTheMemoryLimitRaisesOutOfResources) {
  const test::MemoryLimitScope limit(int64_t{64} << 20);
  // 2000 % of 315 x 415 is 6300 x 8300 pixels, about 157 MB at 24 bits.
  EXPECT_THROW(engine.ResizeImage(false, 2000, 2000), EOutOfResources);
  ExpectWorkBitmapUnchanged();
  engine.UseOriginalBitmap = false;
  EXPECT_THROW(engine.ResizeImage(false, 4000, 4000), EOutOfResources);
  ExpectWorkBitmapUnchanged();
}

}  // namespace
}  // namespace qx
