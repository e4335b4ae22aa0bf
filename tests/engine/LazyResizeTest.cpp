// Resized pictures may be held as their source's pixels and maps until their pixels are asked
// for. Chains of resizes, compounding or from the original, with and without the anti-alias filter,
// must give every caller the bitmaps that resizing at once on the reference paths gives.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qximageview/engine/QX_ImageEffect.h"
#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Exceptions.h"
#include "qximageview/platform/graphics/PixelRows.h"
#include "tests/BitmapState.h"
#include "tests/MemoryLimitScope.h"
#include "tests/RandomSeed.h"

namespace qx {
namespace {

// Every result and the working picture, read at the end so that the chain runs on held
// pictures; the errors in order.
std::vector<test::BitmapState> RunChain(uint32_t seed, bool reference,
                                        std::vector<std::string>& errors) {
  const rows::TReferencePaths paths(reference);
  // Compounding zooms soon pass a small limit: the test stays small, and both ways must fail
  // alike.
  const test::MemoryLimitScope limit(int64_t{4} << 20);
  std::mt19937 rng(seed);
  TQXImageEffect engine;
  TBitmap picture;
  picture.SetPixelFormat(rng() % 2 ? pf24bit : pf32bit);
  picture.SetSize(1 + static_cast<int32_t>(rng() % 30), 1 + static_cast<int32_t>(rng() % 30));
  for (int32_t y = 0; y < picture.Height(); ++y) {
    for (int64_t i = 0; i < picture.RowStride(); ++i) {
      picture.ScanLine(y)[i] = static_cast<uint8_t>(rng());
    }
  }
  engine.OriginalBitmap->Assign(&picture);
  engine.WorkBitmap->Assign(&picture);
  std::vector<std::unique_ptr<TBitmap>> results;
  for (int step = 0; step < 6; ++step) {
    engine.UseOriginalBitmap = rng() % 3 == 0;
    const bool antiAlias = rng() % 5 == 0;
    const auto x = static_cast<float>(1 + rng() % 300), y = static_cast<float>(1 + rng() % 300);
    try {
      results.push_back(engine.ResizeImage(antiAlias, x, y));
      // Now and then a result is written, which must not show in the working picture.
      if (rng() % 4 == 0 && !results.back()->Empty()) results.back()->ScanLine(0)[0] ^= 0xFF;
    } catch (const Exception& e) {
      errors.push_back(e.Message());
    }
  }
  std::vector<test::BitmapState> shots;
  for (const auto& r : results) shots.push_back(test::StateOf(*r));
  shots.push_back(test::StateOf(*engine.WorkBitmap));
  shots.push_back(test::StateOf(*engine.OriginalBitmap));
  return shots;
}

TEST(LazyResize, ChainsGiveTheBitmapsOfResizingAtOnce) {
  const uint32_t seed = test::TestSeed();
  SCOPED_TRACE(test::SeedTrace(seed));
  std::mt19937 seeds(seed);
  for (int round = 0; round < 150; ++round) {
    const uint32_t chain = seeds();
    std::vector<std::string> fastErrors, referenceErrors;
    const std::vector<test::BitmapState> fast = RunChain(chain, false, fastErrors);
    const std::vector<test::BitmapState> reference = RunChain(chain, true, referenceErrors);
    ASSERT_EQ(fastErrors, referenceErrors) << "round " << round;
    ASSERT_TRUE(test::SameStates(reference, fast)) << "round " << round;
  }
}

}  // namespace
}  // namespace qx
