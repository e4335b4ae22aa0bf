#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Canvas.h"
#include "qximageview/platform/graphics/Exceptions.h"
#include "qximageview/platform/graphics/PixelRows.h"
#include "tests/BitmapState.h"
#include "tests/MemoryLimitScope.h"
#include "tests/RandomSeed.h"
#include "tests/platform/graphics/TestPictures.h"

namespace qx {
namespace {

// Bytes that end right before an unreadable page, so that a row copy reading one byte more
// than it may fails at once.
class GuardedBytes {
 public:
  explicit GuardedBytes(size_t size) : FPage(static_cast<size_t>(sysconf(_SC_PAGE_SIZE))) {
    FLength = (size + FPage - 1) / FPage * FPage + FPage;
    FBase = static_cast<uint8_t*>(
        mmap(nullptr, FLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (FBase == MAP_FAILED) throw std::runtime_error("mmap failed");
    mprotect(FBase + FLength - FPage, FPage, PROT_NONE);
    FData = FBase + FLength - FPage - size;
  }
  ~GuardedBytes() { munmap(FBase, FLength); }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  uint8_t* Data() const { return FData; }

 private:
  size_t FPage, FLength;
  uint8_t* FBase;
  uint8_t* FData;
};

int PixelBytes(TPixelFormat f) {
  return f == pf24bit ? 3 : 4;
}

// Source columns for count destination pixels from a row of width pixels, in the shapes the
// transfers make: enlarged, reduced, mirrored, straight, and arbitrary.
std::vector<int32_t> RandomColumns(std::mt19937& rng, int32_t count, int32_t width) {
  std::vector<int32_t> columns(static_cast<size_t>(count));
  const int shape = std::uniform_int_distribution<int>(0, 3)(rng);
  for (int32_t i = 0; i < count; ++i) {
    const int64_t scaled = (int64_t{2} * i + 1) * width / (int64_t{2} * count);
    switch (shape) {
      case 0:
        columns[i] = static_cast<int32_t>(scaled);
        break;
      case 1:
        columns[i] = static_cast<int32_t>(width - 1 - scaled);
        break;
      case 2:
        columns[i] = std::min(i, width - 1);
        break;
      default:
        columns[i] = std::uniform_int_distribution<int32_t>(0, width - 1)(rng);
    }
  }
  return columns;
}

// The destination with guard bytes on either side, which no copy may touch.
struct GuardedRow {
  static constexpr size_t kGuard = 20;
  explicit GuardedRow(size_t bytes) : Bytes(bytes + 2 * kGuard, 0xA5) {}
  uint8_t* Data() { return Bytes.data() + kGuard; }
  std::vector<uint8_t> Bytes;
};

TEST(ColumnPlan, CopiesTheReferenceBytesAndReadsOnlyThePromisedSlack) {
  const uint32_t seed = test::TestSeed();
  SCOPED_TRACE(test::SeedTrace(seed));
  std::mt19937 rng(seed);
  for (TPixelFormat from : {pf24bit, pf32bit}) {
    for (TPixelFormat to : {pf24bit, pf32bit}) {
      for (int round = 0; round < 150; ++round) {
        const int32_t width = std::uniform_int_distribution<int32_t>(1, 120)(rng);
        const int32_t count = std::uniform_int_distribution<int32_t>(1, 200)(rng);
        const std::vector<int32_t> columns = RandomColumns(rng, count, width);
        const size_t rowBytes = static_cast<size_t>(width) * PixelBytes(from);
        GuardedBytes source(rowBytes + rows::TColumnPlan::kSourceSlack);
        for (size_t i = 0; i < rowBytes + rows::TColumnPlan::kSourceSlack; ++i) {
          source.Data()[i] = static_cast<uint8_t>(rng());
        }
        const rows::TColumnPlan plan(columns.data(), count, from, to);
        GuardedRow fast(static_cast<size_t>(count) * PixelBytes(to));
        GuardedRow reference(static_cast<size_t>(count) * PixelBytes(to));
        plan.CopyRow(source.Data(), fast.Data());
        rows::CopyMappedReference(source.Data(), reference.Data(), plan.Offsets(), count, from, to);
        ASSERT_EQ(fast.Bytes, reference.Bytes)
            << test::FormatName(from) << " to " << test::FormatName(to) << ", " << count
            << " pixels from a row of " << width << ", round " << round;
        // The word-at-a-time path without a shuffle unit needs only four readable bytes.
        GuardedBytes tight(rowBytes + 1);
        std::memcpy(tight.Data(), source.Data(), rowBytes + 1);
        GuardedRow words(static_cast<size_t>(count) * PixelBytes(to));
        rows::CopyMapped(tight.Data(), words.Data(), plan.Offsets(), count, from, to);
        ASSERT_EQ(words.Bytes, reference.Bytes) << "round " << round;
      }
    }
  }
}

TEST(Copy24To32, CopiesTheReferenceBytesWithoutReadingPastTheRow) {
  const uint32_t seed = test::TestSeed();
  SCOPED_TRACE(test::SeedTrace(seed));
  std::mt19937 rng(seed);
  for (int32_t count = 0; count < 300; ++count) {
    GuardedBytes source(static_cast<size_t>(count) * 3);
    for (int32_t i = 0; i < count * 3; ++i) source.Data()[i] = static_cast<uint8_t>(rng());
    GuardedRow fast(static_cast<size_t>(count) * 4), reference(static_cast<size_t>(count) * 4);
    rows::Copy24To32(source.Data(), fast.Data(), count);
    rows::Copy24To32Reference(source.Data(), reference.Data(), count);
    ASSERT_EQ(fast.Bytes, reference.Bytes) << count << " pixels";
  }
}

// At every placement of the destination against the cache lines (and off the pixels' own
// alignment), every length of the first run before a line boundary and of the last after one,
// and the lengths around one step of eight pixels, whose first and last steps overlap.
TEST(Copy24To32, CopiesTheReferenceBytesAtEveryDestinationAlignment) {
  const uint32_t seed = test::TestSeed();
  SCOPED_TRACE(test::SeedTrace(seed));
  std::mt19937 rng(seed);
  for (int32_t count : {1, 2, 7, 8, 9, 10, 11, 12, 15, 16, 17, 31, 33, 47, 64, 194, 201}) {
    GuardedBytes source(static_cast<size_t>(count) * 3);
    for (int32_t i = 0; i < count * 3; ++i) source.Data()[i] = static_cast<uint8_t>(rng());
    for (size_t offset = 0; offset < 68; ++offset) {
      GuardedRow fast(offset + static_cast<size_t>(count) * 4),
          reference(offset + static_cast<size_t>(count) * 4);
      rows::Copy24To32(source.Data(), fast.Data() + offset, count);
      rows::Copy24To32Reference(source.Data(), reference.Data() + offset, count);
      ASSERT_EQ(fast.Bytes, reference.Bytes) << count << " pixels at byte " << offset;
    }
  }
}

// The streamed copy at every head and tail misalignment: the bytes of a plain copy, none
// outside, none read past the source.
TEST(StreamCopy, CopiesThePlainBytesAtAnyAlignment) {
  const uint32_t seed = test::TestSeed();
  SCOPED_TRACE(test::SeedTrace(seed));
  std::mt19937 rng(seed);
  for (size_t n = 0; n < 300; n += 1 + n / 40) {
    for (size_t shift = 0; shift < 32; ++shift) {
      GuardedBytes source(n);
      for (size_t i = 0; i < n; ++i) source.Data()[i] = static_cast<uint8_t>(rng());
      GuardedRow streamed(n + shift), plain(n + shift);
      rows::StreamCopy(streamed.Data() + shift, source.Data(), n);
      rows::StreamFence();
      std::memcpy(plain.Data() + shift, source.Data(), n);
      ASSERT_EQ(streamed.Bytes, plain.Bytes) << n << " bytes at " << shift;
    }
  }
}

// The row copy at every length up to several lines and every placement of the destination
// against the cache lines: the bytes of a plain copy, none outside, none read past the source.
TEST(CopyRowBytes, CopiesThePlainBytesAtAnyAlignment) {
  const uint32_t seed = test::TestSeed();
  SCOPED_TRACE(test::SeedTrace(seed));
  std::mt19937 rng(seed);
  for (size_t n = 0; n < 400; n += 1 + n / 50) {
    GuardedBytes source(n);
    for (size_t i = 0; i < n; ++i) source.Data()[i] = static_cast<uint8_t>(rng());
    for (size_t shift = 0; shift < 68; ++shift) {
      GuardedRow copied(n + shift), plain(n + shift);
      rows::CopyRowBytes(copied.Data() + shift, source.Data(), n);
      std::memcpy(plain.Data() + shift, source.Data(), n);
      ASSERT_EQ(copied.Bytes, plain.Bytes) << n << " bytes at " << shift;
    }
  }
}

// Rows driven with and without streaming, each from its own row or repeating the row before,
// written from a column anywhere in their rows: the same bytes, none outside the drawn pixels.
TEST(ColumnPlan, StreamedRowsEqualThePlainOnes) {
  const uint32_t seed = test::TestSeed();
  SCOPED_TRACE(test::SeedTrace(seed));
  std::mt19937 rng(seed);
  for (TPixelFormat from : {pf24bit, pf32bit}) {
    for (TPixelFormat to : {pf24bit, pf32bit}) {
      for (int round = 0; round < 60; ++round) {
        const int32_t width = std::uniform_int_distribution<int32_t>(1, 120)(rng);
        const int32_t count = std::uniform_int_distribution<int32_t>(1, 200)(rng);
        const int32_t height = std::uniform_int_distribution<int32_t>(1, 8)(rng);
        const int32_t rows = std::uniform_int_distribution<int32_t>(1, 12)(rng);
        const int32_t dstFirst = std::uniform_int_distribution<int32_t>(0, 9)(rng);
        const std::vector<int32_t> columns = RandomColumns(rng, count, width);
        std::vector<int32_t> rowMap(static_cast<size_t>(rows));
        for (int32_t& sy : rowMap) sy = std::uniform_int_distribution<int32_t>(0, height - 1)(rng);
        std::sort(rowMap.begin(), rowMap.end());  // repeats lie together, as a stretch's do
        const int64_t stride = int64_t{width} * PixelBytes(from) + 3;
        GuardedBytes source(static_cast<size_t>(stride * height));
        for (int64_t i = 0; i < stride * height; ++i)
          source.Data()[i] = static_cast<uint8_t>(rng());
        const rows::TColumnPlan plan(columns.data(), count, from, to);
        const int64_t dstStride = int64_t{dstFirst + count} * PixelBytes(to) + 5;
        GuardedRow streamed(static_cast<size_t>(dstStride * rows)),
            plain(static_cast<size_t>(dstStride * rows));
        for (GuardedRow* target : {&streamed, &plain}) {
          rows::TRowHandling how;
          how.RepeatRows = true;
          how.SourceSlack = true;
          how.StreamRows = target == &streamed;
          plan.CopyRows(rows::TRowBlock{source.Data(), stride, height}, rowMap.data(), rows,
                        target->Data(), dstStride, dstFirst, how,
                        [&plan, dstFirst, to](const uint8_t* srow, uint8_t* drow) {
                          plan.CopyRow(srow, drow + int64_t{dstFirst} * PixelBytes(to));
                        });
        }
        ASSERT_EQ(streamed.Bytes, plain.Bytes)
            << test::FormatName(from) << " to " << test::FormatName(to) << ", " << rows
            << " rows of " << count << " pixels from column " << dstFirst << ", round " << round;
      }
    }
  }
}

std::unique_ptr<TBitmap> RandomBitmap(std::mt19937& rng, TPixelFormat format, int32_t w,
                                      int32_t h) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(format);
  b->SetSize(w, h);
  if (b->Empty()) return b;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = b->ScanLine(y);
    for (int64_t i = 0; i < b->RowStride(); ++i) row[i] = static_cast<uint8_t>(rng());
  }
  return b;
}

constexpr TPixelFormat kFormats[] = {pf1bit, pf8bit, pf24bit, pf32bit};
constexpr TCopyMode kModes[] = {cmSrcCopy, cmSrcCopy, cmSrcInvert, cmNotSrcCopy};

// The states of two copies of start after draw in copy mode mode on their canvases, the first
// on the fast paths, the second on the reference paths.
template <class Draw>
auto FastAndReference(const TBitmap& start, TCopyMode mode, Draw draw) {
  TBitmap fast, reference;
  fast.Assign(&start);
  reference.Assign(&start);
  for (TBitmap* target : {&fast, &reference}) {
    rows::TReferencePaths paths(target == &reference);
    target->Canvas().SetCopyMode(mode);
    draw(target->Canvas());
  }
  return std::pair{test::StateOf(fast), test::StateOf(reference)};
}

// Whole transfers, with the row copies taken from the row before and the fast copies, against
// the same transfers on the reference paths: random sizes, formats, rectangles (mirrored,
// clipped, partly outside) and copy modes.
TEST(BlockTransferFastPaths, GiveTheReferenceBytes) {
  const uint32_t seed = test::TestSeed();
  SCOPED_TRACE(test::SeedTrace(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> side(1, 40), coordinate(-10, 50);
  for (int round = 0; round < 300; ++round) {
    const TPixelFormat sf = kFormats[rng() % 4], df = kFormats[rng() % 4];
    auto source = RandomBitmap(rng, sf, side(rng), side(rng));
    auto start = RandomBitmap(rng, df, side(rng), side(rng));
    const TRect dest{coordinate(rng), coordinate(rng), coordinate(rng), coordinate(rng)};
    const TRect from{coordinate(rng), coordinate(rng), coordinate(rng), coordinate(rng)};
    const TCopyMode mode = kModes[rng() % 4];
    const bool stretch = round % 2 == 0;
    const auto [fast, reference] = FastAndReference(*start, mode, [&](TCanvas& canvas) {
      if (stretch)
        canvas.StretchDraw(dest, *source);
      else
        canvas.CopyRect(dest, source->Canvas(), from);
    });
    ASSERT_EQ(fast, reference) << "round " << round << ": " << test::FormatName(sf) << " to "
                               << test::FormatName(df) << (stretch ? ", stretched" : ", copied");
  }
}

// Copies whose source and destination rectangles have the same size, the paint's own kind:
// shifted anywhere, clipped on either side, partly or wholly off the source, corners in either
// order (both reversed is still a shift; one reversed mirrors), between all formats.
TEST(BlockTransferFastPaths, UnscaledCopiesGiveTheReferenceBytes) {
  const uint32_t seed = test::TestSeed();
  SCOPED_TRACE(test::SeedTrace(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> side(1, 40), coordinate(-10, 50), size(-45, 45);
  for (int round = 0; round < 1200; ++round) {
    const TPixelFormat sf = kFormats[rng() % 4], df = kFormats[rng() % 4];
    auto source = RandomBitmap(rng, sf, side(rng), side(rng));
    auto start = RandomBitmap(rng, df, side(rng), side(rng));
    const int32_t w = size(rng), h = size(rng);
    const int32_t dx = coordinate(rng), dy = coordinate(rng);
    const int32_t sx = coordinate(rng), sy = coordinate(rng);
    const int flip = round % 4;  // 0: none, 1: both rectangles reversed, 2 and 3: one of them
    const TRect dest =
        flip == 1 || flip == 2 ? TRect{dx + w, dy + h, dx, dy} : TRect{dx, dy, dx + w, dy + h};
    const TRect from =
        flip == 1 || flip == 3 ? TRect{sx + w, sy + h, sx, sy} : TRect{sx, sy, sx + w, sy + h};
    const auto [fast, reference] =
        FastAndReference(*start, kModes[rng() % 4],
                         [&](TCanvas& canvas) { canvas.CopyRect(dest, source->Canvas(), from); });
    ASSERT_EQ(fast, reference) << "round " << round << ": " << test::FormatName(sf) << " to "
                               << test::FormatName(df);
  }
}

// Transfers as large as a full-screen frame to a column whose bytes are not aligned, enlarged
// (rows streamed) and at natural size (plain stores): the reference bytes.
TEST(BlockTransferFastPaths, StreamedFramesGiveTheReferenceBytes) {
  const uint32_t seed = test::TestSeed();
  SCOPED_TRACE(test::SeedTrace(seed));
  std::mt19937 rng(seed);
  const int32_t side = 2100;
  ASSERT_TRUE(rows::StreamsWrites(int64_t{side - 8} * (side - 8) * 4));
  for (const int32_t from : {side / 2 - 7, side - 8}) {
    auto source = RandomBitmap(rng, pf24bit, from, from);
    auto start = RandomBitmap(rng, pf32bit, side, side);
    TBitmap fast, reference;
    fast.Assign(start.get());
    reference.Assign(start.get());
    for (TBitmap* target : {&fast, &reference}) {
      rows::TReferencePaths paths(target == &reference);
      target->Canvas().StretchDraw(TRect{3, 5, side - 5, side - 3}, *source);
    }
    ASSERT_EQ(test::StateOf(fast), test::StateOf(reference)) << "from " << from;
  }
}

// The combined resize and stretch against its two steps on the reference paths: the same
// size, format, bytes, padding included, and the same errors with the same state after them.
TEST(ResizeAndStretchDraw, EqualsItsTwoSteps) {
  const uint32_t seed = test::TestSeed();
  SCOPED_TRACE(test::SeedTrace(seed));
  std::mt19937 rng(seed);
  test::MemoryLimitScope limit;
  std::uniform_int_distribution<int32_t> side(0, 50);
  for (int round = 0; round < 300; ++round) {
    const TPixelFormat sf = kFormats[rng() % 4], df = kFormats[rng() % 4];
    auto source = RandomBitmap(rng, sf, side(rng), side(rng));
    auto start = RandomBitmap(rng, df, side(rng), side(rng));
    int32_t w = side(rng), h = side(rng);
    if (round % 10 == 0) w = -w - 1;
    if (round % 10 == 5) h = -h - 1;
    if (round % 7 == 0) w = start->Width();
    if (round % 5 == 0) h = start->Height();
    if (round % 11 == 0) limit.Set(std::uniform_int_distribution<int64_t>(0, 4000)(rng));
    const TCopyMode mode = kModes[rng() % 4];
    TBitmap fast, reference;
    fast.Assign(start.get());
    reference.Assign(start.get());
    std::string fastError, referenceError;
    try {
      fast.Canvas().SetCopyMode(mode);
      ResizeAndStretchDraw(fast, w, h, *source);
    } catch (const Exception& e) {
      fastError = e.Message();
    }
    try {
      rows::TReferencePaths paths(true);
      reference.Canvas().SetCopyMode(mode);
      reference.SetSize(w, h);
      reference.Canvas().StretchDraw(TRect{0, 0, w, h}, *source);
    } catch (const Exception& e) {
      referenceError = e.Message();
    }
    limit.Restore();
    SCOPED_TRACE(testing::Message() << "round " << round << ": " << test::FormatName(sf) << " "
                                    << source->Width() << " x " << source->Height() << " onto "
                                    << test::FormatName(df) << " " << start->Width() << " x "
                                    << start->Height() << " resized to " << w << " x " << h);
    EXPECT_EQ(fastError, referenceError);
    ASSERT_EQ(fast.Width(), reference.Width());
    ASSERT_EQ(fast.Height(), reference.Height());
    ASSERT_EQ(fast.PixelFormat(), reference.PixelFormat());
    ASSERT_EQ(fast.Empty(), reference.Empty());
    ASSERT_EQ(test::StateOf(fast), test::StateOf(reference));
    // The source is untouched, and a copy of the result is independent of it.
    TBitmap copy;
    copy.Assign(&fast);
    if (!fast.Empty()) {
      fast.ScanLine(0)[0] ^= 0xFF;
      EXPECT_NE(copy.ScanLine(0)[0], fast.ScanLine(0)[0]);
    }
  }
}

}  // namespace
}  // namespace qx
