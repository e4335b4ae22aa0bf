#pragma once

// What a caller can see of a bitmap, for tests that compare two ways of making one: size,
// format, whether it has pixels, and every byte of every row, padding included.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qximageview/platform/graphics/Bitmap.h"

namespace qx::test {

struct BitmapState {
  int32_t Width = 0, Height = 0;
  TPixelFormat Format = pf32bit;
  bool Empty = true;
  std::vector<uint8_t> Bytes;
  friend bool operator==(const BitmapState&, const BitmapState&) = default;
};

inline BitmapState StateOf(const TBitmap& b) {
  BitmapState s{b.Width(), b.Height(), b.PixelFormat(), b.Empty(), {}};
  if (b.Empty()) return s;
  for (int32_t y = 0; y < b.Height(); ++y) {
    const uint8_t* row = b.ScanLine(y);
    s.Bytes.insert(s.Bytes.end(), row, row + b.RowStride());
  }
  return s;
}

// The bitmaps pairwise alike, naming the first that differs.
inline ::testing::AssertionResult SameStates(const std::vector<BitmapState>& expected,
                                             const std::vector<BitmapState>& actual) {
  if (expected.size() != actual.size()) {
    return ::testing::AssertionFailure()
           << actual.size() << " bitmaps, expected " << expected.size();
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    const BitmapState &e = expected[i], &a = actual[i];
    if (e == a) continue;
    return ::testing::AssertionFailure()
           << "bitmap " << i << ": " << a.Width << " x " << a.Height << " format " << a.Format
           << (a.Bytes == e.Bytes ? "" : " with other bytes") << ", expected " << e.Width << " x "
           << e.Height << " format " << e.Format;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace qx::test
