#pragma once

// Row copies of the block transfers in the direct formats (24 and 32 bits), each fast path
// beside the plain per-pixel loop it must equal; not part of the public API.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "qximageview/platform/graphics/Bitmap.h"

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

// Where a transfer's source rows lie: Height rows, Stride bytes apart, from Rows.
struct TRowBlock {
  const uint8_t* Rows = nullptr;
  int64_t Stride = 0;
  int32_t Height = 0;
};

// How a row routine is driven over the rows of a transfer.
struct TRowHandling {
  // A row drawn from the same source row as the row before is a copy of that row (a plain copy
  // into a format of whole bytes only).
  bool RepeatRows = false;
  // The routine reads up to kSourceSlack bytes past a row's last pixel: the rows too near the
  // block's end to have them after them are handed over from a copy that has them.
  bool SourceSlack = false;
  // The rows go out past the caches (StreamCopy): each is made in a buffer that stays in the
  // first-level cache, then streamed to its place, repeated rows again from that buffer. For a
  // plain copy into a frame much larger than the caches (StreamsWrites), which no routine reads.
  bool StreamRows = false;
};

// n bytes from src to dst, which do not overlap: a row of a frame. With stores aligned to the
// cache lines where the processor has 64-byte registers: on short rows held in the second-level
// cache the library's copy was measured a third slower.
void CopyRowBytes(uint8_t* dst, const uint8_t* src, size_t n);

// n bytes from src to dst, the whole 16-byte blocks of dst with stores that bypass the caches
// (where the processor has them; plain copies elsewhere): writing a frame larger than the caches
// then costs no read of the lines it overwrites. StreamFence ends a run of them, before anything
// else may read dst.
void StreamCopy(uint8_t* dst, const uint8_t* src, size_t n);
void StreamFence();
// Whether a transfer that writes this many bytes streams them.
bool StreamsWrites(int64_t bytes);

// The column table of one block transfer: the source column of each destination pixel and,
// between the direct formats, those pixels grouped into steps of a fixed number of pixels, at
// most 16 bytes read and 16 written, each done by one byte shuffle. It also drives a row routine
// over all rows of the transfer (CopyRows), with the repeated rows and the last row's slack.
class TColumnPlan {
 public:
  // Source column of each of the count destination pixels. steps: also make the byte offsets
  // and the shuffle steps of CopyRow and Offsets (both formats direct).
  TColumnPlan(const int32_t* sourceColumns, int32_t count, TPixelFormat from, TPixelFormat to,
              bool steps = true);
  // The count destination pixels from one source row, which must be readable kSourceSlack
  // bytes past its last pixel. The plain form is CopyMappedReference with Offsets().
  void CopyRow(const uint8_t* src, uint8_t* dst) const;
  const int64_t* Offsets() const { return FOffsets.data(); }
  static constexpr int64_t kSourceSlack = 16;

  // Destination row i (dst + i * dstStride, a row's first byte) := routine(source row, that
  // destination row), the source row being block row rowMap[i], for i < rows; the routine
  // writes the plan's pixels from destination column dstFirst.
  template <class Routine>
  void CopyRows(const TRowBlock& block, const int32_t* rowMap, int32_t rows, uint8_t* dst,
                int64_t dstStride, int32_t dstFirst, TRowHandling how, Routine&& routine) const;

  struct alignas(16) Shuffle {
    uint8_t bytes[16];
  };
  struct alignas(32) PairShuffle {
    uint8_t bytes[32];
  };

 private:
  // Pairs of wide steps from one load, where each pair's bytes fit one (FPairSource).
  void MakePairs();
  // Asks for the plan's bytes of the source row at row into the cache, without waiting.
  void Prefetch(const uint8_t* row) const;
  // Whether the plan's reads from block row sy, slack included, would pass the block's end.
  bool NearBlockEnd(const TRowBlock& block, int32_t sy) const {
    return (int64_t{block.Height} - sy) * block.Stride < FSourceEnd + kSourceSlack;
  }
  // The bytes of block row sy to the block's end with kSourceSlack bytes after them; copy holds
  // them, made anew unless it already holds row sy (copied).
  const uint8_t* TailRowCopy(const TRowBlock& block, int32_t sy, std::vector<uint8_t>& copy,
                             int32_t& copied) const;

  int32_t FCount;
  TPixelFormat FFrom, FTo;
  // The bytes of a source row that the plan's pixels lie in: [FSourceFirst, FSourceEnd).
  int64_t FSourceFirst = 0, FSourceEnd = 0;
  std::vector<int64_t> FOffsets;
  // Per step: the first source byte read and the shuffle. Every step but the last writes
  // FStepBytes bytes, so that where a step writes follows from its index alone.
  std::vector<int64_t> FStepSource;
  std::vector<Shuffle> FStepShuffle;
  int64_t FStepBytes = 0;
  size_t FWideSteps = 0;  // leading steps whose 16-byte load and store stay inside their rows
  // Where every pair of wide 16-byte steps reads within one 16-byte load (an enlargement): per
  // pair, that load and which shuffle of FPairShuffle makes both steps from it.
  std::vector<int64_t> FPairSource;
  std::vector<uint32_t> FPairPattern;
  std::vector<PairShuffle> FPairShuffle;
};

template <class Routine>
void TColumnPlan::CopyRows(const TRowBlock& block, const int32_t* rowMap, int32_t rows,
                           uint8_t* dst, int64_t dstStride, int32_t dstFirst, TRowHandling how,
                           Routine&& routine) const {
  const int bits = FTo == pf1bit ? 1 : FTo == pf8bit ? 8 : FTo == pf24bit ? 24 : 32;
  const bool repeat = how.RepeatRows && bits >= 8;
  const int64_t first = int64_t{dstFirst} * (bits / 8), bytes = int64_t{FCount} * (bits / 8);
  std::vector<uint8_t> tailRow;
  int32_t tailRowOf = -1;
  const bool stream = how.StreamRows && bits >= 8 && rows > 0;
  // The routine writes from column dstFirst of the row it is given.
  std::unique_ptr<uint8_t[]> made;
  if (stream) made = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(first + bytes));
  const uint8_t* computed = dst;
  for (int32_t i = 0; i < rows; ++i, dst += dstStride) {
    const int32_t sy = rowMap[i];
    if (stream && (i == 0 || sy != rowMap[i - 1])) {
      // The streamed stores keep the memory busy, and the next source row, read after them,
      // would wait for it: that row is asked for now, to arrive while this one goes out.
      int32_t next = i + 1;
      while (next < rows && rowMap[next] == sy) ++next;
      if (next < rows) Prefetch(block.Rows + rowMap[next] * block.Stride);
    }
    if (repeat && i > 0 && sy == rowMap[i - 1]) {
      // From the row computed last, not the row just copied, so that the loads do not wait for
      // the stores before them.
      if (stream)
        StreamCopy(dst + first, made.get() + first, static_cast<size_t>(bytes));
      else
        CopyRowBytes(dst + first, computed + first, static_cast<size_t>(bytes));
      continue;
    }
    computed = dst;
    const uint8_t* src = block.Rows + sy * block.Stride;
    if (how.SourceSlack && NearBlockEnd(block, sy))
      src = TailRowCopy(block, sy, tailRow, tailRowOf);
    if (stream) {
      routine(src, made.get());
      StreamCopy(dst + first, made.get() + first, static_cast<size_t>(bytes));
    } else {
      routine(src, dst);
    }
  }
  if (stream) StreamFence();
}

// count consecutive 24-bit pixels into 32-bit ones; the paint's conversion.
void Copy24To32(const uint8_t* src, uint8_t* dst, int32_t count);
void Copy24To32Reference(const uint8_t* src, uint8_t* dst, int32_t count);
// Copy24To32 on rows rows, each stride bytes after the one before, the routine chosen once.
void Copy24To32Rows(const uint8_t* src, int64_t srcStride, uint8_t* dst, int64_t dstStride,
                    int32_t count, int32_t rows);

// For tests: while a scope that is on lives, every block transfer takes the reference row
// routines and computes every row itself, and no stretch is held lazily. Scopes nest; the state
// before comes back when the scope ends, also when it ends by an exception.
class TReferencePaths {
 public:
  explicit TReferencePaths(bool on = true);
  ~TReferencePaths();
  TReferencePaths(const TReferencePaths&) = delete;
  TReferencePaths& operator=(const TReferencePaths&) = delete;

 private:
  bool FBefore;
};
bool ReferencePaths();

}  // namespace qx::rows
