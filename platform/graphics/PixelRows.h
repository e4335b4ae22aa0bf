#pragma once

// Row copies of the block transfers in the direct formats (24 and 32 bits), each fast path
// beside the plain per-pixel loop it must equal; not part of the public API.

#include <cstdint>
#include <vector>

#include "qximageview/graphics/Bitmap.h"

namespace qx::rows {

// Nearest-neighbour source indices: destination index i takes the source pixel under its
// centre, floor((2i + 1) · sourceSize / (2 · destSize)); equal sizes map i to i. Stepped from
// one index to the next with the quotient and remainder kept, so no index needs a division.
class SourceIndices {
 public:
  SourceIndices(int64_t first, int64_t destSize, int64_t sourceSize, bool mirror)
      : FEqual(destSize == sourceSize),
        FMirror(mirror),
        FSourceSize(sourceSize),
        FDivisor(2 * destSize),
        FStepQuotient((2 * sourceSize) / FDivisor),
        FStepRemainder((2 * sourceSize) % FDivisor),
        FIndex(first) {
    if (!FEqual) {
      const __int128 numerator = static_cast<__int128>(2 * first + 1) * sourceSize;
      FQuotient = static_cast<int64_t>(numerator / FDivisor);
      FRemainder = static_cast<int64_t>(numerator % FDivisor);
    }
  }
  int64_t Current() const {
    const int64_t j = FEqual ? FIndex : FQuotient;
    return FMirror ? FSourceSize - 1 - j : j;
  }
  void Next() {
    ++FIndex;
    FQuotient += FStepQuotient;
    FRemainder += FStepRemainder;
    if (FRemainder >= FDivisor) ++FQuotient, FRemainder -= FDivisor;
  }

 private:
  bool FEqual, FMirror;
  int64_t FSourceSize, FDivisor, FStepQuotient, FStepRemainder, FIndex;
  int64_t FQuotient = 0, FRemainder = 0;
};

// dst pixel i := the pixel at byte offset offsets[i] of src, from format from to format to
// (each pf24bit or pf32bit): three bytes, and a fourth that is the source's own between 32-bit
// pixels and 0 from a 24-bit one. Only the count destination pixels are written. Four bytes
// must be readable at every offset.
void CopyMapped(const uint8_t* src, uint8_t* dst, const int64_t* offsets, int32_t count,
                TPixelFormat from, TPixelFormat to);
void CopyMappedReference(const uint8_t* src, uint8_t* dst, const int64_t* offsets, int32_t count,
                         TPixelFormat from, TPixelFormat to);

// The column table of one block transfer between direct formats: the source pixel of each
// destination pixel, also grouped into steps of a fixed number of pixels, at most 16 bytes read
// and 16 written, each done by one byte shuffle.
class TColumnPlan {
 public:
  // Source column of each of the count destination pixels.
  TColumnPlan(const int32_t* sourceColumns, int32_t count, TPixelFormat from, TPixelFormat to);
  // The count destination pixels from one source row, which must be readable kSourceSlack
  // bytes past its last pixel. The plain form is CopyMappedReference with Offsets().
  void CopyRow(const uint8_t* src, uint8_t* dst) const;
  const int64_t* Offsets() const { return FOffsets.data(); }
  static constexpr int64_t kSourceSlack = 16;

  struct alignas(16) Shuffle {
    uint8_t bytes[16];
  };

 private:
  int32_t FCount;
  TPixelFormat FFrom, FTo;
  std::vector<int64_t> FOffsets;
  // Per step: the first source byte read and the shuffle. Every step but the last writes
  // FStepBytes bytes, so that where a step writes follows from its index alone.
  std::vector<int64_t> FStepSource;
  std::vector<Shuffle> FStepShuffle;
  int64_t FStepBytes = 0;
  size_t FWideSteps = 0;  // leading steps whose 16-byte load and store stay inside their rows
};

// count consecutive 24-bit pixels into 32-bit ones; the paint's conversion.
void Copy24To32(const uint8_t* src, uint8_t* dst, int32_t count);
void Copy24To32Reference(const uint8_t* src, uint8_t* dst, int32_t count);

// For tests: every block transfer takes the reference paths and computes every row itself.
void UseReferencePaths(bool value);
bool ReferencePaths();

}  // namespace qx::rows
