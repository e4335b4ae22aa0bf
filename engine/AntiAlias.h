#pragma once

// The engine's in-place four-neighbour filter on 24-bit rows: each byte becomes the truncated
// average of the same byte of its upper, lower, left and right neighbours, rows top to bottom
// and columns left to right, so the left and upper neighbours already hold their new values.

#include <cstdint>

#include "qximageview/platform/graphics/Bitmap.h"

namespace qx::antialias {

// Columns x1..x2 of rows y1..y2, inclusive, of a 24-bit bitmap; the rectangle must lie inside
// the outer one-pixel frame (an empty one does nothing).
void AntiAliasRect(TBitmap& bmp, int64_t x1, int64_t y1, int64_t x2, int64_t y2);

// The same, one byte at a time exactly as defined: the reference for the fast path.
void AntiAliasRectReference(TBitmap& bmp, int64_t x1, int64_t y1, int64_t x2, int64_t y2);

// Pixels handled per pass over a row's neighbour sums, and the scratch values a row needs.
constexpr int64_t kChunk = 512;
constexpr size_t kScratch = 3 * kChunk + 16;

// One row: pixels x1..x2 of row, with the rows above and below; scratch holds kScratch
// initialised values.
void AntiAliasRow(const uint8_t* above, uint8_t* row, const uint8_t* below, int64_t x1, int64_t x2,
                  uint16_t* scratch);

}  // namespace qx::antialias
