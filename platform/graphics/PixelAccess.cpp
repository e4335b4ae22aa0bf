#include "qximageview/platform/graphics/PixelAccess.h"

#include <cstdlib>
#include <limits>

#include "qximageview/platform/graphics/Exceptions.h"

namespace qx::pixel {

int BitsPerPixel(TPixelFormat format) {
  switch (Normalize(format)) {
    case pf1bit:
      return 1;
    case pf8bit:
      return 8;
    case pf24bit:
      return 24;
    default:
      return 32;
  }
}

TPixelFormat Normalize(TPixelFormat format) {
  switch (format) {
    case pfDevice:
    case pf32bit:
      return pf32bit;
    case pf1bit:
    case pf8bit:
    case pf24bit:
      return format;
    default:
      throw EInvalidGraphicOperation("Unsupported pixel format");
  }
}

int64_t RowStride(int32_t width, TPixelFormat format) {
  return (int64_t{width} * BitsPerPixel(format) + 31) / 32 * 4;
}

std::vector<TColor> DefaultPalette(TPixelFormat format) {
  std::vector<TColor> palette;
  if (format == pf1bit) {
    palette = {clBlack, clWhite};
  } else if (format == pf8bit) {
    // 3-3-2 levels: index 0 is black, index 255 white, and every colour has a direct index.
    palette.reserve(256);
    for (int i = 0; i < 256; ++i) {
      const int r = (i >> 5) & 7, g = (i >> 2) & 7, b = i & 3;
      palette.push_back(RGB(static_cast<uint8_t>(r * 255 / 7), static_cast<uint8_t>(g * 255 / 7),
                            static_cast<uint8_t>(b * 255 / 3)));
    }
  }
  return palette;
}

uint8_t NearestIndex(const std::vector<TColor>& palette, TColor rgb) {
  int best = 0;
  int64_t bestDistance = std::numeric_limits<int64_t>::max();
  for (size_t i = 0; i < palette.size() && i < 256; ++i) {
    const int dr = GetRValue(palette[i]) - GetRValue(rgb);
    const int dg = GetGValue(palette[i]) - GetGValue(rgb);
    const int db = GetBValue(palette[i]) - GetBValue(rgb);
    const int64_t d = int64_t{dr} * dr + int64_t{dg} * dg + int64_t{db} * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
      if (d == 0) break;
    }
  }
  return static_cast<uint8_t>(best);
}

uint32_t Encode(TPixelFormat format, const std::vector<TColor>& palette, TColor rgb) {
  rgb = ColorToRGB(rgb);
  switch (format) {
    case pf1bit:
    case pf8bit:
      return NearestIndex(palette, rgb);
    default:
      return uint32_t{GetBValue(rgb)} | (uint32_t{GetGValue(rgb)} << 8) |
             (uint32_t{GetRValue(rgb)} << 16);
  }
}

void Store(uint8_t* row, int32_t x, TPixelFormat format, uint32_t bits) {
  switch (format) {
    case pf1bit: {
      const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
      if (bits & 1)
        row[x >> 3] |= mask;
      else
        row[x >> 3] &= static_cast<uint8_t>(~mask);
      break;
    }
    case pf8bit:
      row[x] = static_cast<uint8_t>(bits);
      break;
    case pf24bit: {
      uint8_t* p = row + int64_t{x} * 3;
      p[0] = static_cast<uint8_t>(bits);
      p[1] = static_cast<uint8_t>(bits >> 8);
      p[2] = static_cast<uint8_t>(bits >> 16);
      break;
    }
    default: {
      uint8_t* p = row + int64_t{x} * 4;
      p[0] = static_cast<uint8_t>(bits);
      p[1] = static_cast<uint8_t>(bits >> 8);
      p[2] = static_cast<uint8_t>(bits >> 16);
      p[3] = 0;
      break;
    }
  }
}

uint32_t Fetch(const uint8_t* row, int32_t x, TPixelFormat format) {
  switch (format) {
    case pf1bit:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case pf8bit:
      return row[x];
    case pf24bit: {
      const uint8_t* p = row + int64_t{x} * 3;
      return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
    }
    default: {
      const uint8_t* p = row + int64_t{x} * 4;
      return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
    }
  }
}

TColor Read(const uint8_t* row, int32_t x, TPixelFormat format,
            const std::vector<TColor>& palette) {
  const uint32_t bits = Fetch(row, x, format);
  if (format == pf1bit || format == pf8bit) {
    return bits < palette.size() ? palette[bits] : clBlack;
  }
  return RGB(static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8),
             static_cast<uint8_t>(bits));
}

void Write(uint8_t* row, int32_t x, TPixelFormat format, const std::vector<TColor>& palette,
           TColor rgb) {
  Store(row, x, format, Encode(format, palette, rgb));
}

}  // namespace qx::pixel
