#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "qximageview/CoreExport.h"
#include "qximageview/platform/graphics/Colors.h"

namespace qx {

class TCanvas;

/// How a bitmap stores a pixel.
enum TPixelFormat {
  pfDevice,  ///< The screen's format; a bitmap stores it as pf32bit.
  pf1bit,    ///< 1 bit per pixel, two palette entries.
  pf8bit,    ///< 8 bits per pixel, up to 256 palette entries.
  pf24bit,   ///< Blue, green, red bytes.
  pf32bit,   ///< Blue, green, red and an unused byte; the default.
};

/// The pixels of a bitmap. Rows are contiguous, 4-byte aligned, row 0 at the top. Copies made by
/// Assign share one pixel block until one side asks for a writable row.
class QX_CORE_EXPORT TBitmap {
 public:
  /// An empty bitmap (0 by 0, no pixels) in pf32bit.
  TBitmap();
  /// Frees the pixels unless another bitmap still shares them.
  ~TBitmap();
  /// Not copyable: Assign makes a copy that shares the pixels.
  TBitmap(const TBitmap&) = delete;
  /// Not assignable: see Assign.
  TBitmap& operator=(const TBitmap&) = delete;

  /// The width in pixels.
  int32_t Width() const { return FWidth; }
  /// The height in pixels.
  int32_t Height() const { return FHeight; }
  /// Writing the current value does nothing. A side of 0 leaves no pixels; the other side keeps
  /// its value. Pixels that the old and new size share are kept, new ones are white.
  void SetWidth(int32_t value);
  /// Sets the height, as SetWidth the width.
  void SetHeight(int32_t value);
  /// Sets both sides at once, as SetWidth and SetHeight. A negative side raises
  /// EInvalidGraphicOperation; pixels beyond MemoryLimit, or beyond the memory the system has left,
  /// raise EOutOfResources before anything is allocated or changed.
  void SetSize(int32_t width, int32_t height);
  /// SetSize(width, height), with the same errors, for a caller that then writes every pixel:
  /// the pixels are left unset (the row padding is what SetSize leaves).
  void SetSizeForOverwrite(int32_t width, int32_t height);
  /// SetSizeForOverwrite(width, height), then all of source stretched over all of this bitmap
  /// (nearest-neighbour, plain copy), with the same errors, but the pixels are made only when
  /// first asked for: until then the bitmap holds source's pixels and the row and column maps.
  /// False, with nothing changed, where the stretch cannot be held that way (other formats, a
  /// size that stays, an empty side, a source showing pixels it does not own) or would hold on
  /// to more pixels than it makes.
  bool StretchLazily(const TBitmap& source, int32_t width, int32_t height);
  /// The bitmap becomes source's width and rowMap.size() rows high, row y being row rowMap[y] of
  /// source, held as StretchLazily holds a stretch (the columns are source's own, so ReadAccess
  /// gives no column map for a made source): a bitmap whose rows repeat, read without copying
  /// them. False, with nothing changed, for the formats StretchLazily refuses, an empty map, an
  /// entry outside source's rows, a source showing pixels it does not own, or where it would hold
  /// on to more pixels than it makes.
  bool StretchRowsLazily(const TBitmap& source, std::span<const int32_t> rowMap);

  /// Where the pixels can be read without being made: rows of one block, reached through a row
  /// and a column map while the bitmap is a stretch not yet made (no maps otherwise). Valid
  /// until the bitmap changes.
  struct TReadAccess {
    const uint8_t* Rows = nullptr;       ///< The first row of the block.
    int64_t Stride = 0;                  ///< Bytes from one block row to the next.
    int32_t RowsInBlock = 0;             ///< How many rows the block holds.
    const int32_t* RowMap = nullptr;     ///< bitmap row -> block row
    const int32_t* ColumnMap = nullptr;  ///< bitmap column -> block column; none: the same
  };
  /// The pixels to read without making them; Rows is nullptr for an empty bitmap.
  TReadAccess ReadAccess() const;
  /// Whether the bitmap holds no pixels (a side is 0).
  bool Empty() const { return !FPixels; }

  /// pfDevice stands for the screen's format, pf32bit. Converting keeps size and picture; on a
  /// bitmap without pixels only the format is recorded.
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  /// Converts the pixels to that format, each to the nearest colour it holds (1 bit: black and
  /// white; 8 bits: 3-3-2 levels of red, green and blue).
  void SetPixelFormat(TPixelFormat value);

  /// An independent copy of the source (nullptr: empty), in O(1): the pixels are shared. The
  /// pixels of a bitmap made by ShowPixelsOf are copied instead, as they are not the bitmap's
  /// to share.
  void Assign(const TBitmap* source);

  /// The bitmap becomes a 32-bit view of pixels it does not own, such as a window system's
  /// frame: rows stride bytes apart from bits, each at least width pixels, valid while the
  /// bitmap uses them. Writing to it writes there; a change of size or format gives the bitmap
  /// pixels of its own again.
  void ShowPixelsOf(uint8_t* bits, int32_t width, int32_t height, int64_t stride);
  /// Exchanges the pixels, sizes, formats and palettes of the two bitmaps; each keeps its canvas.
  void SwapPixels(TBitmap& other) noexcept;

  /// Row y, 0 <= y < Height. The writable form gives the bitmap pixels of its own first.
  uint8_t* ScanLine(int32_t y);
  /// Row y to read, without copying shared pixels; raises EInvalidGraphicOperation outside 0 to
  /// Height() - 1 or on an empty bitmap.
  const uint8_t* ScanLine(int32_t y) const;
  /// Bytes per row, the padding to 4 bytes included.
  int64_t RowStride() const;
  /// Bits per pixel of the format: 1, 8, 24 or 32.
  int BitsPerPixel() const;

  /// Palette of the 1- and 8-bit formats (empty for the others).
  const std::vector<TColor>& Palette() const { return FPalette; }
  /// Sets the palette of a 1- or 8-bit bitmap (1 to 2 or 1 to 256 entries, system colours
  /// resolved); raises EInvalidGraphicOperation for other formats or sizes.
  void SetPalette(std::vector<TColor> palette);

  /// Pixel access by colour, for tests and for slow paths: the colour at (x, y); raises
  /// EInvalidGraphicOperation outside the bitmap.
  TColor PixelColor(int32_t x, int32_t y) const;
  /// Sets one pixel; raises EInvalidGraphicOperation outside the bitmap. Formats with a palette
  /// take the nearest entry.
  void SetPixelColor(int32_t x, int32_t y, TColor color);

  /// Drawing surface, made on first use.
  TCanvas& Canvas();

  /// Bitmaps are always drawn opaque: false.
  bool Transparent() const { return false; }
  /// Whether both hold the very same pixel block (after Assign, until one is written).
  bool SharesPixelsWith(const TBitmap& other) const {
    return FPixels != nullptr && FPixels == other.FPixels;
  }

  /// Reads a picture stored as a 4-byte little-endian byte count followed by a BMP file of
  /// exactly that many bytes. Malformed data raises EInvalidGraphic and leaves the bitmap as it
  /// was.
  void ReadData(std::span<const uint8_t> data);
  /// Reads a BMP file held in memory, with the errors of ReadData.
  void LoadFromBmp(std::span<const uint8_t> file);

  /// The most bytes one bitmap may hold; a size beyond it raises EOutOfResources before any
  /// allocation.
  static int64_t MemoryLimit();
  /// Sets MemoryLimit for every bitmap of the process (default: a quarter of the machine's memory,
  /// at least 256 MiB); raises EInvalidGraphicOperation for a negative value.
  static void SetMemoryLimit(int64_t bytes);

  /// The pixel block, shared between copies; internal.
  struct Pixels;

 private:
  void Resize(int32_t width, int32_t height);
  void Detach();
  void CheckRow(int32_t y) const;
  /// Makes the pixels of a stretch not yet made, for every bitmap that shares them.
  void MakePixels() const;
  // Whether a stretch may hold on to source's pixels: pixels of its own, in this bitmap's direct
  // format.
  bool CanHold(const TBitmap& source) const;
  // Holds source's pixels (CanHold) through the maps (no column map: source's columns) where that
  // keeps no more memory than the made stretch; false otherwise.
  bool HoldStretch(const TBitmap& source, int32_t width, std::vector<int32_t> rowMap,
                   std::vector<int32_t> columnMap);

  int32_t FWidth = 0;
  int32_t FHeight = 0;
  TPixelFormat FPixelFormat = pf32bit;
  std::vector<TColor> FPalette;
  std::shared_ptr<Pixels> FPixels;
  std::unique_ptr<TCanvas> FCanvas;
};

}  // namespace qx
