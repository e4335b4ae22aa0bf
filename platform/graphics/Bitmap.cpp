#include "qximageview/platform/graphics/Bitmap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "qximageview/platform/graphics/Canvas.h"
#include "qximageview/platform/graphics/Exceptions.h"
#include "qximageview/platform/graphics/FreshMemory.h"
#include "qximageview/platform/graphics/PixelAccess.h"
#include "qximageview/platform/graphics/PixelRows.h"

namespace qx {

namespace {

// Blocks from one huge page on are mapped on their own (MapFreshBytes).
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kMappedBlock = kHugePage;

struct BlockRelease {
  size_t mappedBytes = 0;  // 0: allocated with new[]
  bool borrowed = false;   // someone else's pixels, shown by the bitmap
  void operator()(uint8_t* p) const {
    if (borrowed) return;
    if (mappedBytes)
      UnmapBytes({p, mappedBytes});
    else
      delete[] p;
  }
};

using Block = std::unique_ptr<uint8_t[], BlockRelease>;

}  // namespace

struct TBitmap::Pixels {
  int64_t Stride = 0;
  Block Bytes;  // null while the pixels are a stretch not yet made
  // The stretch: pixel (x, y) is pixel (ColumnMap[x], RowMap[y]) of Source, a made block of the
  // same format; without a column map, pixel (x, RowMap[y]).
  std::shared_ptr<const Pixels> Source;
  int32_t SourceHeight = 0;
  std::vector<int32_t> RowMap, ColumnMap;
  TPixelFormat Format = pf32bit;
};

namespace {

int64_t DefaultMemoryLimit() {
  // A quarter of the machine's memory for one bitmap: large zooms work, runaway ones fail
  // with an error instead of the system ending the process.
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  int64_t physical = (pages > 0 && pageSize > 0) ? int64_t{pages} * pageSize : int64_t{1} << 32;
  return std::max<int64_t>(physical / 4, int64_t{256} << 20);
}

int64_t& MemoryLimitValue() {
  static int64_t limit = DefaultMemoryLimit();
  return limit;
}

// Memory the system can still give without swapping or ending a process, from the kernel's own
// estimate; -1 when it cannot be read.
int64_t AvailableMemory() {
  std::FILE* meminfo = std::fopen("/proc/meminfo", "r");
  if (!meminfo) return -1;
  char line[128];
  int64_t kilobytes = -1;
  while (std::fgets(line, sizeof line, meminfo)) {
    long long value = 0;
    if (std::sscanf(line, "MemAvailable: %lld kB", &value) == 1) {
      kilobytes = value;
      break;
    }
  }
  std::fclose(meminfo);
  return kilobytes < 0 ? -1 : kilobytes * 1024;
}

// Large blocks are also held against what the system has left, so that an allocation that
// would succeed on paper (overcommit) and then get the process killed fails cleanly instead.
void CheckAvailable(int64_t bytes) {
  constexpr int64_t kLarge = int64_t{64} << 20;
  if (bytes >= kLarge) {
    const int64_t available = AvailableMemory();
    if (available >= 0 && bytes > available) throw EOutOfResources();
  }
}

Block MapBytes(size_t bytes) {
  const TMappedBytes mapped = MapFreshBytes(bytes);
  if (!mapped.Base) throw EOutOfResources();
  return Block(mapped.Base, BlockRelease{mapped.Length, false});
}

// Pixel bytes whose contents the caller sets.
Block AllocateBytes(int64_t bytes) {
  CheckAvailable(bytes);
  if (static_cast<size_t>(bytes) >= kMappedBlock) return MapBytes(static_cast<size_t>(bytes));
  Block block(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]);
  if (!block) throw EOutOfResources();
  return block;
}

// White in a format: all bits set is white in the direct formats and in the default palettes.
uint8_t WhiteFillByte(TPixelFormat format, const std::vector<TColor>& palette) {
  if (format == pf1bit || format == pf8bit) {
    const uint8_t index = pixel::NearestIndex(palette, clWhite);
    if (format == pf8bit) return index;
    return index ? 0xFF : 0x00;
  }
  return 0xFF;
}

// Refuses a size whose pixels would pass the memory limit or what the system has left.
void CheckSize(int32_t width, int32_t height, TPixelFormat format) {
  if (width < 0 || height < 0) {
    throw EInvalidGraphicOperation("Invalid bitmap size " + std::to_string(width) + " x " +
                                   std::to_string(height) + ": sides must not be negative");
  }
  if (width == 0 || height == 0) return;
  const int64_t stride = pixel::RowStride(width, format);
  if (stride > TBitmap::MemoryLimit() / height) throw EOutOfResources();
  CheckAvailable(stride * height);
}

bool SizeFits(int32_t width, int32_t height, TPixelFormat format) {
  try {
    CheckSize(width, height, format);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// A block of pixels of a checked size; the pixels are unset, the bytes that may hold row
// padding are white, or taken from a block of the same size.
std::shared_ptr<TBitmap::Pixels> AllocateUnset(int32_t width, int32_t height, TPixelFormat format,
                                               const std::vector<TColor>& palette,
                                               const TBitmap::Pixels* paddingFrom = nullptr) {
  const int64_t stride = pixel::RowStride(width, format);
  auto pixels = std::make_shared<TBitmap::Pixels>();
  pixels->Stride = stride;
  pixels->Bytes = AllocateBytes(stride * height);
  // Padding, and the byte that may hold both pixel and padding bits, lie in a row's last four
  // bytes; the drawing then sets every pixel's bits.
  const uint32_t white = 0x01010101u * WhiteFillByte(format, palette);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* end = pixels->Bytes.get() + (y + 1) * stride - 4;
    const void* from = &white;
    if (paddingFrom) from = paddingFrom->Bytes.get() + (y + 1) * stride - 4;
    std::memcpy(end, from, 4);
  }
  return pixels;
}

// A block of white pixels, checked.
std::shared_ptr<TBitmap::Pixels> Allocate(int32_t width, int32_t height, TPixelFormat format,
                                          const std::vector<TColor>& palette) {
  CheckSize(width, height, format);
  const int64_t stride = pixel::RowStride(width, format);
  const int64_t bytes = stride * height;
  auto pixels = std::make_shared<TBitmap::Pixels>();
  pixels->Stride = stride;
  pixels->Bytes = AllocateBytes(bytes);
  std::memset(pixels->Bytes.get(), WhiteFillByte(format, palette), static_cast<size_t>(bytes));
  return pixels;
}

// Source indices of every destination index of a whole-to-whole stretch.
std::vector<int32_t> NearestIndices(int32_t destSize, int32_t sourceSize) {
  std::vector<int32_t> indices(static_cast<size_t>(destSize));
  rows::SourceIndices index(0, destSize, sourceSize, false);
  for (int32_t i = 0; i < destSize; ++i, index.Next())
    indices[i] = static_cast<int32_t>(index.Current());
  return indices;
}

// The bytes of a stretch not yet made: what SetSizeForOverwrite and a plain stretch of the whole
// source give (white row padding, each distinct row computed once, repeated rows copied).
Block MakeStretch(const TBitmap::Pixels& p, int32_t width) {
  const auto height = static_cast<int32_t>(p.RowMap.size());
  Block bytes = AllocateBytes(p.Stride * height);
  const uint32_t white = 0xFFFFFFFFu;  // the direct formats' white
  const TBitmap::Pixels& source = *p.Source;
  for (int32_t y = 0; y < height; ++y)  // the padding; pixels are written next
    std::memcpy(bytes.get() + y * p.Stride + p.Stride - 4, &white, 4);
  if (p.ColumnMap.empty()) {
    const auto rowBytes = static_cast<size_t>(width) * (p.Format == pf24bit ? 3 : 4);
    for (int32_t y = 0; y < height; ++y)
      rows::CopyRowBytes(bytes.get() + y * p.Stride,
                         source.Bytes.get() + p.RowMap[y] * source.Stride, rowBytes);
    return bytes;
  }
  const rows::TColumnPlan plan(p.ColumnMap.data(), width, p.Format, p.Format);
  plan.CopyRows(rows::TRowBlock{source.Bytes.get(), source.Stride, p.SourceHeight}, p.RowMap.data(),
                height, bytes.get(), p.Stride, 0,
                rows::TRowHandling{.RepeatRows = true, .SourceSlack = true},
                [&plan](const uint8_t* src, uint8_t* dst) { plan.CopyRow(src, dst); });
  return bytes;
}

}  // namespace

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

int64_t TBitmap::MemoryLimit() {
  return MemoryLimitValue();
}

void TBitmap::SetMemoryLimit(int64_t bytes) {
  if (bytes < 0) throw EInvalidGraphicOperation("Bitmap memory limit must not be negative");
  MemoryLimitValue() = bytes;
}

void TBitmap::SetWidth(int32_t value) {
  if (value != FWidth) Resize(value, FHeight);
}

void TBitmap::SetHeight(int32_t value) {
  if (value != FHeight) Resize(FWidth, value);
}

void TBitmap::SetSize(int32_t width, int32_t height) {
  if (width != FWidth || height != FHeight) Resize(width, height);
}

void TBitmap::SetSizeForOverwrite(int32_t width, int32_t height) {
  const TPixelFormat format = pixel::Normalize(FPixelFormat);
  if (width == FWidth && height == FHeight) {
    // Shared pixels would be copied by the first writable row only to be overwritten.
    if (FPixels && FPixels.use_count() > 1) {
      MakePixels();
      FPixels = AllocateUnset(width, height, format, FPalette, FPixels.get());
    }
    return;
  }
  // Only the final size is checked, and a refusal names it whole.
  CheckSize(width, height, format);
  FPixels.reset();
  if (width > 0 && height > 0) FPixels = AllocateUnset(width, height, format, FPalette);
  FWidth = width;
  FHeight = height;
}

bool TBitmap::CanHold(const TBitmap& source) const {
  // Only pixels of its own in this format can be held on to: a source's borrowed pixels (a
  // window system's frame) may go away while the stretch holds them.
  const TPixelFormat format = pixel::Normalize(FPixelFormat);
  return source.FPixels && source.FPixelFormat == format &&
         (format == pf24bit || format == pf32bit) &&
         !(source.FPixels->Bytes && source.FPixels->Bytes.get_deleter().borrowed);
}

bool TBitmap::StretchLazily(const TBitmap& source, int32_t width, int32_t height) {
  if (!CanHold(source) || width <= 0 || height <= 0 || (width == FWidth && height == FHeight) ||
      !SizeFits(width, height, pixel::Normalize(FPixelFormat))) {
    return false;
  }
  return HoldStretch(source, width, NearestIndices(height, source.FHeight),
                     NearestIndices(width, source.FWidth));
}

bool TBitmap::StretchRowsLazily(const TBitmap& source, std::span<const int32_t> rowMap) {
  if (!CanHold(source) || rowMap.empty() || rowMap.size() > size_t{INT32_MAX} ||
      !SizeFits(source.FWidth, static_cast<int32_t>(rowMap.size()),
                pixel::Normalize(FPixelFormat)) ||
      !std::all_of(rowMap.begin(), rowMap.end(),
                   [&source](int32_t y) { return y >= 0 && y < source.FHeight; })) {
    return false;
  }
  return HoldStretch(source, source.FWidth, {rowMap.begin(), rowMap.end()}, {});
}

bool TBitmap::HoldStretch(const TBitmap& source, int32_t width, std::vector<int32_t> rowMap,
                          std::vector<int32_t> columnMap) {
  const TPixelFormat format = pixel::Normalize(FPixelFormat);
  const auto height = static_cast<int32_t>(rowMap.size());
  const Pixels& from = *source.FPixels;
  // Held only where the picture it holds on to is no larger than its own pixels would be, so
  // that it never keeps more memory than the made stretch; smaller stretches are made at once.
  const Pixels& block = from.Bytes ? from : *from.Source;
  const int64_t blockRows = from.Bytes ? source.FHeight : from.SourceHeight;
  if (pixel::RowStride(width, format) * height < block.Stride * blockRows) return false;
  auto stretch = std::make_shared<Pixels>();
  stretch->Stride = pixel::RowStride(width, format);
  stretch->Format = format;
  stretch->RowMap = std::move(rowMap);
  stretch->ColumnMap = std::move(columnMap);
  if (from.Bytes) {
    stretch->Source = source.FPixels;
    stretch->SourceHeight = source.FHeight;
  } else {
    // A stretch of a stretch: the maps compose, and the pixels still come from one made block.
    for (int32_t& y : stretch->RowMap) y = from.RowMap[y];
    if (stretch->ColumnMap.empty())
      stretch->ColumnMap = from.ColumnMap;
    else if (!from.ColumnMap.empty())
      for (int32_t& x : stretch->ColumnMap) x = from.ColumnMap[x];
    stretch->Source = from.Source;
    stretch->SourceHeight = from.SourceHeight;
  }
  FPixels = std::move(stretch);
  FWidth = width;
  FHeight = height;
  return true;
}

TBitmap::TReadAccess TBitmap::ReadAccess() const {
  if (!FPixels) return {};
  const Pixels& p = *FPixels;
  if (p.Bytes) return {p.Bytes.get(), p.Stride, FHeight, nullptr, nullptr};
  return {p.Source->Bytes.get(), p.Source->Stride, p.SourceHeight, p.RowMap.data(),
          p.ColumnMap.empty() ? nullptr : p.ColumnMap.data()};
}

void TBitmap::MakePixels() const {
  if (!FPixels || FPixels->Bytes) return;
  Pixels& p = *FPixels;
  p.Bytes = MakeStretch(p, FWidth);
  p.Source.reset();
  p.RowMap = {};
  p.ColumnMap = {};
}

void TBitmap::Resize(int32_t width, int32_t height) {
  const TPixelFormat format = pixel::Normalize(FPixelFormat);
  if (width <= 0 || height <= 0) CheckSize(width, height, format);  // Allocate checks the rest
  std::shared_ptr<Pixels> fresh;
  if (width > 0 && height > 0) {
    fresh = Allocate(width, height, format, FPalette);
    if (FPixels) {
      MakePixels();  // the pixels that the sizes share are kept
      const int32_t rows = std::min(height, FHeight);
      const int32_t columns = std::min(width, FWidth);
      const int64_t bytes = (int64_t{columns} * pixel::BitsPerPixel(format)) / 8;
      // At 1 bit per pixel the last shared byte may also hold pixels beyond the old width:
      // those bits are copied pixel by pixel so that the new pixels stay white.
      const int32_t firstPartial = static_cast<int32_t>(bytes * 8 / pixel::BitsPerPixel(format));
      for (int32_t y = 0; y < rows; ++y) {
        uint8_t* dst = fresh->Bytes.get() + y * fresh->Stride;
        const uint8_t* src = FPixels->Bytes.get() + y * FPixels->Stride;
        std::memcpy(dst, src, static_cast<size_t>(bytes));
        for (int32_t x = firstPartial; x < columns; ++x) {
          pixel::Store(dst, x, format, pixel::Fetch(src, x, format));
        }
      }
    }
  }
  FPixels = std::move(fresh);
  FWidth = width;
  FHeight = height;
}

void TBitmap::SetPixelFormat(TPixelFormat value) {
  const TPixelFormat target = pixel::Normalize(value);
  if (target == FPixelFormat) return;
  std::vector<TColor> palette = pixel::DefaultPalette(target);
  MakePixels();
  if (FPixels) {
    auto fresh = Allocate(FWidth, FHeight, target, palette);
    for (int32_t y = 0; y < FHeight; ++y) {
      const uint8_t* src = FPixels->Bytes.get() + y * FPixels->Stride;
      uint8_t* dst = fresh->Bytes.get() + y * fresh->Stride;
      if (FPixelFormat == pf24bit && target == pf32bit) {
        rows::Copy24To32(src, dst, FWidth);
      } else if (FPixelFormat == pf32bit && target == pf24bit) {
        for (int32_t x = 0; x < FWidth; ++x, src += 4, dst += 3) {
          dst[0] = src[0], dst[1] = src[1], dst[2] = src[2];
        }
      } else {
        for (int32_t x = 0; x < FWidth; ++x) {
          pixel::Write(dst, x, target, palette, pixel::Read(src, x, FPixelFormat, FPalette));
        }
      }
    }
    FPixels = std::move(fresh);
  }
  FPixelFormat = target;
  FPalette = std::move(palette);
}

void TBitmap::SetPalette(std::vector<TColor> palette) {
  if (FPixelFormat != pf1bit && FPixelFormat != pf8bit) {
    throw EInvalidGraphicOperation("Only 1- and 8-bit bitmaps have a palette");
  }
  const size_t entries = FPixelFormat == pf1bit ? 2 : 256;
  if (palette.empty() || palette.size() > entries) {
    throw EInvalidGraphicOperation("Palette must have 1 to " + std::to_string(entries) +
                                   " entries");
  }
  for (TColor& c : palette) c = ColorToRGB(c);
  FPalette = std::move(palette);
}

void TBitmap::Assign(const TBitmap* source) {
  if (source == this) return;
  if (!source) {
    FPixels.reset();
    FWidth = FHeight = 0;
    return;
  }
  FWidth = source->FWidth;
  FHeight = source->FHeight;
  FPixelFormat = source->FPixelFormat;
  FPalette = source->FPalette;
  FPixels = source->FPixels;
  if (FPixels && FPixels->Bytes.get_deleter().borrowed) {
    // Borrowed pixels may go away with their owner: the copy gets its own.
    auto own = std::make_shared<Pixels>();
    const int64_t stride = pixel::RowStride(FWidth, FPixelFormat);
    own->Stride = stride;
    own->Bytes = AllocateBytes(stride * FHeight);
    for (int32_t y = 0; y < FHeight; ++y)
      std::memcpy(own->Bytes.get() + y * stride, FPixels->Bytes.get() + y * FPixels->Stride,
                  static_cast<size_t>(stride));
    FPixels = std::move(own);
  }
}

void TBitmap::ShowPixelsOf(uint8_t* bits, int32_t width, int32_t height, int64_t stride) {
  if (!bits || width <= 0 || height <= 0 || stride < int64_t{width} * 4 || stride % 4 != 0)
    throw EInvalidGraphicOperation("Invalid pixels to show: " + std::to_string(width) + " x " +
                                   std::to_string(height) + ", " + std::to_string(stride) +
                                   " bytes a row");
  auto shown = std::make_shared<Pixels>();
  shown->Stride = stride;
  shown->Bytes = Block(bits, BlockRelease{0, true});
  FPixels = std::move(shown);
  FWidth = width;
  FHeight = height;
  FPixelFormat = pf32bit;
  FPalette = {};
}

void TBitmap::SwapPixels(TBitmap& other) noexcept {
  std::swap(FWidth, other.FWidth);
  std::swap(FHeight, other.FHeight);
  std::swap(FPixelFormat, other.FPixelFormat);
  FPalette.swap(other.FPalette);
  FPixels.swap(other.FPixels);
}

void TBitmap::CheckRow(int32_t y) const {
  if (y < 0 || y >= FHeight || !FPixels) {
    throw EInvalidGraphicOperation("Scan line index out of range");
  }
}

void TBitmap::Detach() {
  if (!FPixels->Bytes && FPixels.use_count() > 1) {
    // Pixels of its own, made from the stretch: the others keep theirs unmade.
    auto own = std::make_shared<Pixels>();
    own->Stride = FPixels->Stride;
    own->Bytes = MakeStretch(*FPixels, FWidth);
    FPixels = std::move(own);
    return;
  }
  MakePixels();
  if (FPixels.use_count() <= 1) return;
  auto own = std::make_shared<Pixels>();
  const int64_t bytes = FPixels->Stride * FHeight;
  own->Stride = FPixels->Stride;
  own->Bytes = AllocateBytes(bytes);
  std::memcpy(own->Bytes.get(), FPixels->Bytes.get(), static_cast<size_t>(bytes));
  FPixels = std::move(own);
}

uint8_t* TBitmap::ScanLine(int32_t y) {
  CheckRow(y);
  Detach();
  return FPixels->Bytes.get() + y * FPixels->Stride;
}

const uint8_t* TBitmap::ScanLine(int32_t y) const {
  CheckRow(y);
  MakePixels();
  return FPixels->Bytes.get() + y * FPixels->Stride;
}

int64_t TBitmap::RowStride() const {
  // Shown pixels keep their owner's row length.
  return FPixels ? FPixels->Stride : pixel::RowStride(FWidth, FPixelFormat);
}

int TBitmap::BitsPerPixel() const {
  return pixel::BitsPerPixel(FPixelFormat);
}

TColor TBitmap::PixelColor(int32_t x, int32_t y) const {
  if (x < 0 || x >= FWidth) throw EInvalidGraphicOperation("Pixel index out of range");
  CheckRow(y);
  // A stretch not yet made is read through its maps: reading never makes the pixels.
  const TReadAccess read = ReadAccess();
  if (read.RowMap) {
    return pixel::Read(read.Rows + read.RowMap[y] * read.Stride,
                       read.ColumnMap ? read.ColumnMap[x] : x, FPixelFormat, FPalette);
  }
  return pixel::Read(read.Rows + y * read.Stride, x, FPixelFormat, FPalette);
}

void TBitmap::SetPixelColor(int32_t x, int32_t y, TColor color) {
  if (x < 0 || x >= FWidth) throw EInvalidGraphicOperation("Pixel index out of range");
  pixel::Write(ScanLine(y), x, FPixelFormat, FPalette, color);
}

TCanvas& TBitmap::Canvas() {
  if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(*this);
  return *FCanvas;
}

TMappedBytes MapFreshBytes(size_t bytes) {
  // Aligned to the huge page size, so that its huge pages can be backed by huge pages; from two
  // on, the last huge page is whole.
  const size_t small = static_cast<size_t>(sysconf(_SC_PAGE_SIZE));
  const size_t length = bytes >= 2 * kHugePage ? (bytes + kHugePage - 1) / kHugePage * kHugePage
                                               : (bytes + small - 1) / small * small;
  void* area = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (area == MAP_FAILED) return {};
  auto* base = static_cast<uint8_t*>(area);
  const size_t lead = (kHugePage - reinterpret_cast<uintptr_t>(base) % kHugePage) % kHugePage;
  if (lead) munmap(base, lead);
  if (kHugePage - lead) munmap(base + lead + length, kHugePage - lead);
#ifdef MADV_HUGEPAGE
  // Advice only: without it, small pages.
  madvise(base + lead, length / kHugePage * kHugePage, MADV_HUGEPAGE);
#endif
  return {base + lead, length};
}

void UnmapBytes(const TMappedBytes& mapped) {
  if (mapped.Base) munmap(mapped.Base, mapped.Length);
}

}  // namespace qx
