#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "qximageview/engine/AntiAlias.h"
#include "qximageview/engine/QX_ImageEffect.h"
#include "qximageview/platform/graphics/Bitmap.h"
#include "tests/RandomSeed.h"

namespace qx {
namespace {

// The fast filter folds k steps of n = (s + n) >> 2 into one, using
// floor((s + floor(X / q)) / 4) = floor((q·s + X) / 4q). Checked for every value the four-step
// fold can meet: s up to 765 and X up to the partial sums before it (q = 4, 16, 64).
TEST(AntiAliasChain, FoldedStepsEqualSingleStepsForEveryValue) {
  for (int64_t q : {4, 16, 64}) {
    const int64_t maxX = (q - 1) / 3 * 765 + 255;
    int64_t mismatches = 0;
    for (int64_t s = 0; s <= 765; ++s) {
      for (int64_t x = 0; x <= maxX; ++x) {
        mismatches += ((s + x / q) / 4) != ((q * s + x) / (4 * q));
      }
    }
    EXPECT_EQ(mismatches, 0) << "q = " << q;
  }
}

// The two-step form as written: (s2 + ((s1 + n) >> 2)) >> 2 == (4 s2 + s1 + n) >> 4.
TEST(AntiAliasChain, TwoStepsEqualOneFoldedStepForEveryValue) {
  int64_t mismatches = 0;
  for (uint32_t s1 = 0; s1 <= 765; ++s1) {
    for (uint32_t s2 = 0; s2 <= 765; ++s2) {
      for (uint32_t n = 0; n <= 255; ++n) {
        mismatches += ((s2 + ((s1 + n) >> 2)) >> 2) != ((4 * s2 + s1 + n) >> 4);
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

std::unique_ptr<TBitmap> RandomPicture(std::mt19937& rng, int32_t w, int32_t h, int extremes) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(w, h);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = b->ScanLine(y);
    for (int64_t i = 0; i < b->RowStride(); ++i) {
      // Runs of 0 and 255 reach the largest and smallest sums the chain can meet.
      const int v = byte(rng);
      row[i] = static_cast<uint8_t>(extremes == 1 ? (v & 1) * 255 : extremes == 2 ? 255 : v);
    }
  }
  return b;
}

void ExpectSameBytes(const TBitmap& a, const TBitmap& b) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  for (int32_t y = 0; y < a.Height(); ++y) {
    ASSERT_EQ(std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<size_t>(a.RowStride())), 0)
        << "row " << y;
  }
}

// Random sizes (every width modulo the four-pixel blocks, strides with and without padding),
// random rectangles inside the frame, random and extreme bytes.
TEST(AntiAliasFastPath, GivesTheReferenceBytes) {
  const uint32_t seed = test::TestSeed();
  SCOPED_TRACE(test::SeedTrace(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 400; ++round) {
    // Some rows long enough to cross the passes over a row's sums (antialias::kChunk pixels).
    const int32_t w = round % 20 == 0 ? std::uniform_int_distribution<int32_t>(
                                            antialias::kChunk - 8, 2 * antialias::kChunk + 9)(rng)
                                      : std::uniform_int_distribution<int32_t>(3, 90)(rng);
    const int32_t h = std::uniform_int_distribution<int32_t>(3, round % 20 == 0 ? 5 : 12)(rng);
    auto fast = RandomPicture(rng, w, h, round % 3);
    TBitmap reference;
    reference.Assign(fast.get());
    std::uniform_int_distribution<int64_t> col(1, w - 2), line(1, h - 2);
    int64_t x1 = col(rng), x2 = col(rng), y1 = line(rng), y2 = line(rng);
    if (round % 4 == 0) x1 = 1, x2 = w - 2, y1 = 1, y2 = h - 2;
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    SCOPED_TRACE(testing::Message() << w << " x " << h << ", columns " << x1 << ".." << x2
                                    << ", rows " << y1 << ".." << y2);
    antialias::AntiAliasRect(*fast, x1, y1, x2, y2);
    antialias::AntiAliasRectReference(reference, x1, y1, x2, y2);
    ExpectSameBytes(*fast, reference);
  }
}

// The engine's entry with its clamping and conversion, on every format it may be handed.
TEST(AntiAliasFastPath, EngineMatchesTheReferenceOnEveryFormat) {
  const uint32_t seed = test::TestSeed();
  SCOPED_TRACE(test::SeedTrace(seed));
  std::mt19937 rng(seed);
  TQXImageEffect engine;
  for (TPixelFormat format : {pf1bit, pf8bit, pf24bit, pf32bit}) {
    for (int round = 0; round < 20; ++round) {
      const int32_t w = std::uniform_int_distribution<int32_t>(1, 40)(rng);
      const int32_t h = std::uniform_int_distribution<int32_t>(1, 9)(rng);
      auto source = RandomPicture(rng, w, h, 0);
      source->SetPixelFormat(format);
      TBitmap fast, reference;
      fast.Assign(source.get());
      reference.Assign(source.get());
      engine.AntiAlias(fast);
      reference.SetPixelFormat(pf24bit);
      antialias::AntiAliasRectReference(reference, 1, 1, w - 2, h - 2);
      SCOPED_TRACE(testing::Message() << "format " << format << ", " << w << " x " << h);
      ExpectSameBytes(fast, reference);
    }
  }
}

}  // namespace
}  // namespace qx
