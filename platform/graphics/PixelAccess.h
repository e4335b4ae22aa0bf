#pragma once

// Per-format pixel helpers shared by the bitmap and the canvas, and the decoding of a row a
// bitmap's ReadAccess gives.

#include <cstdint>
#include <vector>

#include "qximageview/CoreExport.h"
#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Colors.h"

namespace qx::pixel {

QX_CORE_EXPORT int BitsPerPixel(TPixelFormat format);
/// Bytes of one row, padded to 4 bytes; formed in 64 bits.
QX_CORE_EXPORT int64_t RowStride(int32_t width, TPixelFormat format);
/// Throws EInvalidGraphicOperation for formats the platform does not hold.
QX_CORE_EXPORT TPixelFormat Normalize(TPixelFormat format);
QX_CORE_EXPORT std::vector<TColor> DefaultPalette(TPixelFormat format);
/// The index of the palette entry nearest to the colour.
QX_CORE_EXPORT uint8_t NearestIndex(const std::vector<TColor>& palette, TColor rgb);

QX_CORE_EXPORT TColor Read(const uint8_t* row, int32_t x, TPixelFormat format,
                           const std::vector<TColor>& palette);
QX_CORE_EXPORT void Write(uint8_t* row, int32_t x, TPixelFormat format,
                          const std::vector<TColor>& palette, TColor rgb);
/// The pixel bits of a colour in a format: index for 1 and 8 bits, BGR(0) for the others.
QX_CORE_EXPORT uint32_t Encode(TPixelFormat format, const std::vector<TColor>& palette, TColor rgb);
QX_CORE_EXPORT void Store(uint8_t* row, int32_t x, TPixelFormat format, uint32_t bits);
QX_CORE_EXPORT uint32_t Fetch(const uint8_t* row, int32_t x, TPixelFormat format);

}  // namespace qx::pixel
