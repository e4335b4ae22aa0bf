#include "qximageview/engine/QX_ImageEffect.h"

#include <algorithm>
#include <utility>

#include "qximageview/engine/AntiAlias.h"
#include "qximageview/engine/AreaReduction.h"
#include "qximageview/platform/graphics/Canvas.h"
#include "qximageview/platform/graphics/RealMath.h"

namespace qx {

TQXImageEffect::TQXImageEffect() = default;

TQXImageEffect::~TQXImageEffect() {
  OriginalBitmap.reset();
  WorkBitmap.reset();
}

namespace {

// The product with the float percentage, then the division, both in extended precision.
int32_t ScaledSide(int32_t side, float percent) {
  return RoundToInt32(Divide(Multiply(side, percent), 100.0L));
}

}  // namespace

template <class Make>
std::unique_ptr<TBitmap> TQXImageEffect::Resized(Make make) {
  auto source = std::make_unique<TBitmap>();
  source->Assign(UseOriginalBitmap ? OriginalBitmap.get() : WorkBitmap.get());
  auto result = std::make_unique<TBitmap>();
  result->Assign(source.get());
  make(*source, *result);
  source.reset();
  WorkBitmap->Assign(result.get());
  return result;
}

std::unique_ptr<TBitmap> TQXImageEffect::ResizeImage(bool DoAntiAlias, float XPercent,
                                                     float YPercent) {
  return Resized([&](const TBitmap& source, TBitmap& result) {
    StretchBitmap(source, result, XPercent, YPercent, DoAntiAlias);
  });
}

std::unique_ptr<TBitmap> TQXImageEffect::ReduceImage(float XPercent, float YPercent) {
  return Resized([&](const TBitmap& source, TBitmap& result) {
    ReduceBitmap(source, result, XPercent, YPercent);
  });
}

void TQXImageEffect::StretchBitmap(const TBitmap& Source, TBitmap& Target, float XPercent,
                                   float YPercent, bool DoAntiAlias) {
  const int32_t w = ScaledSide(Source.Width(), XPercent);
  const int32_t h = ScaledSide(Source.Height(), YPercent);
  // Both sides at once: one allocation of the final size, and a refused size is named whole.
  ResizeAndStretchDraw(Target, w, h, Source);
  if (DoAntiAlias) AntiAlias(Target);
}

void TQXImageEffect::ReduceBitmap(const TBitmap& Source, TBitmap& Target, float XPercent,
                                  float YPercent) {
  const int32_t w = ScaledSide(Source.Width(), XPercent);
  const int32_t h = ScaledSide(Source.Height(), YPercent);
  const bool averageColumns = XPercent < 100, averageRows = YPercent < 100;
  if ((averageColumns || averageRows) && w > 0 && h > 0 && !Source.Empty()) {
    reduction::Reduce(Source, Target, w, h, averageColumns, averageRows);
  } else {
    // Enlargements stay lazily held stretches; a refused size fails as the stretch's does.
    ResizeAndStretchDraw(Target, w, h, Source);
  }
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
  antialias::AntiAliasRect(Bmp, left, top, right, bottom);
}

}  // namespace qx
