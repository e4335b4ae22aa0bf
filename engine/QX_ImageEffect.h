#pragma once

#include <cstdint>
#include <memory>

#include "qximageview/CoreExport.h"
#include "qximageview/platform/graphics/Bitmap.h"

namespace qx {

// Keeps an original and a working picture, makes nearest-neighbour resized copies of either,
// and smooths pictures in place.
class QX_CORE_EXPORT TQXImageEffect {
 public:
  TQXImageEffect();
  virtual ~TQXImageEffect();
  TQXImageEffect(const TQXImageEffect&) = delete;
  TQXImageEffect& operator=(const TQXImageEffect&) = delete;

  // Filled by copying into them; never replaced.
  std::unique_ptr<TBitmap> OriginalBitmap = std::make_unique<TBitmap>();
  // A copy of the last resized picture.
  std::unique_ptr<TBitmap> WorkBitmap = std::make_unique<TBitmap>();
  // True: resize the original; False: the working picture, so that zooms compound.
  bool UseOriginalBitmap = true;

  // A copy of the source picture resized by the two percentages; the caller owns it, and
  // WorkBitmap becomes a copy of it.
  std::unique_ptr<TBitmap> ResizeImage(bool DoAntiAlias, float XPercent, float YPercent);

  // Target := Source scaled to Round(side × percent ÷ 100), nearest-neighbour.
  void StretchBitmap(const TBitmap& Source, TBitmap& Target, float XPercent, float YPercent,
                     bool DoAntiAlias);
  // Smooths all but the outer one-pixel frame.
  void AntiAlias(TBitmap& Bmp);
  // Each pixel of the rectangle (corners inclusive, in either order) becomes the truncated
  // average of its four neighbours, in place, rows top to bottom and columns left to right, so
  // the left and upper neighbours already hold their new values. Makes the bitmap 24-bit.
  void AntiAliasRect(TBitmap& Bmp, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
};

}  // namespace qx
