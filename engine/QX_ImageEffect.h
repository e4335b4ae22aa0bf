#pragma once

#include <cstdint>
#include <memory>

#include "qximageview/CoreExport.h"
#include "qximageview/platform/graphics/Bitmap.h"

namespace qx {

/// Keeps an original and a working picture, makes nearest-neighbour resized copies of either or
/// copies reduced in linear light, and anti-aliases pictures in place.
class QX_CORE_EXPORT TQXImageEffect {
 public:
  /// Both pictures empty, resizing the original.
  TQXImageEffect();
  /// Frees both pictures.
  virtual ~TQXImageEffect();
  /// Holds pictures of its own: not copied.
  TQXImageEffect(const TQXImageEffect&) = delete;
  /// Holds pictures of its own: not assigned.
  TQXImageEffect& operator=(const TQXImageEffect&) = delete;

  /// Filled by copying into them; never replaced.
  std::unique_ptr<TBitmap> OriginalBitmap = std::make_unique<TBitmap>();
  /// A copy of the last resized picture.
  std::unique_ptr<TBitmap> WorkBitmap = std::make_unique<TBitmap>();
  /// True: resize the original; False: the working picture, so that zooms compound.
  bool UseOriginalBitmap = true;

  /// A copy of the source picture resized by the two percentages; the caller owns it, and
  /// WorkBitmap becomes a copy of it.
  std::unique_ptr<TBitmap> ResizeImage(bool DoAntiAlias, float XPercent, float YPercent);
  /// The same with ReduceBitmap: the sizes, the errors and the working picture of ResizeImage,
  /// the pixels averaged in linear light along an axis below 100 %.
  std::unique_ptr<TBitmap> ReduceImage(float XPercent, float YPercent);

  /// Target := Source scaled to Round(side × percent ÷ 100), nearest-neighbour.
  void StretchBitmap(const TBitmap& Source, TBitmap& Target, float XPercent, float YPercent,
                     bool DoAntiAlias);
  /// Target := Source scaled to the sizes StretchBitmap gives. Along an axis whose percentage is
  /// below 100 each target pixel is the linear-light mean of the source area it covers
  /// (reduction::Reduce, which also names the target's format); along the other the nearest
  /// pixel. Both at or above 100 (or a side of 0, or an empty source) is StretchBitmap's stretch
  /// itself.
  void ReduceBitmap(const TBitmap& Source, TBitmap& Target, float XPercent, float YPercent);
  /// Anti-aliases all but the outer one-pixel frame.
  void AntiAlias(TBitmap& Bmp);
  /// Each pixel of the rectangle (corners inclusive, in either order) becomes the truncated
  /// average of its four neighbours, in place, rows top to bottom and columns left to right, so
  /// the left and upper neighbours already hold their new values. Makes the bitmap 24-bit.
  void AntiAliasRect(TBitmap& Bmp, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);

 private:
  /// The source picture made into a new one by make(source, result); WorkBitmap becomes a copy.
  template <class Make>
  std::unique_ptr<TBitmap> Resized(Make make);
};

}  // namespace qx
