#include "qximageview/engine/AreaReduction.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "qximageview/platform/graphics/Exceptions.h"
#include "qximageview/platform/graphics/Parts.h"
#include "qximageview/platform/graphics/PixelRows.h"

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace qx::reduction {

namespace {

double SrgbToLinear(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The encoder rounds exactly: code k covers the linear values from the decoding of k - 0.5 up
// to that of k + 0.5. A bucket of the linear range gives the code at its start; the thresholds
// lie at least 1 / (12.92 · 255) apart, more than a bucket's width, so at most one of them
// falls inside a bucket and one comparison finishes the code.
constexpr int kBuckets = 4096;

struct Tables {
  float decode[256];
  float threshold[256];  // the linear value from which the code is k + 1
  uint8_t bucket[kBuckets + 1];

  Tables() {
    for (int v = 0; v < 256; ++v) decode[v] = static_cast<float>(SrgbToLinear(v / 255.0));
    for (int k = 0; k < 255; ++k)
      threshold[k] = static_cast<float>(SrgbToLinear((k + 0.5) / 255.0));
    threshold[255] = std::numeric_limits<float>::infinity();
    int code = 0;
    for (int b = 0; b <= kBuckets; ++b) {
      const float start = static_cast<float>(b) / kBuckets;
      while (threshold[code] <= start) ++code;
      bucket[b] = static_cast<uint8_t>(code);
    }
  }
};

const Tables& TheTables() {
  static const Tables tables;
  return tables;
}

inline uint8_t Encode(const Tables& t, float linear) {
  if (!(linear > 0)) return 0;  // NaN too
  linear = std::min(linear, 1.0f);
  const unsigned code = t.bucket[static_cast<int>(linear * kBuckets)];
  return static_cast<uint8_t>(code + (linear >= t.threshold[code]));
}

TPixelFormat TargetFormat(const TBitmap& source) {
  const TPixelFormat f = source.PixelFormat();
  return f == pf32bit || f == pfDevice ? pf32bit : pf24bit;
}

// Which source pixels each target pixel takes along one axis, and their weights. In units of
// 1 / (target · source), source pixel j spans [j·target, (j + 1)·target) and target pixel i
// spans [i·source, (i + 1)·source): every overlap is a whole number, the weights its share.
struct AxisPlan {
  std::vector<int32_t> first;  // first source pixel of each target pixel
  std::vector<int32_t> count;  // source pixels it covers, at least 1
  std::vector<float> firstWeight, lastWeight;
  float middleWeight = 0;

  // Bytes a plan of that many target pixels holds.
  static int64_t Bytes(int64_t targetSize) { return targetSize * 16; }

  AxisPlan(int32_t targetSize, int32_t sourceSize, bool average) {
    first.resize(static_cast<size_t>(targetSize));
    count.assign(static_cast<size_t>(targetSize), 1);
    firstWeight.assign(static_cast<size_t>(targetSize), 1.0f);
    lastWeight.assign(static_cast<size_t>(targetSize), 0.0f);
    if (!average) {
      rows::SourceIndices index(0, targetSize, sourceSize, false);
      for (int32_t i = 0; i < targetSize; ++i, index.Next())
        first[i] = static_cast<int32_t>(index.Current());
      return;
    }
    const int64_t d = targetSize, s = sourceSize;
    middleWeight = static_cast<float>(static_cast<double>(d) / static_cast<double>(s));
    for (int64_t i = 0; i < d; ++i) {
      const int64_t lo = i * s, hi = lo + s;
      const int64_t j0 = lo / d, j1 = (hi - 1) / d;
      first[i] = static_cast<int32_t>(j0);
      if (j1 == j0) continue;
      count[i] = static_cast<int32_t>(j1 - j0 + 1);
      firstWeight[i] = static_cast<float>(static_cast<double>((j0 + 1) * d - lo) / s);
      lastWeight[i] = static_cast<float>(static_cast<double>(hi - j1 * d) / s);
    }
  }
};

// Rows of the source as 3 or 4 bytes a pixel, contiguous: straight from its pixels where they
// are held so, else gathered through a stretch's column map or converted from another format
// into one row of its own.
class SourceRows {
 public:
  explicit SourceRows(const TBitmap& source)
      : FSource(source), FRead(source.ReadAccess()), FBpp(TargetFormat(source) == pf32bit ? 4 : 3) {
    const TPixelFormat f = source.PixelFormat();
    FDirect = f == pf24bit || f == pf32bit || f == pfDevice;
    if (!FDirect || FRead.ColumnMap) FRow.resize(static_cast<size_t>(source.Width()) * FBpp);
  }
  static int64_t Bytes(int32_t width) { return int64_t{width} * 4; }
  int Bpp() const { return FBpp; }

  const uint8_t* Row(int32_t y) {
    const int32_t w = FSource.Width();
    if (!FDirect) {
      for (int32_t x = 0; x < w; ++x) {
        const TColor c = FSource.PixelColor(x, y);
        uint8_t* p = FRow.data() + int64_t{x} * 3;
        p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
      }
      return FRow.data();
    }
    const uint8_t* row = FRead.Rows + int64_t{FRead.RowMap ? FRead.RowMap[y] : y} * FRead.Stride;
    if (!FRead.ColumnMap) return row;
    for (int32_t x = 0; x < w; ++x)
      std::memcpy(FRow.data() + int64_t{x} * FBpp, row + int64_t{FRead.ColumnMap[x]} * FBpp,
                  static_cast<size_t>(FBpp));
    return FRow.data();
  }

 private:
  const TBitmap& FSource;
  TBitmap::TReadAccess FRead;
  int FBpp;
  bool FDirect = true;
  std::vector<uint8_t> FRow;
};

// One source row in linear light, Bpp values a pixel (the unused byte of 32 bits decoded too,
// and never read). Plain table reads: gathers were slower on the machines measured.
void DecodeRow(const float* table, const uint8_t* src, int64_t n, float* out) {
  for (int64_t i = 0; i < n; ++i) out[i] = table[src[i]];
}

// A row of linear values averaged (or picked) along the columns: three values per target pixel.
// The row and out hold one value beyond their ends: a pixel's values are read and written as
// four, the fourth overwritten by the next pixel.
template <int Bpp>
void ReduceColumns(const float* src, const AxisPlan& plan, int32_t width, float* out) {
  const float mw = plan.middleWeight;
#if defined(__SSE2__) && defined(__x86_64__)
  const __m128 middle = _mm_set1_ps(mw);
  for (int32_t i = 0; i < width; ++i, out += 3) {
    const float* p = src + int64_t{plan.first[i]} * Bpp;
    const int32_t n = plan.count[i];
    __m128 a = _mm_mul_ps(_mm_loadu_ps(p), _mm_set1_ps(plan.firstWeight[i]));
    if (n > 1) {
      __m128 m = _mm_setzero_ps();
      const float* q = p + Bpp;
      for (int32_t k = 1; k < n - 1; ++k, q += Bpp) m = _mm_add_ps(m, _mm_loadu_ps(q));
      a = _mm_add_ps(a, _mm_add_ps(_mm_mul_ps(m, middle),
                                   _mm_mul_ps(_mm_loadu_ps(q), _mm_set1_ps(plan.lastWeight[i]))));
    }
    _mm_storeu_ps(out, a);
  }
#else
  for (int32_t i = 0; i < width; ++i, out += 3) {
    const float* p = src + int64_t{plan.first[i]} * Bpp;
    const int32_t n = plan.count[i];
    const float fw = plan.firstWeight[i];
    float a0 = p[0] * fw, a1 = p[1] * fw, a2 = p[2] * fw;
    if (n > 1) {
      float m0 = 0, m1 = 0, m2 = 0;
      const float* q = p + Bpp;
      for (int32_t k = 1; k < n - 1; ++k, q += Bpp) m0 += q[0], m1 += q[1], m2 += q[2];
      const float lw = plan.lastWeight[i];
      a0 += m0 * mw + q[0] * lw;
      a1 += m1 * mw + q[1] * lw;
      a2 += m2 * mw + q[2] * lw;
    }
    out[0] = a0, out[1] = a1, out[2] = a2;
  }
#endif
}

// One source row decoded and weighed in the same pass, so that its linear values are never
// stored and read back: sum := w · decoded, or sum += w · decoded; keep, when given, receives
// the decoded values too (the row the next target row shares).
void DecodeWeigh(const float* table, const uint8_t* src, int64_t n, float w, float* sum, bool add,
                 float* keep) {
  int64_t i = 0;
#if defined(__SSE2__) && defined(__x86_64__)
  const __m128 wv = _mm_set1_ps(w);
  for (; i + 4 <= n; i += 4) {
    const __m128 v =
        _mm_setr_ps(table[src[i]], table[src[i + 1]], table[src[i + 2]], table[src[i + 3]]);
    if (keep) _mm_storeu_ps(keep + i, v);
    const __m128 weighed = _mm_mul_ps(v, wv);
    _mm_storeu_ps(sum + i, add ? _mm_add_ps(_mm_loadu_ps(sum + i), weighed) : weighed);
  }
#endif
  for (; i < n; ++i) {
    const float v = table[src[i]];
    if (keep) keep[i] = v;
    sum[i] = add ? sum[i] + v * w : v * w;
  }
}

// sum := w · row, or sum += w · row.
void Weigh(float* sum, const float* row, float w, int64_t n, bool add) {
  int64_t i = 0;
#if defined(__SSE2__) && defined(__x86_64__)
  const __m128 wv = _mm_set1_ps(w);
  if (add) {
    for (; i + 4 <= n; i += 4)
      _mm_storeu_ps(sum + i,
                    _mm_add_ps(_mm_loadu_ps(sum + i), _mm_mul_ps(_mm_loadu_ps(row + i), wv)));
  } else {
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(sum + i, _mm_mul_ps(_mm_loadu_ps(row + i), wv));
  }
#endif
  if (add) {
    for (; i < n; ++i) sum[i] += row[i] * w;
  } else {
    for (; i < n; ++i) sum[i] = row[i] * w;
  }
}

template <int Bpp>
void EncodeRow(const Tables& t, const float* linear, int32_t width, uint8_t* out) {
  for (int32_t i = 0; i < width; ++i, linear += 3, out += Bpp) {
    out[0] = Encode(t, linear[0]), out[1] = Encode(t, linear[1]), out[2] = Encode(t, linear[2]);
    if constexpr (Bpp == 4) out[3] = 0;
  }
}

// Rows first: the source rows of a target row decoded once each and summed with their weights
// at the source's width, then that one row reduced along the columns. Each source row is
// decoded once (the row two target rows share is kept), and the column pass runs once per
// target row.
// Target rows begin to end - 1 only, with working rows of their own: two such parts may run at
// once, and give exactly the rows one pass over all gives.
template <int Bpp>
void ReduceRows(const Tables& t, SourceRows& rows, const AxisPlan& cols, const AxisPlan& lines,
                int32_t sourceWidth, TBitmap& made, int32_t begin, int32_t end) {
  const int32_t width = made.Width();
  const int64_t values = int64_t{sourceWidth} * Bpp;
  // The row kept for the next target row (or a single row taken whole) and the weighted sum,
  // each with one value of slack for the column pass's four-value reads and writes.
  std::vector<float> kept(static_cast<size_t>(values) + 1), sum(kept.size());
  std::vector<float> reduced(static_cast<size_t>(width) * 3 + 1);
  int64_t keptRow = -1;
  for (int32_t k = begin; k < end; ++k) {
    uint8_t* out = made.ScanLine(k);
    const int32_t y0 = lines.first[k], n = lines.count[k];
    if (k > begin && n == 1 && lines.count[k - 1] == 1 && lines.first[k - 1] == y0) {
      // A picked row repeated by an enlargement.
      std::memcpy(out, made.ScanLine(k - 1), static_cast<size_t>(width) * Bpp);
      continue;
    }
    const float* rowSum = sum.data();
    if (n == 1) {  // one whole source row, weight 1
      if (y0 != keptRow) DecodeRow(t.decode, rows.Row(y0), values, kept.data());
      keptRow = y0;
      rowSum = kept.data();
    }
    // The last row is kept where the next target row begins with it.
    const bool shared = k + 1 < end && lines.first[k + 1] == y0 + n - 1;
    for (int32_t step = 0; n > 1 && step < n; ++step) {
      const int32_t y = y0 + step;
      const float w = step == 0       ? lines.firstWeight[k]
                      : step == n - 1 ? lines.lastWeight[k]
                                      : lines.middleWeight;
      if (y == keptRow) {
        Weigh(sum.data(), kept.data(), w, values, step != 0);
        continue;
      }
      const bool keep = step == n - 1 && shared;
      DecodeWeigh(t.decode, rows.Row(y), values, w, sum.data(), step != 0,
                  keep ? kept.data() : nullptr);
      if (keep) keptRow = y;
    }
    ReduceColumns<Bpp>(rowSum, cols, width, reduced.data());
    EncodeRow<Bpp>(t, reduced.data(), width, out);
  }
}

// The target's bitmap of the result's size, after every size has passed the memory limit.
void Prepare(const TBitmap& source, TBitmap& made, int32_t width, int32_t height,
             int64_t scratchBytes) {
  if (width <= 0 || height <= 0 || source.Empty())
    throw EInvalidGraphicOperation(
        "An area reduction needs a picture and a size of at least 1 x 1");
  if (scratchBytes > TBitmap::MemoryLimit()) throw EOutOfResources();
  made.SetPixelFormat(TargetFormat(source));
  made.SetSizeForOverwrite(width, height);
}

}  // namespace

float DecodeSrgb(uint8_t value) {
  return TheTables().decode[value];
}

uint8_t EncodeSrgb(float linear) {
  return Encode(TheTables(), linear);
}

void Reduce(const TBitmap& source, TBitmap& target, int32_t width, int32_t height,
            bool averageColumns, bool averageRows, int parts) {
  TBitmap snapshot;  // the source may be the target
  snapshot.Assign(&source);
  // The working rows of linear values (two of the source's width, up to four values a pixel,
  // and the target row's), the plans and a gathered source row.
  const int64_t floatBytes = int64_t{sizeof(float)};
  const int64_t partScratch =
      (2 * int64_t{snapshot.Width()} * 4 + int64_t{width} * 3 + 3) * floatBytes +
      SourceRows::Bytes(snapshot.Width());
  const int64_t plans = AxisPlan::Bytes(width) + AxisPlan::Bytes(height);
  if (parts < 1) parts = PartsFor(int64_t{snapshot.Width()} * snapshot.Height());
  parts = std::min(parts, height);
  while (parts > 1 && parts * partScratch + plans > TBitmap::MemoryLimit()) --parts;
  TBitmap made;
  Prepare(snapshot, made, width, height, parts * partScratch + plans);
  const Tables& t = TheTables();
  const AxisPlan cols(width, snapshot.Width(), averageColumns && width <= snapshot.Width());
  const AxisPlan lines(height, snapshot.Height(), averageRows && height <= snapshot.Height());
  const auto reduceRows = [&](int32_t begin, int32_t end) {
    SourceRows sourceRows(snapshot);
    if (sourceRows.Bpp() == 4)
      ReduceRows<4>(t, sourceRows, cols, lines, snapshot.Width(), made, begin, end);
    else
      ReduceRows<3>(t, sourceRows, cols, lines, snapshot.Width(), made, begin, end);
  };
  RunInParts(0, height, parts, 1, reduceRows);
  target.Assign(&made);
}

void ReduceReference(const TBitmap& source, TBitmap& target, int32_t width, int32_t height,
                     bool averageColumns, bool averageRows) {
  TBitmap snapshot;
  snapshot.Assign(&source);
  TBitmap made;
  Prepare(snapshot, made, width, height, 0);
  const int64_t sw = snapshot.Width(), sh = snapshot.Height();
  // The source pixels of target pixel i along an axis and the share of each.
  struct Share {
    int64_t index;
    double weight;
  };
  auto shares = [](int64_t i, int64_t d, int64_t s, bool average) {
    std::vector<Share> out;
    if (!average || d > s) {
      out.push_back({(2 * i + 1) * s / (2 * d), 1.0});
      return out;
    }
    for (int64_t j = i * s / d; j < s && j * d < (i + 1) * s; ++j) {
      const int64_t overlap = std::min((i + 1) * s, (j + 1) * d) - std::max(i * s, j * d);
      if (overlap > 0) out.push_back({j, static_cast<double>(overlap) / static_cast<double>(s)});
    }
    return out;
  };
  const bool is32 = made.PixelFormat() == pf32bit;
  for (int32_t y = 0; y < height; ++y) {
    const std::vector<Share> ys = shares(y, height, sh, averageRows);
    uint8_t* out = made.ScanLine(y);
    for (int32_t x = 0; x < width; ++x) {
      const std::vector<Share> xs = shares(x, width, sw, averageColumns);
      double b = 0, g = 0, r = 0;
      for (const Share& sy : ys) {
        for (const Share& sx : xs) {
          const TColor c =
              snapshot.PixelColor(static_cast<int32_t>(sx.index), static_cast<int32_t>(sy.index));
          const double w = sx.weight * sy.weight;
          b += w * DecodeSrgb(GetBValue(c));
          g += w * DecodeSrgb(GetGValue(c));
          r += w * DecodeSrgb(GetRValue(c));
        }
      }
      uint8_t* p = out + int64_t{x} * (is32 ? 4 : 3);
      p[0] = EncodeSrgb(static_cast<float>(b));
      p[1] = EncodeSrgb(static_cast<float>(g));
      p[2] = EncodeSrgb(static_cast<float>(r));
      if (is32) p[3] = 0;
    }
  }
  target.Assign(&made);
}

}  // namespace qx::reduction
