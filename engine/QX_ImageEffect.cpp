#include "qximageview/engine/QX_ImageEffect.h"

#include <algorithm>
#include <utility>

#include "qximageview/engine/Smoothing.h"
#include "qximageview/platform/graphics/Canvas.h"
#include "qximageview/platform/graphics/RealMath.h"

namespace qx {

TQXImageEffect::TQXImageEffect() = default;

TQXImageEffect::~TQXImageEffect() {
  OriginalBitmap.reset();
  WorkBitmap.reset();
}

std::unique_ptr<TBitmap> TQXImageEffect::ResizeImage(bool DoAntiAlias, float XPercent,
                                                     float YPercent) {
  auto source = std::make_unique<TBitmap>();
  source->Assign(UseOriginalBitmap ? OriginalBitmap.get() : WorkBitmap.get());
  auto result = std::make_unique<TBitmap>();
  result->Assign(source.get());
  StretchBitmap(*source, *result, XPercent, YPercent, DoAntiAlias);
  source.reset();
  WorkBitmap->Assign(result.get());
  return result;
}

void TQXImageEffect::StretchBitmap(const TBitmap& Source, TBitmap& Target, float XPercent,
                                   float YPercent, bool DoAntiAlias) {
  // The product with the float percentage, then the division, both in extended precision.
  const int32_t w = RoundToInt32(Divide(Multiply(Source.Width(), XPercent), 100.0L));
  const int32_t h = RoundToInt32(Divide(Multiply(Source.Height(), YPercent), 100.0L));
  // Both sides at once: one allocation of the final size, and a refused size is named whole.
  ResizeAndStretchDraw(Target, w, h, Source);
  if (DoAntiAlias) AntiAlias(Target);
}

void TQXImageEffect::AntiAlias(TBitmap& Bmp) {
  AntiAliasRect(Bmp, 0, 0, Bmp.Width(), Bmp.Height());
}

void TQXImageEffect::AntiAliasRect(TBitmap& Bmp, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  if (X2 < X1) std::swap(X1, X2);
  if (Y2 < Y1) std::swap(Y1, Y2);
  // The filter reads one pixel beyond each side, so the outer frame stays out.
  const int64_t left = std::max<int64_t>(1, X1);
  const int64_t top = std::max<int64_t>(1, Y1);
  const int64_t right = std::min<int64_t>(int64_t{Bmp.Width()} - 2, X2);
  const int64_t bottom = std::min<int64_t>(int64_t{Bmp.Height()} - 2, Y2);
  Bmp.SetPixelFormat(pf24bit);
  smoothing::SmoothRect(Bmp, left, top, right, bottom);
}

}  // namespace qx
