// A stretch held as its source's pixels and maps must be, to every caller, the bitmap that the
// eager stretch makes. Each scenario runs twice from the same seed, once with lazy stretches
// and the fast row copies and once with every stretch made at once on the reference paths, and
// every bitmap it touched must end with the same size, format, bytes and errors.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Canvas.h"
#include "qximageview/platform/graphics/Exceptions.h"
#include "qximageview/platform/graphics/PixelRows.h"
#include "tests/BitmapState.h"
#include "tests/RandomSeed.h"

namespace qx {
namespace {

struct Outcome {
  std::vector<test::BitmapState> bitmaps;
  std::vector<std::string> events;  // errors and colours read, in order
  int lazyStretches = 0;
};

constexpr TPixelFormat kFormats[] = {pf24bit, pf32bit, pf24bit, pf32bit, pf8bit, pf1bit};

// One scenario: random bitmaps, stretched (also stretches of stretches), copied, written,
// converted, resized, drawn on and read, in a random order.
Outcome RunScenario(uint32_t seed, bool reference) {
  const rows::TReferencePaths paths(reference);
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  auto side = [&] { return pick(10) == 0 ? 0 : 1 + pick(45); };
  std::vector<std::unique_ptr<TBitmap>> pool;
  Outcome out;
  auto fresh = [&](TPixelFormat format, int32_t w, int32_t h) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(format);
    b->SetSize(w, h);
    for (int32_t y = 0; y < (b->Empty() ? 0 : h); ++y) {
      uint8_t* row = b->ScanLine(y);
      for (int64_t i = 0; i < b->RowStride(); ++i) row[i] = static_cast<uint8_t>(rng());
    }
    return b;
  };
  pool.push_back(fresh(kFormats[pick(4)], 1 + pick(40), 1 + pick(40)));
  auto any = [&]() -> TBitmap& {
    return *pool[static_cast<size_t>(pick(static_cast<int>(pool.size())))];
  };
  auto rect = [&] { return TRect{pick(70) - 10, pick(70) - 10, pick(70) - 10, pick(70) - 10}; };
  for (int step = 0; step < 14; ++step) {
    try {
      switch (pick(12)) {
        case 0:
        case 1:
        case 2: {  // a stretch into a fresh bitmap, a copy of another, or an existing one
          TBitmap& source = any();
          std::unique_ptr<TBitmap> made;
          TBitmap* target = nullptr;
          const int where = pick(3);
          if (where == 0) {
            made = std::make_unique<TBitmap>();
            made->SetPixelFormat(source.PixelFormat());
          } else if (where == 1) {
            made = std::make_unique<TBitmap>();
            made->Assign(&any());
          }
          target = made ? made.get() : &any();
          const int32_t w = side(), h = side();
          ResizeAndStretchDraw(*target, w, h, source);
          out.lazyStretches += target->ReadAccess().RowMap != nullptr;
          if (made) pool.push_back(std::move(made));
          break;
        }
        case 3: {
          auto copy = std::make_unique<TBitmap>();
          copy->Assign(&any());
          pool.push_back(std::move(copy));
          break;
        }
        case 4: {  // a writable row
          TBitmap& b = any();
          if (!b.Empty())
            b.ScanLine(pick(b.Height()))[pick(static_cast<int>(b.RowStride()))] ^= 0x5A;
          break;
        }
        case 5:
          any().SetPixelFormat(kFormats[pick(6)]);
          break;
        case 6:
          if (pick(2))
            any().SetWidth(side());
          else
            any().SetHeight(side());
          break;
        case 7: {  // block transfers from one bitmap onto another (or itself)
          TBitmap& from = any();
          TBitmap& onto = any();
          onto.Canvas().SetCopyMode(pick(3) == 0 ? cmSrcInvert : cmSrcCopy);
          if (pick(2))
            onto.Canvas().CopyRect(rect(), from.Canvas(), rect());
          else
            onto.Canvas().StretchDraw(rect(), from);
          onto.Canvas().SetCopyMode(cmSrcCopy);
          break;
        }
        case 8: {  // drawing on a bitmap
          TCanvas& c = any().Canvas();
          c.Brush().SetColor(static_cast<TColor>(rng() & 0xFFFFFF));
          const TRect r = rect();
          if (pick(3) == 0)
            c.DrawFocusRect(r);
          else if (pick(2))
            c.FillRect(r);
          else
            c.Rectangle(r);
          break;
        }
        case 9: {  // colours read through the canvas and the bitmap
          TBitmap& b = any();
          const int32_t x = pick(50), y = pick(50);
          out.events.push_back(std::to_string(b.Canvas().Pixel(x, y)));
          if (x < b.Width() && y < b.Height())
            out.events.push_back(std::to_string(b.PixelColor(x, y)));
          break;
        }
        case 10: {  // a copy taken, then the original written: the copy keeps its pixels
          TBitmap& b = any();
          auto copy = std::make_unique<TBitmap>();
          copy->Assign(&b);
          if (!b.Empty()) b.Canvas().FillRect(TRect{0, 0, 1 + pick(5), 1 + pick(5)});
          pool.push_back(std::move(copy));
          break;
        }
        default:
          pool.push_back(fresh(kFormats[pick(6)], side(), side()));
      }
    } catch (const Exception& e) {
      out.events.push_back(e.Message());
    }
  }
  for (const auto& b : pool) out.bitmaps.push_back(test::StateOf(*b));
  return out;
}

TEST(LazyStretch, EveryCallerSeesTheEagerBitmap) {
  const uint32_t seed = test::TestSeed();
  SCOPED_TRACE(test::SeedTrace(seed));
  std::mt19937 seeds(seed);
  int lazy = 0;
  for (int round = 0; round < 400; ++round) {
    const uint32_t scenario = seeds();
    const Outcome fast = RunScenario(scenario, false);
    const Outcome reference = RunScenario(scenario, true);
    ASSERT_EQ(reference.lazyStretches, 0);
    lazy += fast.lazyStretches;
    ASSERT_EQ(fast.events, reference.events) << "round " << round;
    ASSERT_TRUE(test::SameStates(reference.bitmaps, fast.bitmaps)) << "round " << round;
  }
  // The scenarios did reach the lazy form, often.
  EXPECT_GT(lazy, 200);
}

// Stretches of stretches compose their maps: a chain reads from the last picture that was made,
// and its bytes are those of the chain made step by step.
TEST(LazyStretch, ChainsComposeAndReadFromTheLastMadePicture) {
  const uint32_t seed = test::TestSeed();
  SCOPED_TRACE(test::SeedTrace(seed));
  std::mt19937 rng(seed);
  TBitmap first;
  first.SetPixelFormat(pf24bit);
  first.SetSize(37, 29);
  for (int32_t y = 0; y < 29; ++y) {
    for (int64_t i = 0; i < first.RowStride(); ++i)
      first.ScanLine(y)[i] = static_cast<uint8_t>(rng());
  }
  // Each step's result is its own bitmap; the pixels are read only at the end, so that every
  // step is made from a lazy one.
  std::vector<std::unique_ptr<TBitmap>> chain;
  std::vector<test::BitmapState> expected;
  TBitmap eager;
  eager.Assign(&first);
  // A held step reads from the last step that was made (a reduction is made at once), or from
  // the first picture.
  const uint8_t* madeRows = first.ReadAccess().Rows;
  const TBitmap* last = &first;
  for (int step = 0; step < 12; ++step) {
    const int32_t w = 1 + static_cast<int32_t>(rng() % 90);
    const int32_t h = 1 + static_cast<int32_t>(rng() % 90);
    auto next = std::make_unique<TBitmap>();
    next->Assign(last);
    ResizeAndStretchDraw(*next, w, h, *last);
    if (next->ReadAccess().RowMap) {
      EXPECT_EQ(next->ReadAccess().Rows, madeRows) << "step " << step;
    } else {
      madeRows = next->ReadAccess().Rows;
    }
    last = next.get();
    chain.push_back(std::move(next));
    {
      const rows::TReferencePaths paths;
      ResizeAndStretchDraw(eager, w, h, eager);
    }
    expected.push_back(test::StateOf(eager));
  }
  std::vector<test::BitmapState> made;
  for (const auto& b : chain) made.push_back(test::StateOf(*b));
  EXPECT_TRUE(test::SameStates(expected, made));
}

// A 23 x 17 picture of that format, every byte random.
void FillRandom(TBitmap& b, TPixelFormat format, std::mt19937& rng) {
  b.SetPixelFormat(format);
  b.SetSize(23, 17);
  for (int32_t y = 0; y < 17; ++y) {
    for (int64_t i = 0; i < b.RowStride(); ++i) b.ScanLine(y)[i] = static_cast<uint8_t>(rng());
  }
}

// Reading a held stretch by colour goes through its maps: every pixel is the made stretch's,
// out-of-range reads fail as on a made bitmap, and the pixels are still not made afterwards.
TEST(LazyStretch, ReadingPixelsMakesNothing) {
  std::mt19937 rng(7);
  for (const TPixelFormat format : {pf24bit, pf32bit}) {
    SCOPED_TRACE(format == pf24bit ? "24-bit" : "32-bit");
    TBitmap source;
    FillRandom(source, format, rng);
    TBitmap held;
    held.SetPixelFormat(format);
    ASSERT_TRUE(held.StretchLazily(source, 200, 150));
    TBitmap made;
    made.Assign(&held);
    made.ScanLine(0);  // a writable row: pixels of its own
    ASSERT_EQ(made.ReadAccess().RowMap, nullptr);
    for (int32_t y = 0; y < 150; ++y) {
      for (int32_t x = 0; x < 200; ++x) {
        ASSERT_EQ(held.PixelColor(x, y), made.PixelColor(x, y)) << x << ", " << y;
        ASSERT_EQ(held.Canvas().Pixel(x, y), made.PixelColor(x, y)) << x << ", " << y;
      }
    }
    EXPECT_THROW(held.PixelColor(200, 0), EInvalidGraphicOperation);
    EXPECT_THROW(held.PixelColor(0, 150), EInvalidGraphicOperation);
    EXPECT_THROW(held.PixelColor(-1, 0), EInvalidGraphicOperation);
    EXPECT_NE(held.ReadAccess().RowMap, nullptr);
    // A conversion makes them.
    held.SetPixelFormat(format == pf24bit ? pf32bit : pf24bit);
    EXPECT_EQ(held.ReadAccess().RowMap, nullptr);
    EXPECT_EQ(held.PixelColor(199, 149), made.PixelColor(199, 149));
  }
}

// Rows repeated through a map are held, not copied: every reader (by colour, a transfer on the
// fast and the reference paths, the made pixels) sees row map[y] of the source in row y, also
// when the source is itself a stretch not yet made; what cannot be held that way is refused and
// changes nothing.
TEST(LazyStretch, RowsThroughAMapReadAsThoseRows) {
  std::mt19937 rng(11);
  for (const TPixelFormat format : {pf24bit, pf32bit}) {
    SCOPED_TRACE(format == pf24bit ? "24-bit" : "32-bit");
    TBitmap picture;
    FillRandom(picture, format, rng);
    TBitmap stretched;
    stretched.SetPixelFormat(format);
    ASSERT_TRUE(stretched.StretchLazily(picture, 61, 45));
    for (const TBitmap* source : {&picture, &stretched}) {
      SCOPED_TRACE(source == &picture ? "of a made picture" : "of a stretch not yet made");
      // Repeats, runs and a step back, as no zoom makes but a caller may.
      std::vector<int32_t> map;
      for (int i = 0; i < 70; ++i)
        map.push_back(static_cast<int32_t>(rng() % static_cast<uint32_t>(source->Height())));
      map[1] = map[2] = map[3] = map[0];
      TBitmap held;
      held.SetPixelFormat(format);
      ASSERT_TRUE(held.StretchRowsLazily(*source, map));
      ASSERT_EQ(held.Width(), source->Width());
      ASSERT_EQ(held.Height(), 70);
      const TBitmap::TReadAccess read = held.ReadAccess();
      ASSERT_NE(read.RowMap, nullptr);
      EXPECT_EQ(read.Rows, picture.ReadAccess().Rows) << "the picture's own rows, not a copy";
      EXPECT_EQ(read.ColumnMap == nullptr, source == &picture);
      for (int32_t y = 0; y < 70; ++y) {
        for (int32_t x = 0; x < held.Width(); ++x)
          ASSERT_EQ(held.PixelColor(x, y), source->PixelColor(x, map[y])) << x << ", " << y;
      }
      // A shifted, clipped transfer onto 32 and 24 bits, fast against the reference paths.
      for (const TPixelFormat onto : {pf32bit, pf24bit}) {
        TBitmap fast, reference;
        for (TBitmap* b : {&fast, &reference}) {
          b->SetPixelFormat(onto);
          b->SetSize(50, 60);
        }
        const TRect dest{-3, 4, 40, 70}, from{5, 2, 48, 68};
        fast.Canvas().CopyRect(dest, held.Canvas(), from);
        {
          const rows::TReferencePaths paths;
          reference.Canvas().CopyRect(dest, held.Canvas(), from);
        }
        EXPECT_TRUE(test::SameStates({test::StateOf(reference)}, {test::StateOf(fast)}));
        EXPECT_EQ(fast.PixelColor(0, 4), source->PixelColor(8, map[2]));
      }
      EXPECT_NE(held.ReadAccess().RowMap, nullptr) << "reading made nothing";
      TBitmap made;
      made.Assign(&held);
      made.ScanLine(0);  // a writable row: pixels of its own
      ASSERT_EQ(made.ReadAccess().RowMap, nullptr);
      for (int32_t y = 0; y < 70; ++y) {
        for (int32_t x = 0; x < held.Width(); ++x)
          ASSERT_EQ(made.PixelColor(x, y), source->PixelColor(x, map[y])) << x << ", " << y;
      }
    }

    // Refusals leave the bitmap as it was.
    TBitmap other;
    other.SetPixelFormat(format == pf24bit ? pf32bit : pf24bit);
    TBitmap eight;
    eight.SetPixelFormat(pf8bit);
    eight.SetSize(23, 17);
    std::vector<uint8_t> foreign(size_t{4} * 23 * 17);
    TBitmap shows;
    shows.ShowPixelsOf(foreign.data(), 23, 17, 4 * 23);
    const std::vector<int32_t> tall(40, 3);
    const struct {
      const char* name;
      TBitmap& target;
      const TBitmap& source;
      std::vector<int32_t> map;
    } refused[] = {
        {"no rows", stretched, picture, {}},
        {"a row before the first", stretched, picture, {0, -1, 2}},
        {"a row past the last", stretched, picture, std::vector<int32_t>(40, 17)},
        {"another format", other, picture, tall},
        {"a format of a palette", eight, eight, tall},
        {"pixels it does not own", shows, shows, tall},
        {"fewer bytes than the picture it holds on to", stretched, picture, {1, 2, 3}},
    };
    for (const auto& c : refused) {
      SCOPED_TRACE(c.name);
      const test::BitmapState before = test::StateOf(c.target);
      const bool wasHeld = c.target.ReadAccess().RowMap != nullptr;
      EXPECT_FALSE(c.target.StretchRowsLazily(c.source, c.map));
      EXPECT_TRUE(test::SameStates({before}, {test::StateOf(c.target)}));
      EXPECT_EQ(c.target.ReadAccess().RowMap != nullptr, wasHeld);
    }
  }
}

}  // namespace
}  // namespace qx
