#pragma once

// The engine's linear-light area reduction. Along an axis whose target side is below the
// source's, each target pixel is the mean of the source area it covers, every source pixel
// weighted by the exact part of it that lies inside; the means are taken of sRGB values decoded
// to linear light and encoded again, so fine detail keeps its brightness. Along the other axis
// each target pixel is the nearest source pixel, exactly as the nearest-neighbour stretch
// picks it.
//
// Formats: a 32-bit source gives a 32-bit target (the unused byte 0), every other format a
// 24-bit one, read through its palette where it has one.

#include <cstdint>

#include "qximageview/platform/graphics/Bitmap.h"

namespace qx::reduction {

// Target becomes Source reduced to width x height, Source's pixels averaged along an axis that
// is true in average (where that side does not pass Source's) and picked nearest along the
// other. Both sides must be positive and Source must hold pixels. The target's size and the
// working rows pass the memory limit before anything is allocated; a refusal leaves Target as
// it was. Source may be Target itself. parts: the target's rows are reduced in that many parts
// on as many threads at once, and as the source's size and the processors ask when 0; the
// pixels are the same either way.
void Reduce(const TBitmap& source, TBitmap& target, int32_t width, int32_t height,
            bool averageColumns, bool averageRows, int parts = 0);

// The same, one target pixel at a time straight from the definition, in double precision: the
// reference for the fast path.
void ReduceReference(const TBitmap& source, TBitmap& target, int32_t width, int32_t height,
                     bool averageColumns, bool averageRows);

// An 8-bit sRGB value in linear light, 0 to 1.
float DecodeSrgb(uint8_t value);
// The 8-bit sRGB value nearest to the encoding of a linear value (clamped to 0 to 1).
uint8_t EncodeSrgb(float linear);

}  // namespace qx::reduction
