#include "qximageview/engine/AntiAlias.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace qx::antialias {

// The chain n = (s + n) >> 2 along a row, with s = up + down + right (all known before the row
// starts), is what limits the filter. Unrolled exactly, k steps are one:
//   n[k-1] = (4^(k-1)·s[k-1] + ... + 4·s[1] + s[0] + n[-1]) >> 2k,
// since floor((s + floor(X / q)) / 4) = floor((q·s + X) / 4q). With s <= 765 and n <= 255 four
// steps still fit 16 bits (85 · 765 + 255 = 65280), so the fast row takes four pixels (all
// three bytes at once) per step of the chain.

namespace {

// s for every byte of the row's span: up + down + right.
void NeighbourSums(const uint8_t* above, const uint8_t* row, const uint8_t* below, int64_t n,
                   uint16_t* s) {
  int64_t i = 0;
#if defined(__SSE2__) && defined(__x86_64__)
  // Even and odd bytes as 16-bit lanes by masking and shifting, so that only the final
  // interleave needs the shuffle unit.
  const __m128i low = _mm_set1_epi16(0x00FF);
  for (; i + 16 <= n; i += 16) {
    const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i));
    const __m128i down = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + i));
    const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i + 3));
    const __m128i even = _mm_add_epi16(
        _mm_add_epi16(_mm_and_si128(up, low), _mm_and_si128(down, low)), _mm_and_si128(right, low));
    const __m128i odd = _mm_add_epi16(_mm_add_epi16(_mm_srli_epi16(up, 8), _mm_srli_epi16(down, 8)),
                                      _mm_srli_epi16(right, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(s + i), _mm_unpacklo_epi16(even, odd));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(s + i + 8), _mm_unpackhi_epi16(even, odd));
  }
#endif
  for (; i < n; ++i) s[i] = static_cast<uint16_t>(above[i] + below[i] + row[i + 3]);
}

#if defined(__SSE2__) && defined(__x86_64__)
inline __m128i Lanes(int16_t first, int16_t second) {
  return _mm_set_epi16(0, 0, second, second, second, first, first, first);
}

inline __m128i Load(const uint16_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
#endif

}  // namespace

void AntiAliasRow(const uint8_t* above, uint8_t* row, const uint8_t* below, int64_t x1, int64_t x2,
                  uint16_t* scratch) {
  const int64_t pixels = x2 - x1 + 1;
  if (pixels <= 0) return;
  const int64_t first = x1 * 3;
  above += first, row += first, below += first;
  // Eight spare values on either side for the wide loads of the first and last blocks; what
  // they hold is multiplied by zero.
  uint16_t* s = scratch + 8;
  // The left neighbour of the first pixel lies outside the span and keeps its value.
  unsigned n0 = row[-3], n1 = row[-2], n2 = row[-1];
#if defined(__SSE2__) && defined(__x86_64__)
  // A register holds two pixels: lanes 0-2 and 3-5 are their three bytes, lanes 6-7 stay 0.
  // Loads at pixel offsets line the neighbours up, so the folded sums need multiplies and adds
  // but no shuffles. V(d) holds s of pixels d and d + 1 of the block.
  const __m128i k0 = Lanes(1, 4), k1 = Lanes(4, 16), k2 = Lanes(16, 64), k3 = Lanes(64, 0);
  const __m128i second = Lanes(0, -1);
  // x >> k as a high multiply by 2^(16 - k).
  const __m128i shiftNear = Lanes(1 << 14, 1 << 12), shiftFar = Lanes(1 << 10, 1 << 8);
  __m128i left = _mm_set_epi16(0, 0, static_cast<int16_t>(n2), static_cast<int16_t>(n1),
                               static_cast<int16_t>(n0), static_cast<int16_t>(n2),
                               static_cast<int16_t>(n1), static_cast<int16_t>(n0));
#endif
  // The sums of a chunk of pixels, then the chain over it: the sums stay in the first-level
  // cache. A chunk's sums read only pixels to the right of those the chain has written.
  for (int64_t start = 0; start < pixels; start += kChunk) {
    const int64_t count = std::min(kChunk, pixels - start);
    NeighbourSums(above + start * 3, row + start * 3, below + start * 3, count * 3, s);
    int64_t x = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    // Blocks of four pixels while one more pixel follows: the stores reach two bytes into it,
    // before that pixel is written.
    const int64_t blocks = std::min(count, pixels - start - 1) / 4 * 4;
    for (; x < blocks; x += 4) {
      const uint16_t* p = s + x * 3;
      // [s0 | 4 s1 + s0]
      const __m128i near =
          _mm_add_epi16(_mm_mullo_epi16(Load(p), k0), _mm_and_si128(Load(p - 3), second));
      // [16 s2 + 4 s1 + s0 | 64 s3 + 16 s2 + 4 s1 + s0]
      const __m128i far = _mm_add_epi16(
          _mm_add_epi16(_mm_mullo_epi16(Load(p + 6), k2), _mm_mullo_epi16(Load(p + 3), k1)), near);
      // The last pixel's folded sum in both halves, ready for the chain.
      const __m128i last = _mm_add_epi16(far, _mm_mullo_epi16(Load(p + 9), k3));
      const __m128i nearOut = _mm_mulhi_epu16(_mm_add_epi16(near, left), shiftNear);
      const __m128i farOut = _mm_mulhi_epu16(_mm_add_epi16(far, left), shiftFar);
      // The chain itself: one add and one shift per four pixels.
      left = _mm_srli_epi16(_mm_add_epi16(last, left), 8);
      const __m128i bytes = _mm_packus_epi16(nearOut, farOut);
      uint8_t* out = row + (start + x) * 3;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 6), _mm_srli_si128(bytes, 8));
    }
    if (x < count) {
      n0 = static_cast<unsigned>(_mm_extract_epi16(left, 0));
      n1 = static_cast<unsigned>(_mm_extract_epi16(left, 1));
      n2 = static_cast<unsigned>(_mm_extract_epi16(left, 2));
    }
#endif
    for (; x < count; ++x) {
      const uint16_t* p = s + x * 3;
      uint8_t* out = row + (start + x) * 3;
      n0 = (p[0] + n0) >> 2, n1 = (p[1] + n1) >> 2, n2 = (p[2] + n2) >> 2;
      out[0] = static_cast<uint8_t>(n0), out[1] = static_cast<uint8_t>(n1),
      out[2] = static_cast<uint8_t>(n2);
    }
  }
}

void AntiAliasRect(TBitmap& bmp, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  if (x2 < x1 || y2 < y1) return;
  std::vector<uint16_t> scratch(kScratch);
  for (int64_t y = y1; y <= y2; ++y) {
    uint8_t* row = bmp.ScanLine(static_cast<int32_t>(y));
    const uint8_t* above = bmp.ScanLine(static_cast<int32_t>(y - 1));
    const uint8_t* below = bmp.ScanLine(static_cast<int32_t>(y + 1));
    AntiAliasRow(above, row, below, x1, x2, scratch.data());
  }
}

void AntiAliasRectReference(TBitmap& bmp, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  for (int64_t y = y1; y <= y2; ++y) {
    uint8_t* above = bmp.ScanLine(static_cast<int32_t>(y - 1));
    uint8_t* row = bmp.ScanLine(static_cast<int32_t>(y));
    uint8_t* below = bmp.ScanLine(static_cast<int32_t>(y + 1));
    for (int64_t i = x1 * 3; i <= x2 * 3 + 2; ++i) {
      row[i] = static_cast<uint8_t>((above[i] + below[i] + row[i - 3] + row[i + 3]) >> 2);
    }
  }
}

}  // namespace qx::antialias
