#include "qximageview/platform/graphics/Canvas.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Exceptions.h"
#include "qximageview/platform/graphics/PixelAccess.h"
#include "qximageview/platform/graphics/PixelRows.h"

namespace qx {

// Pixel bits are handled as little-endian 32-bit words (B, G, R, 0).
static_assert(std::endian::native == std::endian::little);

namespace {

TRect Shift(const TRect& r, const TPoint& by) {
  return TRect{Clamp32(int64_t{r.Left} + by.X), Clamp32(int64_t{r.Top} + by.Y),
               Clamp32(int64_t{r.Right} + by.X), Clamp32(int64_t{r.Bottom} + by.Y)};
}

TRect Bounds(const TBitmap& b) {
  return TRect{0, 0, b.Width(), b.Height()};
}

// Columns [left, right) of a row, to be filled with encoded pixel bits.
struct Span {
  int32_t left = 0, right = 0;
  uint32_t bits = 0;
};

// The n bytes at s into rows rows, the first at d, stride bytes apart: a narrow run (a strip, a
// thumb) is held in two registers and stored as two overlapping moves of a fixed size per row,
// which cost less than starting a copy of any size.
void CopyDown(uint8_t* d, const uint8_t* s, int64_t stride, int32_t rows, size_t n) {
  auto twoMoves = [=](auto block) mutable {
    decltype(block) first, last;
    std::memcpy(&first, s, sizeof first);
    std::memcpy(&last, s + n - sizeof last, sizeof last);
    for (int32_t y = 0; y < rows; ++y, d += stride) {
      std::memcpy(d, &first, sizeof first);
      std::memcpy(d + n - sizeof last, &last, sizeof last);
    }
  };
  struct Bytes16 {
    uint8_t b[16];
  };
  if (n >= 16 && n <= 32)
    twoMoves(Bytes16{});
  else if (n >= 8 && n < 16)
    twoMoves(uint64_t{});
  else if (n >= 4 && n < 8)
    twoMoves(uint32_t{});
  else
    for (int32_t y = 0; y < rows; ++y, d += stride) rows::CopyRowBytes(d, s, n);
}

// Fills the spans, already clipped, in every row of [top, bottom): one pass over the rows.
void FillSpans(TBitmap& target, int32_t top, int32_t bottom, std::initializer_list<Span> spans) {
  if (top >= bottom) return;
  const TPixelFormat format = target.PixelFormat();
  // Rows lie a fixed stride apart: the first writable row gives the bitmap its own pixels.
  uint8_t* row = target.ScanLine(top);
  const int64_t stride = target.RowStride();
  // Spans that join into one run of whole-byte pixels (a rectangle's sides and inside): the
  // first row is filled span by span, the others get it in one piece, loaded once: a load of the
  // row just above from stores still in flight waits for them, and where it spans two
  // overlapping ones it waits until they reach the cache, row after row.
  int32_t runLeft = 0, runRight = 0, pieces = 0;
  bool joined = format != pf1bit;
  for (const Span span : spans) {
    if (span.left >= span.right) continue;
    if (pieces++ == 0)
      runLeft = span.left;
    else if (span.left != runRight)
      joined = false;
    runRight = span.right;
  }
  const int bytes = pixel::BitsPerPixel(format) / 8;
  const bool copyRows = joined && pieces > 1;
  for (int32_t y = top; y < bottom; ++y, row += stride) {
    if (copyRows && y > top) {
      const uint8_t* run = row - stride + int64_t{runLeft} * bytes;
      CopyDown(row + int64_t{runLeft} * bytes, run, stride, bottom - y,
               static_cast<size_t>(int64_t{runRight} - runLeft) * bytes);
      break;
    }
    for (const Span span : spans) {  // a copy: the stores below cannot alias it
      const int64_t width = int64_t{span.right} - span.left;
      const uint32_t bits = span.bits;
      if (format == pf32bit) {
        uint8_t* p = row + int64_t{span.left} * 4;
        // White as a new bitmap has it, or black, over a long span.
        if (width >= 16 && bits == 0x01010101u * (bits & 0xFF)) {
          std::memset(p, static_cast<int>(bits & 0xFF), static_cast<size_t>(width) * 4);
        } else {
          // Eight pixels a store where the span has them.
          uint32_t eight[8];
          for (uint32_t& e : eight) e = bits;
          int64_t i = 0;
          for (; i + 8 <= width; i += 8) std::memcpy(p + i * 4, eight, sizeof eight);
          for (; i < width; ++i) std::memcpy(p + i * 4, &bits, 4);
        }
      } else if (format == pf24bit) {
        uint8_t* p = row + int64_t{span.left} * 3;
        for (int64_t i = 0; i < width; ++i) {
          p[i * 3] = static_cast<uint8_t>(bits), p[i * 3 + 1] = static_cast<uint8_t>(bits >> 8),
                p[i * 3 + 2] = static_cast<uint8_t>(bits >> 16);
        }
      } else {
        for (int32_t x = span.left; x < span.right; ++x) pixel::Store(row, x, format, bits);
      }
    }
  }
}

// Fills a rectangle of target pixels, already clipped, with encoded pixel bits.
void FillBits(TBitmap& target, const TRect& r, uint32_t bits) {
  if (!r.IsEmpty()) FillSpans(target, r.Top, r.Bottom, {Span{r.Left, r.Right, bits}});
}

// The columns of a band that lie within the clip; empty when none do.
Span Clipped(int32_t left, int32_t right, const TRect& clip, uint32_t bits) {
  const int32_t l = std::max(left, clip.Left), r = std::min(right, clip.Right);
  return l < r ? Span{l, r, bits} : Span{};
}

uint32_t FormatMask(TPixelFormat format) {
  switch (format) {
    case pf1bit:
      return 0x1;
    case pf8bit:
      return 0xFF;
    default:
      return 0xFFFFFF;
  }
}

uint32_t ApplyRop(TCopyMode mode, uint32_t src, uint32_t dst, uint32_t mask, uint32_t black,
                  uint32_t white) {
  switch (mode) {
    case cmSrcInvert:
      return (src ^ dst) & mask;
    case cmNotSrcCopy:
      return ~src & mask;
    case cmDstInvert:
      return ~dst & mask;
    case cmBlackness:
      return black;
    case cmWhiteness:
      return white;
    default:
      return src;
  }
}

struct AxisMap {
  int32_t destFirst = 0;        // first destination coordinate drawn
  std::vector<int32_t> source;  // source coordinate for each drawn destination coordinate
};

// The coordinates of one axis that an unscaled, unmirrored transfer draws: count of them from
// destFirst, from sourceFirst on.
struct AxisRun {
  int32_t destFirst = 0, sourceFirst = 0, count = 0;
};

// Along an axis where the transfer is a shift (unscaled, not mirrored), the destination
// coordinates within [clipLo, clipHi) whose source lies within [srcLo, srcHi): one run.
// False where the axis is scaled or mirrored.
bool ShiftRun(int32_t d0, int32_t d1, int32_t s0, int32_t s1, int32_t clipLo, int32_t clipHi,
              int32_t srcLo, int32_t srcHi, AxisRun& run) {
  const int64_t dw = int64_t{d1} - d0, sw = int64_t{s1} - s0;
  if (dw != sw) return false;
  const int64_t dStart = std::min(d0, d1), sStart = std::min(s0, s1), size = dw < 0 ? -dw : dw;
  const int64_t first = std::max({int64_t{clipLo}, dStart, dStart + srcLo - sStart});
  const int64_t last = std::min({int64_t{clipHi}, dStart + size, dStart + srcHi - sStart});
  run = first < last
            ? AxisRun{static_cast<int32_t>(first), static_cast<int32_t>(sStart + first - dStart),
                      static_cast<int32_t>(last - first)}
            : AxisRun{};
  return true;
}

// Destination coordinates within [clipLo, clipHi) whose source lies within [srcLo, srcHi).
AxisMap MapAxis(int32_t d0, int32_t d1, int32_t s0, int32_t s1, int32_t clipLo, int32_t clipHi,
                int32_t srcLo, int32_t srcHi) {
  AxisMap map;
  AxisRun run;
  if (ShiftRun(d0, d1, s0, s1, clipLo, clipHi, srcLo, srcHi, run)) {
    map.destFirst = run.destFirst;
    map.source.resize(static_cast<size_t>(run.count));
    for (int32_t i = 0; i < run.count; ++i) map.source[i] = run.sourceFirst + i;
    return map;
  }
  const int64_t dw = int64_t{d1} - d0, sw = int64_t{s1} - s0;
  const bool mirror = (dw < 0) != (sw < 0);
  const int64_t dStart = std::min(d0, d1), dSize = dw < 0 ? -dw : dw;
  const int64_t sStart = std::min(s0, s1), sSize = sw < 0 ? -sw : sw;
  const int64_t lo = std::max<int64_t>(dStart, clipLo);
  const int64_t hi = std::min<int64_t>(dStart + dSize, clipHi);
  if (lo >= hi) return map;
  map.source.resize(static_cast<size_t>(hi - lo));
  size_t kept = 0;
  rows::SourceIndices index(lo - dStart, dSize, sSize, mirror);
  for (int64_t d = lo; d < hi; ++d, index.Next()) {
    const int64_t s = sStart + index.Current();
    if (s < srcLo || s >= srcHi) {
      if (kept) break;  // the mapping is monotonic: nothing further maps inside
      continue;
    }
    if (!kept) map.destFirst = static_cast<int32_t>(d);
    map.source[kept++] = static_cast<int32_t>(s);
  }
  map.source.resize(kept);
  return map;
}

// What the row routines of one block transfer share.
struct RowJob {
  TPixelFormat sf = pf32bit, df = pf32bit;
  TCopyMode mode = cmSrcCopy;
  const int32_t* map = nullptr;  // source column of each destination pixel
  int32_t count = 0;             // destination pixels per row
  int32_t x0 = 0;                // first destination column
  bool straight = false;         // the columns are unscaled and not mirrored
  bool samePalette = false;
  const rows::TColumnPlan* plan = nullptr;
  const std::vector<uint32_t>* lookup = nullptr;  // destination bits per source palette index
  const std::vector<TColor>* palette = nullptr;   // the destination's
  uint32_t mask = 0, black = 0, white = 0;
};

// One row: srow and drow are the first bytes of the source and destination rows.
using RowRoutine = void (*)(const RowJob&, const uint8_t* srow, uint8_t* drow);

bool Direct(TPixelFormat f) {
  return f == pf24bit || f == pf32bit;
}

void CopySame(const RowJob& j, const uint8_t* srow, uint8_t* drow) {
  const int bytes = pixel::BitsPerPixel(j.sf) / 8;
  std::memcpy(drow + int64_t{j.x0} * bytes, srow + int64_t{j.map[0]} * bytes,
              static_cast<size_t>(j.count) * bytes);
}

void CopySameReference(const RowJob& j, const uint8_t* srow, uint8_t* drow) {
  const int bytes = pixel::BitsPerPixel(j.sf) / 8;
  for (int32_t i = 0; i < j.count; ++i)
    for (int b = 0; b < bytes; ++b)
      drow[(int64_t{j.x0} + i) * bytes + b] = srow[int64_t{j.map[i]} * bytes + b];
}

void Convert24To32(const RowJob& j, const uint8_t* srow, uint8_t* drow) {
  rows::Copy24To32(srow + int64_t{j.map[0]} * 3, drow + int64_t{j.x0} * 4, j.count);
}

void Convert24To32Reference(const RowJob& j, const uint8_t* srow, uint8_t* drow) {
  rows::Copy24To32Reference(srow + int64_t{j.map[0]} * 3, drow + int64_t{j.x0} * 4, j.count);
}

void CopyPlanned(const RowJob& j, const uint8_t* srow, uint8_t* drow) {
  j.plan->CopyRow(srow, drow + int64_t{j.x0} * (j.df == pf24bit ? 3 : 4));
}

void CopyMappedReference(const RowJob& j, const uint8_t* srow, uint8_t* drow) {
  rows::CopyMappedReference(srow, drow + int64_t{j.x0} * (j.df == pf24bit ? 3 : 4),
                            j.plan->Offsets(), j.count, j.sf, j.df);
}

// Pixel by pixel, through colours where the formats differ, with any raster operation.
void CopyPixels(const RowJob& j, const uint8_t* srow, uint8_t* drow) {
  for (int32_t i = 0; i < j.count; ++i) {
    uint32_t bits;
    if (!j.lookup->empty()) {
      const uint32_t index = pixel::Fetch(srow, j.map[i], j.sf);
      bits = index < j.lookup->size() ? (*j.lookup)[index] : j.black;
    } else if (Direct(j.df)) {
      bits = pixel::Fetch(srow, j.map[i], j.sf);
    } else {
      bits = pixel::Encode(j.df, *j.palette, pixel::Read(srow, j.map[i], j.sf, {}));
    }
    const int32_t x = j.x0 + i;
    pixel::Store(drow, x, j.df,
                 ApplyRop(j.mode, bits, pixel::Fetch(drow, x, j.df), j.mask, j.black, j.white));
  }
}

// The row routines of block transfers, the first that applies taken: each fast routine beside
// the plain loop it must equal, which the reference paths take instead.
struct RowPath {
  bool (*applies)(const RowJob&);
  RowRoutine fast, reference;
  bool mapped;            // needs the column plan's offsets and steps
  bool fastReadsPastRow;  // the fast routine reads the source row's slack
};

constexpr RowPath kRowPaths[] = {
    // Unscaled copies within a format of whole bytes: the row's bytes.
    {[](const RowJob& j) {
       return j.mode == cmSrcCopy && j.sf == j.df && j.straight &&
              (Direct(j.sf) || (j.sf == pf8bit && j.samePalette));
     },
     CopySame, CopySameReference, false, false},
    // The paint's own path: the visible part of a 24-bit picture into a 32-bit frame.
    {[](const RowJob& j) {
       return j.mode == cmSrcCopy && j.sf == pf24bit && j.df == pf32bit && j.straight;
     },
     Convert24To32, Convert24To32Reference, false, false},
    // Scaled or mirrored copies between the direct formats: the column plan's shuffles.
    {[](const RowJob& j) { return j.mode == cmSrcCopy && Direct(j.sf) && Direct(j.df); },
     CopyPlanned, CopyMappedReference, true, true},
    {[](const RowJob&) { return true; }, CopyPixels, CopyPixels, false, false},
};

// The column table of a mapped transfer, kept from the last one on this thread while the
// columns and formats stay: the paints of an unchanged view repeat their transfer, and making
// the table's shuffles costs more than the rows of a small frame.
const rows::TColumnPlan& MappedPlan(const int32_t* map, int32_t count, TPixelFormat sf,
                                    TPixelFormat df) {
  struct Kept {
    std::vector<int32_t> columns;
    TPixelFormat sf = pf32bit, df = pf32bit;
    std::optional<rows::TColumnPlan> plan;
  };
  thread_local Kept kept;
  const auto size = static_cast<size_t>(count);
  if (kept.plan && kept.sf == sf && kept.df == df && kept.columns.size() == size &&
      std::equal(map, map + count, kept.columns.begin()))
    return *kept.plan;
  kept.plan.reset();
  kept.columns.assign(map, map + count);
  kept.sf = sf, kept.df = df;
  kept.plan.emplace(kept.columns.data(), count, sf, df, true);
  return *kept.plan;
}

// Blit where it is a plain shifted copy of stored pixels: d and clip in the target's
// coordinates, drawn is what it drew. False, having drawn nothing, elsewhere.
bool BlitShifted(TBitmap& target, TCopyMode mode, const TRect& clip, const TRect& d,
                 const TBitmap& source, const TBitmap::TReadAccess& read, const TRect& sourceRect,
                 const TRect& sourceClip, TRect& drawn) {
  // A plain copy of stored pixels, unscaled and unmirrored, between formats whose rows are
  // copied whole (the paint's copy of the picture area): both axes are shifts, and the rows go
  // without the per-pixel tables of the general path. A source whose rows repeat is read through
  // its row map, so that a repeated row is read again from the cache. The reference paths take
  // the general path.
  const TPixelFormat sf = source.PixelFormat(), df = target.PixelFormat();
  const bool same = sf == df && (sf == pf24bit || sf == pf32bit);
  if (rows::ReferencePaths() || mode != cmSrcCopy || read.ColumnMap ||
      !(same || (sf == pf24bit && df == pf32bit)) || (read.RowMap && !same))
    return false;
  AxisRun cols, rows;
  if (!ShiftRun(d.Left, d.Right, sourceRect.Left, sourceRect.Right, clip.Left, clip.Right,
                sourceClip.Left, sourceClip.Right, cols) ||
      !ShiftRun(d.Top, d.Bottom, sourceRect.Top, sourceRect.Bottom, clip.Top, clip.Bottom,
                sourceClip.Top, sourceClip.Bottom, rows))
    return false;
  drawn = TRect{};
  if (cols.count == 0 || rows.count == 0) return true;
  const int in = sf == pf24bit ? 3 : 4, out = df == pf24bit ? 3 : 4;
  // Rows lie a fixed stride apart; the first writable row gives the target its own pixels.
  uint8_t* to = target.ScanLine(rows.destFirst) + int64_t{cols.destFirst} * out;
  const int64_t stride = target.RowStride();
  const auto bytes = static_cast<size_t>(cols.count) * in;
  const uint8_t* column = read.Rows + int64_t{cols.sourceFirst} * in;
  if (read.RowMap) {
    const int32_t* map = read.RowMap + rows.sourceFirst;
    for (int32_t y = 0; y < rows.count; ++y, to += stride)
      rows::CopyRowBytes(to, column + int64_t{map[y]} * read.Stride, bytes);
  } else if (same) {
    const uint8_t* from = column + int64_t{rows.sourceFirst} * read.Stride;
    for (int32_t y = 0; y < rows.count; ++y, from += read.Stride, to += stride)
      rows::CopyRowBytes(to, from, bytes);
  } else {
    rows::Copy24To32Rows(column + int64_t{rows.sourceFirst} * read.Stride, read.Stride, to, stride,
                         cols.count, rows.count);
  }
  drawn = TRect{cols.destFirst, rows.destFirst, cols.destFirst + cols.count,
                rows.destFirst + rows.count};
  return true;
}

}  // namespace

TRect TBitmapCanvas::TargetClip() const {
  return Bounds(FBitmap);
}

TRect TCanvas::VisibleClip(const TBitmap& target) const {
  return IntersectRect(TargetClip(), Bounds(target));
}

TPoint TCanvas::ToTarget(int32_t x, int32_t y) const {
  const TPoint o = Origin();
  return TPoint{Clamp32(int64_t{x} + o.X), Clamp32(int64_t{y} + o.Y)};
}

void TCanvas::SetCopyMode(TCopyMode mode) {
  switch (mode) {
    case cmSrcCopy:
    case cmSrcInvert:
    case cmNotSrcCopy:
    case cmDstInvert:
    case cmBlackness:
    case cmWhiteness:
      FCopyMode = mode;
      return;
    default:
      throw EInvalidGraphicOperation("Unsupported copy mode");
  }
}

TRect TCanvas::ClipRect() const {
  const TBitmap* target = Target();
  if (!target) return {};
  const TRect clip = VisibleClip(*target);
  if (clip.IsEmpty()) return {};
  const TPoint o = Origin();
  return Shift(clip, TPoint{-o.X, -o.Y});
}

void TCanvas::FillRect(const TRect& r) {
  TBitmap* target = Target();
  if (!target || FBrush.Style() == bsClear) return;
  const TRect area = IntersectRect(Shift(NormalizedRect(r), Origin()), VisibleClip(*target));
  if (area.IsEmpty()) return;
  FillBits(*target, area, pixel::Encode(target->PixelFormat(), target->Palette(), FBrush.Color()));
  Changed(area);
}

void TCanvas::FillBlank(const TRect& r) {
  TBitmap* target = Target();
  if (!target) return;
  const TRect area = IntersectRect(Shift(NormalizedRect(r), Origin()), VisibleClip(*target));
  if (area.IsEmpty()) return;
  const TPixelFormat format = target->PixelFormat();
  FillBits(*target, area,
           format == pf24bit || format == pf32bit
               ? 0xFFFFFFFFu
               : pixel::Encode(format, target->Palette(), clWhite));
  Changed(area);
}

void TCanvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  TBitmap* target = Target();
  if (!target) return;
  const TRect r = Shift(NormalizedRect(TPoint{x1, y1}, TPoint{x2, y2}), Origin());
  if (r.IsEmpty()) return;
  const TRect clip = VisibleClip(*target);
  int32_t ring = 0;
  if (FPen.Style() == psSolid) {
    ring = std::max(1, FPen.Width());
    const uint32_t bits = pixel::Encode(target->PixelFormat(), target->Palette(), FPen.Color());
    // Draw the ring as four bands so that no pixel is written twice.
    const int64_t inner = std::min<int64_t>(ring, std::min(r.Width(), r.Height()) / 2 + 1);
    const int32_t t = static_cast<int32_t>(inner);
    const TRect top{r.Left, r.Top, r.Right, std::min(r.Bottom, r.Top + t)};
    const TRect bottom{r.Left, std::max(top.Bottom, r.Bottom - t), r.Right, r.Bottom};
    const TRect left{r.Left, top.Bottom, std::min(r.Right, r.Left + t), bottom.Top};
    const TRect right{std::max(left.Right, r.Right - t), top.Bottom, r.Right, bottom.Top};
    for (const TRect& band : {top, bottom}) FillBits(*target, IntersectRect(band, clip), bits);
    if (t == ring) {
      // The rows between the top and bottom bands in one pass: the ring's sides and the inside
      // between them (the same rows when the ring is not cut short).
      const uint32_t brush =
          pixel::Encode(target->PixelFormat(), target->Palette(), FBrush.Color());
      const Span inside =
          FBrush.Style() == bsSolid ? Clipped(r.Left + ring, r.Right - ring, clip, brush) : Span{};
      FillSpans(*target, std::max(top.Bottom, clip.Top), std::min(bottom.Top, clip.Bottom),
                {Clipped(left.Left, left.Right, clip, bits), inside,
                 Clipped(right.Left, right.Right, clip, bits)});
      const TRect changed = IntersectRect(r, clip);
      if (!changed.IsEmpty()) Changed(changed);
      return;
    }
    for (const TRect& band : {left, right}) FillBits(*target, IntersectRect(band, clip), bits);
  }
  if (FBrush.Style() == bsSolid) {
    const TRect inside{r.Left + ring, r.Top + ring, r.Right - ring, r.Bottom - ring};
    const TRect part = IntersectRect(inside, clip);
    if (!part.IsEmpty()) {
      FillBits(*target, part,
               pixel::Encode(target->PixelFormat(), target->Palette(), FBrush.Color()));
    }
  }
  const TRect changed = IntersectRect(r, clip);
  if (!changed.IsEmpty()) Changed(changed);
}

void TCanvas::DrawFocusRect(const TRect& rect, int32_t lineWidth) {
  TBitmap* target = Target();
  if (!target) return;
  const TPoint o = Origin();
  const TRect r = Shift(NormalizedRect(rect), o);
  if (r.IsEmpty()) return;
  const TRect clip = VisibleClip(*target);
  const TPixelFormat format = target->PixelFormat();
  const uint32_t mask = FormatMask(format);
  // The four sides as bands that do not overlap, cut short where the rectangle is thinner than
  // two lines.
  const int64_t w = std::max(1, lineWidth);
  const auto at = [](int64_t v) { return static_cast<int32_t>(v); };
  const TRect top{r.Left, r.Top, r.Right, at(std::min<int64_t>(r.Bottom, r.Top + w))};
  const TRect bottom{r.Left, at(std::max<int64_t>(top.Bottom, r.Bottom - w)), r.Right, r.Bottom};
  const TRect left{r.Left, top.Bottom, at(std::min<int64_t>(r.Right, r.Left + w)), bottom.Top};
  const TRect right{at(std::max<int64_t>(left.Right, r.Right - w)), top.Bottom, r.Right,
                    bottom.Top};
  // Floor division: the canvas's origin may lie right of or below a visible pixel.
  const auto cell = [w](int64_t v) { return v >= 0 ? v / w : -((-v + w - 1) / w); };
  for (const TRect& band : {top, bottom, left, right}) {
    const TRect part = IntersectRect(band, clip);
    for (int32_t y = part.Top; y < part.Bottom; ++y) {
      uint8_t* row = target->ScanLine(y);
      const int64_t cy = cell(int64_t{y} - o.Y);
      // Dots on every other square of the line's width, aligned to the canvas's own origin.
      for (int32_t x = part.Left; x < part.Right; ++x) {
        if (((cell(int64_t{x} - o.X) + cy) & 1) != 0) continue;
        pixel::Store(row, x, format, pixel::Fetch(row, x, format) ^ mask);
      }
    }
  }
  const TRect changed = IntersectRect(r, clip);
  if (!changed.IsEmpty()) Changed(changed);
}

TColor TCanvas::Pixel(int32_t x, int32_t y) const {
  const TBitmap* target = Target();
  if (!target) return -1;
  const TPoint p = ToTarget(x, y);
  if (!PtInRect(VisibleClip(*target), p)) return -1;
  return target->PixelColor(p.X, p.Y);
}

void TCanvas::SetPixel(int32_t x, int32_t y, TColor color) {
  TBitmap* target = Target();
  if (!target) return;
  const TPoint p = ToTarget(x, y);
  if (!PtInRect(VisibleClip(*target), p)) return;
  target->SetPixelColor(p.X, p.Y, color);
  Changed(TRect{p.X, p.Y, p.X + 1, p.Y + 1});
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect) {
  const TBitmap* from = source.Target();
  if (!from) return;
  // Only what the source canvas sees can be read from it.
  const TRect readable = IntersectRect(source.TargetClip(), Bounds(*from));
  if (readable.IsEmpty()) return;
  Blit(dest, *from, Shift(sourceRect, source.Origin()), readable);
}

void TCanvas::Draw(int32_t x, int32_t y, const TBitmap& graphic) {
  Blit(TRect{x, y, Clamp32(int64_t{x} + graphic.Width()), Clamp32(int64_t{y} + graphic.Height())},
       graphic, Bounds(graphic), Bounds(graphic));
}

void TCanvas::StretchDraw(const TRect& r, const TBitmap& graphic) {
  Blit(r, graphic, Bounds(graphic), Bounds(graphic));
}

void ResizeAndStretchDraw(TBitmap& target, int32_t width, int32_t height, const TBitmap& source) {
  // The source may be the target itself, or share its pixels.
  TBitmap snapshot;
  snapshot.Assign(&source);
  // A plain copy from a picture with pixels sets every target pixel.
  if (!snapshot.Empty() && target.Canvas().CopyMode() == cmSrcCopy) {
    // Held as the source's pixels and the maps where it can be; made when first asked for.
    // The reference paths make every stretch at once.
    if (!rows::ReferencePaths() && target.StretchLazily(snapshot, width, height)) return;
    target.SetSizeForOverwrite(width, height);
  } else {
    target.SetSize(width, height);
  }
  target.Canvas().StretchDraw(TRect{0, 0, width, height}, snapshot);
}

void TCanvas::Blit(const TRect& dest, const TBitmap& sourceBitmap, const TRect& sourceRect,
                   const TRect& sourceClip) {
  TBitmap* target = Target();
  if (!target || sourceBitmap.Empty() || target->Empty()) return;
  // A copy within one bitmap reads from a snapshot: the shared pixels stay as they were while
  // the target detaches.
  TBitmap snapshot;
  snapshot.Assign(&sourceBitmap);
  const TBitmap& source = snapshot;

  const TRect d = Shift(dest, Origin());
  const TRect clip = VisibleClip(*target);
  if (clip.IsEmpty()) return;
  if (d.Width() == 0 || d.Height() == 0 || sourceRect.Width() == 0 || sourceRect.Height() == 0)
    return;
  const TBitmap::TReadAccess read = source.ReadAccess();
  TRect drawn;
  if (BlitShifted(*target, FCopyMode, clip, d, source, read, sourceRect, sourceClip, drawn)) {
    if (!drawn.IsEmpty()) Changed(drawn);
    return;
  }
  const AxisMap cols = MapAxis(d.Left, d.Right, sourceRect.Left, sourceRect.Right, clip.Left,
                               clip.Right, sourceClip.Left, sourceClip.Right);
  AxisMap rows = MapAxis(d.Top, d.Bottom, sourceRect.Top, sourceRect.Bottom, clip.Top, clip.Bottom,
                         sourceClip.Top, sourceClip.Bottom);
  if (cols.source.empty() || rows.source.empty()) return;

  RowJob job;
  job.sf = source.PixelFormat(), job.df = target->PixelFormat();
  job.mode = FCopyMode;
  job.count = static_cast<int32_t>(cols.source.size());
  job.x0 = cols.destFirst;
  // A stretch not yet made is read through its own maps, composed with this transfer's.
  std::vector<int32_t> composed;
  if (read.ColumnMap) {
    composed.resize(static_cast<size_t>(job.count));
    for (int32_t i = 0; i < job.count; ++i) composed[i] = read.ColumnMap[cols.source[i]];
  }
  if (read.RowMap) {
    for (int32_t& sy : rows.source) sy = read.RowMap[sy];
  }
  job.map = read.ColumnMap ? composed.data() : cols.source.data();
  job.straight = true;  // unscaled, not mirrored
  for (int32_t i = 1; i < job.count && job.straight; ++i)
    job.straight = job.map[i] == job.map[i - 1] + 1;
  job.samePalette = source.Palette() == target->Palette();
  job.palette = &target->Palette();
  job.mask = FormatMask(job.df);
  job.black = pixel::Encode(job.df, target->Palette(), clBlack);
  job.white = pixel::Encode(job.df, target->Palette(), clWhite);
  // Encoded destination bits for each source palette index.
  std::vector<uint32_t> lookup;
  if (job.sf == pf1bit || job.sf == pf8bit) {
    for (TColor c : source.Palette()) lookup.push_back(pixel::Encode(job.df, target->Palette(), c));
  }
  job.lookup = &lookup;

  // The row routine, chosen once for all rows.
  const RowPath& path = *std::find_if(std::begin(kRowPaths), std::end(kRowPaths),
                                      [&job](const RowPath& p) { return p.applies(job); });
  const bool reference = rows::ReferencePaths();
  const RowRoutine routine = reference ? path.reference : path.fast;
  // The column table, made once for all rows; the mapped copies also take its steps.
  std::optional<rows::TColumnPlan> ownPlan;
  const rows::TColumnPlan& plan = path.mapped
                                      ? MappedPlan(job.map, job.count, job.sf, job.df)
                                      : ownPlan.emplace(job.map, job.count, job.sf, job.df, false);
  job.plan = &plan;
  rows::TRowHandling how;
  how.RepeatRows = !reference && job.mode == cmSrcCopy;
  how.SourceSlack = !reference && path.fastReadsPastRow;
  // Streamed where the rows are enlarged by half or more, whose source rows stay in the cache:
  // where each row reads its own source row from memory, the streamed stores compete with those
  // reads and the buffer's extra pass costs more than the lines not read save.
  const auto drawnRows = static_cast<int64_t>(rows.source.size());
  const int64_t sourceRows = std::abs(int64_t{rows.source.back()} - rows.source.front()) + 1;
  how.StreamRows =
      how.RepeatRows && 2 * drawnRows >= 3 * sourceRows &&
      rows::StreamsWrites(int64_t{job.count} * (pixel::BitsPerPixel(job.df) / 8) * drawnRows);
  // Rows lie a fixed stride apart; the first writable row gives the target its own pixels.
  plan.CopyRows(rows::TRowBlock{read.Rows, read.Stride, read.RowsInBlock}, rows.source.data(),
                static_cast<int32_t>(rows.source.size()), target->ScanLine(rows.destFirst),
                target->RowStride(), job.x0, how,
                [&job, routine](const uint8_t* srow, uint8_t* drow) { routine(job, srow, drow); });
  const int32_t count = job.count;
  Changed(TRect{cols.destFirst, rows.destFirst, cols.destFirst + count,
                rows.destFirst + static_cast<int32_t>(rows.source.size())});
}

}  // namespace qx
