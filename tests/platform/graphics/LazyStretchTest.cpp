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

// Reading a held stretch by colour goes through its maps: every pixel is the made stretch's,
// out-of-range reads fail as on a made bitmap, and the pixels are still not made afterwards.
TEST(LazyStretch, ReadingPixelsMakesNothing) {
  std::mt19937 rng(7);
  for (const TPixelFormat format : {pf24bit, pf32bit}) {
    SCOPED_TRACE(format == pf24bit ? "24-bit" : "32-bit");
    TBitmap source;
    source.SetPixelFormat(format);
    source.SetSize(23, 17);
    for (int32_t y = 0; y < 17; ++y) {
      for (int64_t i = 0; i < source.RowStride(); ++i)
        source.ScanLine(y)[i] = static_cast<uint8_t>(rng());
    }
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

}  // namespace
}  // namespace qx
