#pragma once

#include <cstdint>
#include <vector>

#include "qximageview/CoreExport.h"
#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Exceptions.h"
#include "qximageview/platform/graphics/Types.h"

namespace qx {

/// A property given a value it cannot take.
class QX_CORE_EXPORT EInvalidProperty : public Exception {
 public:
  using Exception::Exception;
};

/// Which picture pixel each display-bitmap pixel shows along one axis. The display bitmap is
/// the picture resized, nearest-neighbour, once or (when zooms compound) several times; the
/// sides of those resizes are enough to follow any display pixel back to its picture pixel.
class QX_CORE_EXPORT TPictureAxis {
 public:
  /// The display bitmap is the picture itself, this many pixels long.
  void Reset(int32_t size);
  /// The display bitmap became a resized copy of a bitmap sourceSize long: of the picture when
  /// fromPicture, else of the previous display bitmap (zooms compound).
  void Resized(int32_t sourceSize, int32_t size, bool fromPicture);

  /// The side of the display bitmap now (0 before any Reset).
  int32_t DisplaySize() const { return FSides.empty() ? 0 : FSides.back(); }
  /// The side of the picture the chain starts from.
  int32_t PictureSize() const { return FSides.empty() ? 0 : FSides.front(); }
  /// The picture pixel shown by display pixel i, 0 <= i < DisplaySize().
  int64_t PictureIndex(int64_t i) const;
  /// How many display pixels the narrowest picture pixel covers (0 for an empty display).
  int64_t SmallestRun() const;

 private:
  /// FSides[0] is the picture's side, then the side after each resize.
  std::vector<int32_t> FSides{0};
  mutable int64_t FSmallestRun = -1;  // -1: not yet computed
};

/// A grid between picture pixels, drawn once every picture pixel covers at least threshold
/// screen pixels on both axes. The lines alternate black and white pixel by pixel (anchored to
/// display-bitmap coordinates, so they move with the picture), which shows on light, dark and
/// mid-tone pictures alike. A line is lineWidth pixels (one by default) on the first pixels of
/// each picture pixel, its dots squares of that side, and thinner where the narrowest picture
/// pixel would not keep one pixel of its own.
struct QX_CORE_EXPORT TPixelGrid {
  /// The horizontal axis: picture column of each display column.
  TPictureAxis Columns;
  /// The vertical axis: picture row of each display row.
  TPictureAxis Rows;

  /// The display bitmap is the picture itself, width by height.
  void Reset(int32_t width, int32_t height) {
    Columns.Reset(width);
    Rows.Reset(height);
  }
  /// Whether the grid is drawn: every picture pixel covers at least threshold display pixels on
  /// both axes.
  bool Shows(int32_t threshold) const;
  /// Draws the grid into the picture area viewRect of target (target coordinates), which shows
  /// the display bitmap from scroll on: its top-left pixel shows display pixel scroll. Nothing
  /// outside viewRect, the display bitmap or target is touched.
  void Draw(TBitmap& target, const TRect& viewRect, TPoint scroll, int32_t threshold,
            int32_t lineWidth = 1) const;
};

}  // namespace qx
