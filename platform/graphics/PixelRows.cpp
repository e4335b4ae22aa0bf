#include "qximageview/platform/graphics/PixelRows.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qx::rows {

namespace {

bool& ReferenceFlag() {
  static bool reference = false;
  return reference;
}

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline void Store32(uint8_t* p, uint32_t v) {
  std::memcpy(p, &v, 4);
}

inline void Store24(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8),
  p[2] = static_cast<uint8_t>(v >> 16);
}

#if defined(__x86_64__)
bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

bool HasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f");
  return has;
}

bool HasAvx512Vbmi() {
  static const bool has = __builtin_cpu_supports("avx512vbmi") &&
                          __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
  return has;
}

// Destination byte j takes byte 3 (j / 4) + j % 4 of eight 24-bit pixels; every fourth is
// zeroed (by the mask).
#define QX_VBMI_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))

QX_VBMI_TARGET inline __m256i SpreadEight() {
  return _mm256_set_epi32(0x00171615, 0x00141312, 0x0011100F, 0x000E0D0C, 0x000B0A09, 0x00080706,
                          0x00050403, 0x00020100);
}
constexpr uint32_t kZeroFourth = 0x77777777u;

// Eight pixels from a 32-byte load whose last eight bytes lie past them (and must be readable).
QX_VBMI_TARGET inline void Copy24To32Eight(const uint8_t* src, uint8_t* dst, __m256i spread) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst),
                      _mm256_maskz_permutexvar_epi8(kZeroFourth, spread, v));
}

// Up to eight pixels, the load masked to their bytes and the store to theirs: masked-off bytes
// are neither read nor written, so nothing past the rows is touched.
QX_VBMI_TARGET inline void Copy24To32Masked(const uint8_t* src, uint8_t* dst, int32_t n,
                                            __m256i spread) {
  const __m256i v =
      _mm256_maskz_loadu_epi8(static_cast<__mmask32>((uint64_t{1} << (3 * n)) - 1), src);
  _mm256_mask_storeu_epi8(dst, static_cast<__mmask32>((uint64_t{1} << (4 * n)) - 1),
                          _mm256_maskz_permutexvar_epi8(kZeroFourth, spread, v));
}

// Eight pixels a step: one load, one byte permutation that also zeroes the fourth bytes, one
// 32-byte store. 32-byte stores aligned to their lines: on the processors measured, 64-byte
// ones were a sixth slower on short rows held in the second-level cache, and stores split across
// two lines slower still. Does every pixel.
QX_VBMI_TARGET int32_t Copy24To32Vbmi(const uint8_t* src, uint8_t* dst, int32_t count) {
  const __m256i spread = SpreadEight();
  if (count < 8) {
    if (count > 0) Copy24To32Masked(src, dst, count, spread);
    return count;
  }
  // The first eight pixels, then on from the destination's next 32-byte boundary; where the
  // steps overlap they store the same bytes.
  const auto at = reinterpret_cast<uintptr_t>(dst);
  int32_t i = (at & 3) != 0 ? 8 : static_cast<int32_t>((-at & 31) / 4);
  if (i > 0) Copy24To32Masked(src, dst, 8, spread);
  // The load reads eight bytes past the step's pixels: plain while they lie in the row.
  for (; i + 11 <= count; i += 8)
    Copy24To32Eight(src + int64_t{i} * 3, dst + int64_t{i} * 4, spread);
  for (; i + 8 <= count; i += 8)
    Copy24To32Masked(src + int64_t{i} * 3, dst + int64_t{i} * 4, 8, spread);
  // The last pixels in a step that ends with the row, over some already done.
  if (i < count)
    Copy24To32Masked(src + int64_t{count - 8} * 3, dst + int64_t{count - 8} * 4, 8, spread);
  return count;
}

// Eight pixels a step: two loads into the halves of one register, one byte shuffle (the
// fourth bytes zeroed), one store.
__attribute__((target("avx2"))) int32_t Copy24To32Avx2(const uint8_t* src, uint8_t* dst,
                                                       int32_t count) {
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                          1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  int32_t i = 0;
  // The second load reads four bytes past the step's pixels: stop while they are in the row.
  for (; i + 10 <= count; i += 8) {
    const uint8_t* s = src + int64_t{i} * 3;
    const __m256i v = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 12)), 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + int64_t{i} * 4),
                        _mm256_shuffle_epi8(v, spread));
  }
  return i;
}

// Four pixels a step: one load, one byte shuffle (the fourth byte zeroed), one store.
__attribute__((target("ssse3"))) int32_t Copy24To32Ssse3(const uint8_t* src, uint8_t* dst,
                                                         int32_t count, int32_t i) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  // The 16-byte load reads four bytes past the step's pixels: stop while they are in the row.
  for (; i + 6 <= count; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + int64_t{i} * 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + int64_t{i} * 4), _mm_shuffle_epi8(v, spread));
  }
  return i;
}
#endif

}  // namespace

TReferencePaths::TReferencePaths(bool on) : FBefore(ReferenceFlag()) {
  ReferenceFlag() = on;
}

TReferencePaths::~TReferencePaths() {
  ReferenceFlag() = FBefore;
}

bool ReferencePaths() {
  return ReferenceFlag();
}

void CopyMapped(const uint8_t* src, uint8_t* dst, const int64_t* offsets, int32_t count,
                TPixelFormat from, TPixelFormat to) {
  if (count <= 0) return;
  // Whole 32-bit words in and out: at 24 bits the word read takes one byte of the next pixel
  // (masked off or overwritten), and the word written reaches into the next destination pixel
  // before that one is written, so the last pixel is written byte by byte.
  if (to == pf24bit) {
    for (int32_t i = 0; i + 1 < count; ++i) Store32(dst + int64_t{i} * 3, Load32(src + offsets[i]));
    Store24(dst + int64_t{count - 1} * 3, Load32(src + offsets[count - 1]));
  } else {
    const uint32_t keep = from == pf24bit ? 0x00FFFFFFu : 0xFFFFFFFFu;
    for (int32_t i = 0; i < count; ++i)
      Store32(dst + int64_t{i} * 4, Load32(src + offsets[i]) & keep);
  }
}

void CopyMappedReference(const uint8_t* src, uint8_t* dst, const int64_t* offsets, int32_t count,
                         TPixelFormat from, TPixelFormat to) {
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* s = src + offsets[i];
    if (to == pf24bit) {
      uint8_t* d = dst + int64_t{i} * 3;
      d[0] = s[0], d[1] = s[1], d[2] = s[2];
    } else {
      uint8_t* d = dst + int64_t{i} * 4;
      d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = from == pf32bit ? s[3] : 0;
    }
  }
}

namespace {

// The bytes pixels first..last-1 read, when they fit 16.
bool FitsOneLoad(const std::vector<int64_t>& offsets, int32_t first, int32_t last, int in) {
  int64_t low = offsets[first], high = offsets[first] + in;
  for (int32_t j = first + 1; j < last; ++j) {
    low = std::min(low, offsets[j]), high = std::max(high, offsets[j] + in);
  }
  return high - low <= 16;
}

}  // namespace

TColumnPlan::TColumnPlan(const int32_t* sourceColumns, int32_t count, TPixelFormat from,
                         TPixelFormat to, bool steps)
    : FCount(count), FFrom(from), FTo(to) {
  if (count > 0) {
    const auto [lowest, highest] = std::minmax_element(sourceColumns, sourceColumns + count);
    const int bits = from == pf1bit ? 1 : from == pf8bit ? 8 : from == pf24bit ? 24 : 32;
    FSourceFirst = int64_t{*lowest} * bits / 8;
    FSourceEnd = ((int64_t{*highest} + 1) * bits + 7) / 8;
  }
  if (!steps) return;
  FOffsets.resize(static_cast<size_t>(count));
  const int in = from == pf24bit ? 3 : 4, out = to == pf24bit ? 3 : 4;
  for (int32_t i = 0; i < count; ++i) FOffsets[i] = int64_t{sourceColumns[i]} * in;
  // The most pixels per step that every step of the row can take.
  int32_t perStep = 16 / out;
  for (; perStep > 1; --perStep) {
    bool fits = true;
    for (int32_t i = 0; i < count && fits; i += perStep) {
      fits = FitsOneLoad(FOffsets, i, std::min(count, i + perStep), in);
    }
    if (fits) break;
  }
  FStepBytes = int64_t{perStep} * out;
  for (int32_t i = 0; i < count; i += perStep) {
    const int32_t end = std::min(count, i + perStep);
    int64_t low = FOffsets[i];
    for (int32_t k = i; k < end; ++k) low = std::min(low, FOffsets[k]);
    Shuffle shuffle;
    std::memset(shuffle.bytes, 0x80, sizeof shuffle.bytes);  // 0x80: a zero byte
    for (int32_t k = i; k < end; ++k) {
      uint8_t* lane = shuffle.bytes + (k - i) * out;
      const auto at = static_cast<uint8_t>(FOffsets[k] - low);
      lane[0] = at, lane[1] = static_cast<uint8_t>(at + 1), lane[2] = static_cast<uint8_t>(at + 2);
      if (out == 4 && in == 4) lane[3] = static_cast<uint8_t>(at + 3);
    }
    FStepSource.push_back(low);
    FStepShuffle.push_back(shuffle);
  }
  // A wide step loads 16 bytes and stores 16: the store must stay inside its row, the load
  // within the slack past the source bytes that the row's pixels read (a source row is readable
  // that far past its last pixel). A large enlargement reads a few source pixels only, which
  // without the slack would leave no step wide.
  const int64_t rowBytes = int64_t{count} * out;
  int64_t sourceEnd = 0;
  for (int64_t offset : FOffsets) sourceEnd = std::max(sourceEnd, offset + in);
  while (FWideSteps < FStepSource.size() &&
         static_cast<int64_t>(FWideSteps) * FStepBytes + 16 <= rowBytes &&
         FStepSource[FWideSteps] + 16 <= sourceEnd + kSourceSlack) {
    ++FWideSteps;
  }
  if (FStepBytes == 16) MakePairs();
}

void TColumnPlan::MakePairs() {
  const size_t pairs = FWideSteps / 2;
  std::vector<int64_t> sources(pairs);
  std::vector<PairShuffle> shuffles(pairs);
  for (size_t p = 0; p < pairs; ++p) {
    const int64_t low = std::min(FStepSource[2 * p], FStepSource[2 * p + 1]);
    sources[p] = low;
    for (size_t half = 0; half < 2; ++half) {
      const int64_t shift = FStepSource[2 * p + half] - low;
      for (size_t b = 0; b < 16; ++b) {
        const uint8_t at = FStepShuffle[2 * p + half].bytes[b];
        if (at & 0x80) {
          shuffles[p].bytes[half * 16 + b] = at;
          continue;
        }
        // A byte past the one load: the steps stay apart.
        if (at + shift >= 16) return;
        shuffles[p].bytes[half * 16 + b] = static_cast<uint8_t>(at + shift);
      }
    }
  }
  // An enlargement repeats a few patterns: the distinct shuffles, which stay in the first-level
  // cache while the row's stores stream past, and each pair's index into them. Many patterns
  // keep one shuffle a pair.
  constexpr size_t kFewPatterns = 16;
  std::vector<PairShuffle> patterns;
  std::vector<uint32_t> pattern(pairs);
  for (size_t p = 0; p < pairs && patterns.size() <= kFewPatterns; ++p) {
    size_t k = patterns.size();
    // The latest patterns first: neighbouring pairs mostly share one.
    while (k > 0 && std::memcmp(patterns[k - 1].bytes, shuffles[p].bytes, 32) != 0) --k;
    if (k == 0) {
      patterns.push_back(shuffles[p]);
      k = patterns.size();
    }
    pattern[p] = static_cast<uint32_t>(k - 1);
  }
  if (patterns.size() <= kFewPatterns) {
    FPairShuffle = std::move(patterns);
  } else {
    FPairShuffle = std::move(shuffles);
    for (size_t p = 0; p < pairs; ++p) pattern[p] = static_cast<uint32_t>(p);
  }
  FPairSource = std::move(sources);
  FPairPattern = std::move(pattern);
}

void TColumnPlan::Prefetch(const uint8_t* row) const {
  // Into the second-level cache, which takes more lines in flight than the first.
  constexpr int64_t kLine = 64;
  for (int64_t at = FSourceFirst; at < FSourceEnd; at += kLine) __builtin_prefetch(row + at, 0, 2);
}

const uint8_t* TColumnPlan::TailRowCopy(const TRowBlock& block, int32_t sy,
                                        std::vector<uint8_t>& copy, int32_t& copied) const {
  if (copied != sy) {
    const uint8_t* row = block.Rows + int64_t{sy} * block.Stride;
    copy.assign(row, block.Rows + int64_t{block.Height} * block.Stride);
    copy.resize(copy.size() + kSourceSlack);
    copied = sy;
  }
  return copy.data();
}

#if defined(__x86_64__)
namespace {

// The destination address of each step follows from its index, not from loaded data, so that
// the stores never wait for a load before later loads may pass them. Past its own bytes each
// 16-byte store writes what later steps overwrite.
__attribute__((target("ssse3"))) void ShuffleSteps(const uint8_t* src, uint8_t* dst,
                                                   const int64_t* sources,
                                                   const TColumnPlan::Shuffle* shuffles,
                                                   int64_t stepBytes, size_t steps) {
  for (size_t k = 0; k < steps; ++k) {
    const __m128i v =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + sources[k])),
                         _mm_load_si128(reinterpret_cast<const __m128i*>(shuffles[k].bytes)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + static_cast<int64_t>(k) * stepBytes), v);
  }
}

// Two 16-byte steps at a time from one 16-byte load, given to both lanes of a 32-byte register:
// one load, one shuffle and one store for both.
__attribute__((target("avx2"))) void ShufflePairsFromOneLoad(
    const uint8_t* src, uint8_t* dst, const int64_t* sources, const uint32_t* patterns,
    const TColumnPlan::PairShuffle* shuffles, size_t pairs) {
  for (size_t p = 0; p < pairs; ++p) {
    const __m256i in = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + sources[p])));
    const __m256i mask =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(shuffles[patterns[p]].bytes));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + static_cast<int64_t>(p) * 32),
                        _mm256_shuffle_epi8(in, mask));
  }
}

// Two 16-byte steps at a time, one in each lane of a 32-byte register: the same loads and
// shuffles, half the shuffles and stores. Returns the steps done, an even number.
__attribute__((target("avx2"))) size_t ShuffleStepPairs(const uint8_t* src, uint8_t* dst,
                                                        const int64_t* sources,
                                                        const TColumnPlan::Shuffle* shuffles,
                                                        size_t steps) {
  size_t k = 0;
  for (; k + 2 <= steps; k += 2) {
    const __m256i in = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + sources[k]))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + sources[k + 1])), 1);
    const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shuffles[k].bytes));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + static_cast<int64_t>(k) * 16),
                        _mm256_shuffle_epi8(in, mask));
  }
  return k;
}

}  // namespace
#endif

void TColumnPlan::CopyRow(const uint8_t* src, uint8_t* dst) const {
  int32_t done = 0;
#if defined(__x86_64__)
  if (HasSsse3()) {
    // Steps of 16 bytes lie end to end: two of them make one 32-byte store.
    size_t paired = 0;
    if (FStepBytes == 16 && HasAvx2()) {
      if (!FPairSource.empty()) {
        ShufflePairsFromOneLoad(src, dst, FPairSource.data(), FPairPattern.data(),
                                FPairShuffle.data(), FPairSource.size());
        paired = 2 * FPairSource.size();
      } else {
        paired = ShuffleStepPairs(src, dst, FStepSource.data(), FStepShuffle.data(), FWideSteps);
      }
    }
    ShuffleSteps(src, dst + static_cast<int64_t>(paired) * 16, FStepSource.data() + paired,
                 FStepShuffle.data() + paired, FStepBytes, FWideSteps - paired);
    done = static_cast<int32_t>(static_cast<int64_t>(FWideSteps) * FStepBytes /
                                (FTo == pf24bit ? 3 : 4));
  }
#endif
  // The pixels whose step would store past the row, or all of them without a shuffle unit.
  CopyMapped(src, dst + int64_t{done} * (FTo == pf24bit ? 3 : 4), FOffsets.data() + done,
             FCount - done, FFrom, FTo);
}

#if defined(__x86_64__)
namespace {

// The first and last 64 bytes unaligned, the ones between with stores aligned to their lines;
// n at least 64.
__attribute__((target("avx512f"))) void CopyLines(uint8_t* dst, const uint8_t* src, size_t n) {
  _mm512_storeu_si512(dst, _mm512_loadu_si512(src));
  for (size_t i = (-reinterpret_cast<uintptr_t>(dst) & 63); i + 64 <= n; i += 64)
    _mm512_store_si512(dst + i, _mm512_loadu_si512(src + i));
  _mm512_storeu_si512(dst + n - 64, _mm512_loadu_si512(src + n - 64));
}

}  // namespace
#endif

void CopyRowBytes(uint8_t* dst, const uint8_t* src, size_t n) {
#if defined(__x86_64__)
  if (n >= 64 && HasAvx512()) {
    CopyLines(dst, src, n);
    return;
  }
#endif
  std::memcpy(dst, src, n);
}

void StreamCopy(uint8_t* dst, const uint8_t* src, size_t n) {
#if defined(__x86_64__)
  // The head up to dst's first 16-byte boundary and the tail past its last are copied plainly.
  const size_t head = std::min(n, (16 - (reinterpret_cast<uintptr_t>(dst) & 15)) & 15);
  std::memcpy(dst, src, head);
  size_t i = head;
  for (; i + 64 <= n; i += 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 48));
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 16), b);
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 32), c);
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 48), d);
  }
  for (; i + 16 <= n; i += 16)
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
  std::memcpy(dst + i, src + i, n - i);
#else
  std::memcpy(dst, src, n);
#endif
}

void StreamFence() {
#if defined(__x86_64__)
  _mm_sfence();
#endif
}

bool StreamsWrites(int64_t bytes) {
  // Well past the last-level cache share of one core: what is written there is evicted before
  // anything reads it, so its lines are not worth reading in first.
  constexpr int64_t kStreamedBytes = int64_t{16} << 20;
  return bytes >= kStreamedBytes;
}

void Copy24To32Rows(const uint8_t* src, int64_t srcStride, uint8_t* dst, int64_t dstStride,
                    int32_t count, int32_t rows) {
#if defined(__x86_64__)
  if (HasAvx512Vbmi()) {
    for (int32_t y = 0; y < rows; ++y, src += srcStride, dst += dstStride)
      Copy24To32Vbmi(src, dst, count);
    return;
  }
#endif
  for (int32_t y = 0; y < rows; ++y, src += srcStride, dst += dstStride)
    Copy24To32(src, dst, count);
}

void Copy24To32(const uint8_t* src, uint8_t* dst, int32_t count) {
  int32_t i = 0;
#if defined(__x86_64__)
  if (HasAvx512Vbmi()) {
    Copy24To32Vbmi(src, dst, count);  // every pixel
    return;
  }
  if (HasAvx2()) i = Copy24To32Avx2(src, dst, count);
  if (HasSsse3()) i = Copy24To32Ssse3(src, dst, count, i);
#endif
  // Word loads, but never past the row's last pixel.
  for (; i + 1 < count; ++i)
    Store32(dst + int64_t{i} * 4, Load32(src + int64_t{i} * 3) & 0x00FFFFFFu);
  for (; i < count; ++i) {
    const uint8_t* s = src + int64_t{i} * 3;
    uint8_t* d = dst + int64_t{i} * 4;
    d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 0;
  }
}

void Copy24To32Reference(const uint8_t* src, uint8_t* dst, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* s = src + int64_t{i} * 3;
    uint8_t* d = dst + int64_t{i} * 4;
    d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 0;
  }
}

}  // namespace qx::rows
