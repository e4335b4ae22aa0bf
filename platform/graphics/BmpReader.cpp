// Reading BMP files held in memory into a TBitmap.

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Exceptions.h"

namespace qx {

namespace {

constexpr int64_t kFileHeaderSize = 14;
constexpr int64_t kInfoHeaderSize = 40;
constexpr int64_t kCountSize = 4;

[[noreturn]] void Fail(const std::string& what) {
  throw EInvalidGraphic("Bitmap image is not valid: " + what);
}

// Callers check the bounds first.
uint16_t Read16(std::span<const uint8_t> data, size_t at) {
  return static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
}

uint32_t Read32(std::span<const uint8_t> data, size_t at) {
  return uint32_t{data[at]} | (uint32_t{data[at + 1]} << 8) | (uint32_t{data[at + 2]} << 16) |
         (uint32_t{data[at + 3]} << 24);
}

int32_t ReadSigned32(std::span<const uint8_t> data, size_t at) {
  return static_cast<int32_t>(Read32(data, at));
}

std::string IndexError(uint32_t index, int32_t x, int32_t y, int64_t entries) {
  return "palette index " + std::to_string(index) + " at (" + std::to_string(x) + ", " +
         std::to_string(y) + ") is beyond the palette's " + std::to_string(entries) + " entries";
}

// Rows of the palette formats. The bytes after the last pixel of a row are padding and are
// neither checked nor kept.
void ReadRow1(const uint8_t* src, uint8_t* dst, int32_t width, int64_t entries, int32_t y) {
  const size_t bytes = static_cast<size_t>((int64_t{width} + 7) / 8);
  std::memcpy(dst, src, bytes);
  if (entries >= 2) return;
  for (int32_t x = 0; x < width; ++x) {
    if ((src[x >> 3] >> (7 - (x & 7))) & 1) Fail(IndexError(1, x, y, entries));
  }
}

void ReadRow4(const uint8_t* src, uint8_t* dst, int32_t width, int64_t entries, int32_t y) {
  for (int32_t x = 0; x < width; ++x) {
    const uint8_t index = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
    if (index >= entries) Fail(IndexError(index, x, y, entries));
    dst[x] = index;
  }
}

void ReadRow8(const uint8_t* src, uint8_t* dst, int32_t width, int64_t entries, int32_t y) {
  std::memcpy(dst, src, static_cast<size_t>(width));
  if (entries >= 256) return;
  for (int32_t x = 0; x < width; ++x) {
    if (dst[x] >= entries) Fail(IndexError(dst[x], x, y, entries));
  }
}

}  // namespace

void TBitmap::ReadData(std::span<const uint8_t> data) {
  if (static_cast<int64_t>(data.size()) < kCountSize) {
    Fail("data of " + std::to_string(data.size()) + " bytes is too short for its byte count");
  }
  const uint32_t count = Read32(data, 0);
  const uint64_t following = data.size() - kCountSize;
  if (count != following) {
    Fail("byte count " + std::to_string(count) + " does not match the " +
         std::to_string(following) + " bytes that follow it");
  }
  LoadFromBmp(data.subspan(kCountSize));
}

void TBitmap::LoadFromBmp(std::span<const uint8_t> file) {
  // The file is at most a few GB, so every offset and size below fits in 64 bits.
  const int64_t size = static_cast<int64_t>(file.size());
  if (size < kFileHeaderSize) {
    Fail("file of " + std::to_string(size) + " bytes is too short for its headers");
  }
  if (file[0] != 'B' || file[1] != 'M') Fail("bad signature");
  const uint32_t sizeField = Read32(file, 2);
  if (sizeField != static_cast<uint64_t>(size)) {
    Fail("file size field " + std::to_string(sizeField) + " does not match the data size " +
         std::to_string(size));
  }
  const uint32_t pixelOffset = Read32(file, 10);

  if (size < kFileHeaderSize + kInfoHeaderSize) {
    Fail("file of " + std::to_string(size) + " bytes is too short for its headers");
  }
  const uint32_t headerSize = Read32(file, 14);
  if (headerSize != 40 && headerSize != 108 && headerSize != 124) {
    Fail("unsupported info header size " + std::to_string(headerSize));
  }
  const int64_t headersEnd = kFileHeaderSize + headerSize;
  if (headersEnd > size) Fail("info header runs past the end of the data");

  const int32_t width = ReadSigned32(file, 18);
  const int32_t height = ReadSigned32(file, 22);
  const uint16_t planes = Read16(file, 26);
  const uint16_t bpp = Read16(file, 28);
  const uint32_t compression = Read32(file, 30);
  const uint32_t imageSize = Read32(file, 34);
  const uint32_t colorsUsed = Read32(file, 46);

  if (width <= 0) Fail("width " + std::to_string(width) + " is not positive");
  if (height == 0) Fail("height is zero");
  // The magnitude of the most negative height does not fit a bitmap side.
  if (height == std::numeric_limits<int32_t>::min())
    Fail("height " + std::to_string(height) + " is out of range");
  if (planes != 1) Fail("plane count " + std::to_string(planes) + " is not 1");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) {
    Fail("unsupported bits per pixel " + std::to_string(bpp));
  }
  if (compression != 0) Fail("unsupported compression " + std::to_string(compression));

  const bool indexed = bpp <= 8;
  const int64_t maxEntries = int64_t{1} << bpp;
  if (colorsUsed > maxEntries) {
    Fail("colours used " + std::to_string(colorsUsed) + " exceeds the " +
         std::to_string(maxEntries) + " that " + std::to_string(bpp) + " bits can index");
  }
  // The direct formats may carry a colour table too; it is skipped, but must still fit.
  const int64_t entries = (indexed && colorsUsed == 0) ? maxEntries : int64_t{colorsUsed};
  const int64_t paletteEnd = headersEnd + entries * 4;
  if (paletteEnd > size) Fail("palette runs past the end of the data");
  if (pixelOffset < paletteEnd) {
    Fail("pixel data offset " + std::to_string(pixelOffset) +
         " lies inside the headers or palette, which end at " + std::to_string(paletteEnd));
  }

  const int32_t rows = height < 0 ? -height : height;
  const int64_t rowSize = (int64_t{width} * bpp + 31) / 32 * 4;
  const int64_t available = size - pixelOffset;
  // Compared by division: row size times row count can pass 64 bits.
  if (available < 0) {
    Fail("pixel data offset " + std::to_string(pixelOffset) + " is past the end of the data");
  }
  if (rowSize > available / rows) {
    Fail("pixel data of " + std::to_string(rows) + " rows of " + std::to_string(rowSize) +
         " bytes runs past the end of the data");
  }
  const int64_t needed = rowSize * rows;
  if (imageSize != 0 && imageSize < needed) {
    Fail("image size field " + std::to_string(imageSize) + " is smaller than the " +
         std::to_string(needed) + " bytes of pixel data");
  }

  TBitmap result;
  const TPixelFormat format = bpp == 1 ? pf1bit : indexed ? pf8bit : bpp == 24 ? pf24bit : pf32bit;
  result.SetPixelFormat(format);
  if (indexed) {
    std::vector<TColor> palette;
    palette.reserve(static_cast<size_t>(entries));
    for (int64_t i = 0; i < entries; ++i) {
      const uint8_t* p = file.data() + headersEnd + i * 4;
      palette.push_back(RGB(p[2], p[1], p[0]));
    }
    result.SetPalette(std::move(palette));
  }
  // Runs the memory limit check before any pixels exist.
  result.SetSize(width, rows);

  const bool bottomUp = height > 0;
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* src = file.data() + pixelOffset + r * rowSize;
    const int32_t y = bottomUp ? rows - 1 - r : r;
    uint8_t* dst = result.ScanLine(y);
    switch (bpp) {
      case 1:
        ReadRow1(src, dst, width, entries, y);
        break;
      case 4:
        ReadRow4(src, dst, width, entries, y);
        break;
      case 8:
        ReadRow8(src, dst, width, entries, y);
        break;
      case 24:
        std::memcpy(dst, src, static_cast<size_t>(int64_t{width} * 3));
        break;
      default:
        std::memcpy(dst, src, static_cast<size_t>(int64_t{width} * 4));
        // The fourth byte is unused in the file and zero in our bitmaps.
        for (int32_t x = 0; x < width; ++x) dst[int64_t{x} * 4 + 3] = 0;
        break;
    }
  }
  Assign(&result);
}

}  // namespace qx
