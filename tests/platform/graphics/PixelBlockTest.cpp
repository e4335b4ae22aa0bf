// Pixel blocks of several MiB are mapped on their own rather than taken from the heap; to a
// caller they are the same bitmaps.

#include <gtest/gtest.h>

#include <cstdint>

#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Canvas.h"

namespace qx {
namespace {

// 1500 x 1100 at 32 bits: 6.6 MB, past the size from which blocks are mapped.
constexpr int32_t kW = 1500, kH = 1100;

TEST(LargePixelBlock, StartsWhiteAndBehavesAsAnyBitmap) {
  TBitmap big;
  big.SetSize(kW, kH);
  for (int32_t y : {0, kH / 2, kH - 1}) {
    const uint8_t* row = big.ScanLine(y);
    for (int64_t i = 0; i < big.RowStride(); ++i) ASSERT_EQ(row[i], 0xFF) << "row " << y;
  }
  // A copy shares the block until one side writes; the other keeps its pixels.
  TBitmap copy;
  copy.Assign(&big);
  big.ScanLine(kH - 1)[big.RowStride() - 1] = 0x12;
  EXPECT_EQ(copy.ScanLine(kH - 1)[copy.RowStride() - 1], 0xFF);
  EXPECT_EQ(big.ScanLine(kH - 1)[big.RowStride() - 1], 0x12);
  // Resizing keeps what the sizes share, in a block of its own size.
  big.SetSize(kW + 7, kH + 3);
  EXPECT_EQ(big.ScanLine(kH - 1)[int64_t{kW} * 4 - 1], 0x12);
  EXPECT_EQ(big.PixelColor(kW + 6, kH + 2), clWhite);
  // A stretch into a large block equals the one into a small block drawn the same way.
  TBitmap source;
  source.SetPixelFormat(pf24bit);
  source.SetSize(3, 2);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 3; ++x) source.SetPixelColor(x, y, RGB(x * 80, y * 120, 7));
  }
  TBitmap large, small;
  large.SetPixelFormat(pf24bit);
  small.SetPixelFormat(pf24bit);
  ResizeAndStretchDraw(large, kW, kH, source);
  ResizeAndStretchDraw(small, 3, 2, source);
  for (int32_t y : {0, kH / 2 - 1, kH / 2, kH - 1}) {
    for (int32_t x : {0, kW / 3 - 1, kW / 3, kW - 1}) {
      EXPECT_EQ(large.PixelColor(x, y), small.PixelColor(x * 3 / kW, y * 2 / kH)) << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace qx
