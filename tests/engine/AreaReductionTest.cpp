// The linear-light area reduction: the fast path against its plain twin and both against an
// exact area average computed here in double precision with the sRGB transfer functions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qximageview/engine/AreaReduction.h"
#include "qximageview/engine/QX_ImageEffect.h"
#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Colors.h"
#include "qximageview/platform/graphics/Exceptions.h"
#include "tests/MemoryLimitScope.h"
#include "tests/RandomSeed.h"

namespace qx {
namespace {

double ToLinear(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double FromLinear(double l) {
  return l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
}

// Channel c (0 B, 1 G, 2 R) of a colour.
uint8_t Channel(TColor color, int c) {
  return c == 0 ? GetBValue(color) : c == 1 ? GetGValue(color) : GetRValue(color);
}

// The exact mean along one axis as a continuous coverage: target pixel i spans
// [i·s/d, (i + 1)·s/d) of the source; where it is not averaged, the pixel under its centre.
struct Cover {
  int64_t index;
  double weight;
};
std::vector<Cover> Covers(int64_t i, int64_t d, int64_t s, bool average) {
  if (!average || d > s) return {{static_cast<int64_t>(std::floor((i + 0.5) * s / d)), 1.0}};
  const double lo = static_cast<double>(i) * s / d, hi = static_cast<double>(i + 1) * s / d;
  std::vector<Cover> out;
  for (int64_t j = static_cast<int64_t>(std::floor(lo)); j < s && j < hi; ++j) {
    const double part = std::min<double>(hi, j + 1) - std::max<double>(lo, j);
    if (part > 0) out.push_back({j, part / (hi - lo)});
  }
  return out;
}

// The largest difference of any channel between the exact reduction and a result.
int WorstError(const TBitmap& source, const TBitmap& result, bool averageColumns,
               bool averageRows) {
  int worst = 0;
  const int32_t w = result.Width(), h = result.Height();
  for (int32_t y = 0; y < h; ++y) {
    const auto ys = Covers(y, h, source.Height(), averageRows);
    for (int32_t x = 0; x < w; ++x) {
      const auto xs = Covers(x, w, source.Width(), averageColumns);
      for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (const Cover& cy : ys)
          for (const Cover& cx : xs)
            sum += cx.weight * cy.weight *
                   ToLinear(Channel(source.PixelColor(static_cast<int32_t>(cx.index),
                                                      static_cast<int32_t>(cy.index)),
                                    c) /
                            255.0);
        const double exact = 255 * FromLinear(sum);
        const int got = Channel(result.PixelColor(x, y), c);
        worst = std::max(worst, static_cast<int>(std::ceil(std::abs(got - exact) - 1e-9)));
      }
    }
  }
  return worst;
}

int WorstDifference(const TBitmap& a, const TBitmap& b) {
  int worst = 0;
  for (int32_t y = 0; y < a.Height(); ++y)
    for (int32_t x = 0; x < a.Width(); ++x)
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst,
                         std::abs(Channel(a.PixelColor(x, y), c) - Channel(b.PixelColor(x, y), c)));
  return worst;
}

std::unique_ptr<TBitmap> RandomPicture(std::mt19937& rng, int32_t w, int32_t h,
                                       TPixelFormat format) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(format);
  b->SetSize(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int64_t i = 0; i < b->RowStride(); ++i) b->ScanLine(y)[i] = static_cast<uint8_t>(rng());
  return b;
}

TEST(SrgbEncoding, RoundsTheExactEncodingOfEveryLinearValue) {
  for (int v = 0; v < 256; ++v)
    EXPECT_EQ(reduction::EncodeSrgb(reduction::DecodeSrgb(static_cast<uint8_t>(v))), v);
  // A dense sweep, ties left out: the exact encoding rounded.
  int wrong = 0;
  for (int i = 0; i <= 1 << 20; ++i) {
    const float l = static_cast<float>(i) / (1 << 20);
    const double e = 255 * FromLinear(l);
    if (std::abs(e - std::floor(e) - 0.5) < 1e-3) continue;
    wrong += reduction::EncodeSrgb(l) != static_cast<int>(std::lround(e));
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(reduction::EncodeSrgb(-1.0f), 0);
  EXPECT_EQ(reduction::EncodeSrgb(2.0f), 255);
}

// Random sizes (strides with and without padding), both direct formats, random factors and
// the edges of the range: 1-pixel results, one pixel less than the source, and one axis
// picked nearest (also enlarged) while the other is averaged.
TEST(AreaReduction, FastPathAndTwinMatchTheExactMeanOnRandomCases) {
  const uint32_t seed = test::TestSeed();
  SCOPED_TRACE(test::SeedTrace(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 300; ++round) {
    const int32_t sw = 1 + static_cast<int32_t>(rng() % 70),
                  sh = 1 + static_cast<int32_t>(rng() % 50);
    const TPixelFormat format = rng() % 2 ? pf24bit : pf32bit;
    auto source = RandomPicture(rng, sw, sh, format);
    auto side = [&](int32_t s) {
      switch (rng() % 5) {
        case 0:
          return 1;
        case 1:
          return std::max(1, s - 1);
        case 2:
          return s + 1 + static_cast<int32_t>(rng() % 20);  // picked nearest, enlarged
        default:
          return 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(s));
      }
    };
    const int32_t w = side(sw), h = side(sh);
    const bool averageColumns = w <= sw && rng() % 8 != 0, averageRows = h <= sh && rng() % 8 != 0;
    SCOPED_TRACE(std::to_string(sw) + "x" + std::to_string(sh) + " to " + std::to_string(w) + "x" +
                 std::to_string(h) + (format == pf24bit ? " 24-bit" : " 32-bit") +
                 (averageColumns ? " columns averaged" : " columns picked") +
                 (averageRows ? ", rows averaged" : ", rows picked"));
    TBitmap fast, twin;
    reduction::Reduce(*source, fast, w, h, averageColumns, averageRows);
    reduction::ReduceReference(*source, twin, w, h, averageColumns, averageRows);
    ASSERT_EQ(fast.Width(), w);
    ASSERT_EQ(fast.Height(), h);
    ASSERT_EQ(fast.PixelFormat(), format);
    EXPECT_LE(WorstError(*source, fast, averageColumns, averageRows), 1);
    EXPECT_LE(WorstError(*source, twin, averageColumns, averageRows), 1);
    EXPECT_LE(WorstDifference(fast, twin), 1);
  }
}

// A source held as a stretch not yet made, and one in a palette format, read as their colours.
TEST(AreaReduction, ReadsHeldStretchesAndPaletteFormatsAsTheirColours) {
  std::mt19937 rng(test::TestSeed());
  auto base = RandomPicture(rng, 13, 9, pf24bit);
  TBitmap held;
  held.SetPixelFormat(pf24bit);
  ASSERT_TRUE(held.StretchLazily(*base, 40, 31));
  TBitmap made;
  made.SetPixelFormat(pf24bit);
  ASSERT_TRUE(made.StretchLazily(*base, 40, 31));
  made.ScanLine(0);  // made now
  ASSERT_NE(held.ReadAccess().ColumnMap, nullptr);
  TBitmap fromHeld, fromMade;
  reduction::Reduce(held, fromHeld, 17, 12, true, true);
  reduction::Reduce(made, fromMade, 17, 12, true, true);
  EXPECT_EQ(WorstDifference(fromHeld, fromMade), 0);
  EXPECT_NE(held.ReadAccess().ColumnMap, nullptr) << "the reduction made the held stretch";

  auto palette = RandomPicture(rng, 23, 19, pf8bit);
  TBitmap fast, twin;
  reduction::Reduce(*palette, fast, 7, 5, true, true);
  reduction::ReduceReference(*palette, twin, 7, 5, true, true);
  EXPECT_EQ(fast.PixelFormat(), pf24bit);
  EXPECT_LE(WorstError(*palette, fast, true, true), 1);
  EXPECT_LE(WorstDifference(fast, twin), 1);
}

// The target's rows reduced in parts on several threads at once give exactly the pixels of one
// pass: at the parts' edges, with rows averaged, picked, and picked repeated, in both formats,
// from a held stretch and a palette, at the size a large photograph's reduced decode has, and in
// more parts than the target has rows.
TEST(AreaReduction, PartsAtOnceGiveExactlyOnePassesPixels) {
  std::mt19937 rng(test::TestSeed());
  TBitmap held;
  held.SetPixelFormat(pf24bit);
  ASSERT_TRUE(held.StretchLazily(*RandomPicture(rng, 13, 9, pf24bit), 40, 31));
  struct Case {
    const char* name;
    std::shared_ptr<const TBitmap> source;
    int32_t w, h;
    bool averageColumns, averageRows;
  };
  const std::shared_ptr<const TBitmap> photo = RandomPicture(rng, 1410, 793, pf24bit);
  const Case cases[] = {
      {"a photograph's reduced decode to the screen", photo, 1280, 720, true, true},
      {"32-bit, rows averaged", RandomPicture(rng, 301, 203, pf32bit), 97, 61, true, true},
      {"rows picked", RandomPicture(rng, 301, 203, pf24bit), 97, 61, true, false},
      {"rows picked and repeated", RandomPicture(rng, 50, 20, pf24bit), 30, 45, true, false},
      {"two target rows", RandomPicture(rng, 64, 9, pf24bit), 16, 2, true, true},
      {"a held stretch", std::shared_ptr<const TBitmap>(&held, [](const TBitmap*) {}), 17, 12, true,
       true},
      {"a palette", RandomPicture(rng, 23, 19, pf8bit), 7, 5, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap one;
    reduction::Reduce(*c.source, one, c.w, c.h, c.averageColumns, c.averageRows, 1);
    const size_t rowBytes = size_t(c.w) * (one.PixelFormat() == pf32bit ? 4 : 3);
    for (const int parts : {2, 3, 4, 0}) {
      SCOPED_TRACE(parts == 0 ? std::string("as many parts as it takes")
                              : std::to_string(parts) + " parts");
      TBitmap split;
      reduction::Reduce(*c.source, split, c.w, c.h, c.averageColumns, c.averageRows, parts);
      ASSERT_EQ(split.Width(), c.w);
      ASSERT_EQ(split.Height(), c.h);
      EXPECT_EQ(split.PixelFormat(), one.PixelFormat());
      for (int32_t y = 0; y < c.h; ++y)
        ASSERT_EQ(0, std::memcmp(one.ScanLine(y), split.ScanLine(y), rowBytes)) << "row " << y;
    }
  }
}

// Every value of every channel stays exactly itself in a flat area, at factors whose weights
// do not add up exactly in binary.
TEST(AreaReduction, FlatAreasKeepTheirColourExactly) {
  for (int v = 0; v < 256; ++v) {
    const TColor color =
        RGB(static_cast<uint8_t>(v), static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v * 7));
    TBitmap flat;
    flat.SetPixelFormat(pf24bit);
    flat.SetSize(97, 41);
    for (int32_t y = 0; y < 41; ++y)
      for (int32_t x = 0; x < 97; ++x) flat.SetPixelColor(x, y, color);
    for (const auto& [w, h] : {std::pair{31, 13}, std::pair{96, 40}, std::pair{1, 1}}) {
      TBitmap out;
      reduction::Reduce(flat, out, w, h, true, true);
      int off = 0;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) off += out.PixelColor(x, y) != color;
      EXPECT_EQ(off, 0) << "value " << v << " to " << w << "x" << h;
    }
  }
}

// Black and white one-pixel squares at 50 %: the mean of the light is 0.5, encoded 188; the
// mean of the encoded values, 128, is what a reduction in sRGB values gives.
TEST(AreaReduction, CheckerboardAtHalfIsTheLinearMidGrey) {
  TQXImageEffect engine;
  engine.OriginalBitmap->SetPixelFormat(pf24bit);
  engine.OriginalBitmap->SetSize(64, 48);
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x)
      engine.OriginalBitmap->SetPixelColor(x, y, (x + y) % 2 ? clWhite : clBlack);
  auto out = engine.ReduceImage(50, 50);
  ASSERT_EQ(out->Width(), 32);
  ASSERT_EQ(out->Height(), 24);
  int off = 0;
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 32; ++x) off += out->PixelColor(x, y) != RGB(188, 188, 188);
  EXPECT_EQ(off, 0);
}

// The sizes and errors of ResizeImage, for every kind of percentage.
TEST(AreaReduction, SizesAndErrorsAreTheNearestResizes) {
  struct Case {
    const char* name;
    float x, y;
  };
  const Case cases[] = {
      {"both below 100", 37.0f, 37.0f},
      {"just under 100", 99.9f, 99.99f},
      {"columns below, rows above", 16.9f, 250.0f},
      {"rows below, columns above", 300.0f, 3.0f},
      {"both above", 150.0f, 210.0f},
      {"a side rounds to 0", 0.1f, 50.0f},
      {"negative", -50.0f, 50.0f},
      {"not a number", std::numeric_limits<float>::quiet_NaN(), 50.0f},
      {"past 32 bits", 1e12f, 50.0f},
      {"past the memory limit", 600000.0f, 40.0f},
  };
  std::mt19937 rng(test::TestSeed());
  auto picture = RandomPicture(rng, 123, 77, pf24bit);
  const test::MemoryLimitScope limit(int64_t{64} << 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TQXImageEffect nearest, reduced;
    nearest.OriginalBitmap->Assign(picture.get());
    reduced.OriginalBitmap->Assign(picture.get());
    std::string nearestError, reducedError;
    std::unique_ptr<TBitmap> a, b;
    try {
      a = nearest.ResizeImage(false, c.x, c.y);
    } catch (const Exception& e) {
      nearestError = e.what();
    }
    try {
      b = reduced.ReduceImage(c.x, c.y);
    } catch (const Exception& e) {
      reducedError = e.what();
    }
    EXPECT_EQ(reducedError, nearestError);
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (!a) continue;
    EXPECT_EQ(b->Width(), a->Width());
    EXPECT_EQ(b->Height(), a->Height());
    EXPECT_EQ(reduced.WorkBitmap->Width(), b->Width());
    EXPECT_TRUE(b->Empty() || reduced.WorkBitmap->SharesPixelsWith(*b));
  }
}

// A result past the limit is refused before anything is allocated, and the target keeps its
// picture.
TEST(AreaReduction, RefusesAPastLimitResultBeforeAllocating) {
  std::mt19937 rng(test::TestSeed());
  auto picture = RandomPicture(rng, 400, 300, pf24bit);
  TBitmap target;
  target.Assign(picture.get());
  const test::MemoryLimitScope limit(int64_t{100} * 1024);
  EXPECT_THROW(reduction::Reduce(*picture, target, 390, 290, true, true), EOutOfResources);
  EXPECT_TRUE(target.SharesPixelsWith(*picture));
  EXPECT_EQ(target.Width(), 400);
  // Rows averaged, columns picked and enlarged far: the working rows pass the limit first.
  EXPECT_THROW(reduction::Reduce(*picture, target, 20000, 1, false, true), EOutOfResources);
  EXPECT_TRUE(target.SharesPixelsWith(*picture));
}

// Compounding reduces the last result, as the nearest resize compounds it; both axes at or
// above 100 % are the nearest resize itself.
TEST(AreaReduction, CompoundsTheLastResultAndStaysNearestAbove100) {
  std::mt19937 rng(test::TestSeed());
  auto picture = RandomPicture(rng, 90, 70, pf24bit);
  TQXImageEffect engine;
  engine.OriginalBitmap->Assign(picture.get());
  engine.UseOriginalBitmap = false;
  engine.WorkBitmap->Assign(picture.get());
  auto first = engine.ReduceImage(60, 60);
  auto second = engine.ReduceImage(50, 50);
  TBitmap expected;
  reduction::Reduce(*first, expected, 27, 21, true, true);
  ASSERT_EQ(second->Width(), 27);
  EXPECT_EQ(WorstDifference(*second, expected), 0);

  TQXImageEffect a, b;
  a.OriginalBitmap->Assign(picture.get());
  b.OriginalBitmap->Assign(picture.get());
  auto nearest = a.ResizeImage(false, 230, 100);
  auto reduced = b.ReduceImage(230, 100);
  EXPECT_EQ(WorstDifference(*nearest, *reduced), 0);
  EXPECT_NE(reduced->ReadAccess().ColumnMap, nullptr) << "an enlargement is held, not made";
}

}  // namespace
}  // namespace qx
