#include "viewer/PictureMap.h"

#include <algorithm>

#include "qximageview/platform/graphics/PixelAccess.h"
#include "qximageview/platform/graphics/PixelRows.h"

namespace qx::viewer {

namespace {

// The stretch's own rule for the source index of destination index i.
int32_t SourceIndex(int32_t i, int32_t destSize, int32_t sourceSize) {
  return static_cast<int32_t>(rows::SourceIndices(i, destSize, sourceSize, false).Current());
}

}  // namespace

TColor ReadPixel(const TBitmap& bitmap, int32_t x, int32_t y) {
  const TBitmap::TReadAccess read = bitmap.ReadAccess();
  const int32_t row = read.RowMap ? read.RowMap[y] : y;
  const int32_t column = read.ColumnMap ? read.ColumnMap[x] : x;
  return pixel::Read(read.Rows + row * read.Stride, column, bitmap.PixelFormat(), bitmap.Palette());
}

TZoomHistory::TFingerprint TZoomHistory::Of(const TBitmap& bitmap) {
  const TBitmap::TReadAccess read = bitmap.ReadAccess();
  return {read.Rows, read.RowMap, read.ColumnMap, bitmap.Width(), bitmap.Height()};
}

void TZoomHistory::Follow(const TQXImageEffectView& view) {
  const TBitmap& original = *view.Bitmap();
  const TBitmap& display = view.DisplayBitmap();
  const TFingerprint now = Of(display), source = Of(original);
  const TPictureSize originalSize{original.Width(), original.Height()};
  const TPictureSize displaySize{display.Width(), display.Height()};
  if (now == source) {
    // The display bitmap is the original itself: natural size.
    FSizes = {originalSize};
  } else if (FResetExpected || FSizes.empty() || Original() != originalSize) {
    // A reset followed by a fit, or a new picture: one stretch of the original.
    FSizes = {originalSize, displaySize};
  } else if (now != FDisplay) {
    // A stretch of equal size is an exact copy, so a repeated entry maps as the identity; a
    // display bitmap whose pixels were only made since counts that way.
    if (view.UseOriginalBitmap()) FSizes.resize(1);
    FSizes.push_back(displaySize);
  }
  FDisplay = now;
  FResetExpected = false;
}

int32_t TZoomHistory::OriginalColumn(int32_t x) const {
  for (size_t k = FSizes.size() - 1; k > 0; --k)
    x = SourceIndex(x, FSizes[k].Width, FSizes[k - 1].Width);
  return x;
}

int32_t TZoomHistory::OriginalRow(int32_t y) const {
  for (size_t k = FSizes.size() - 1; k > 0; --k)
    y = SourceIndex(y, FSizes[k].Height, FSizes[k - 1].Height);
  return y;
}

namespace {

// The history when it describes the view's bitmaps, else the one stretch from the original to
// the display bitmap (what every zoom from the original is).
TZoomHistory Describing(const TQXImageEffectView& view, const TZoomHistory& history) {
  const TBitmap& original = *view.Bitmap();
  const TBitmap& display = view.DisplayBitmap();
  if (history.Original() == TPictureSize{original.Width(), original.Height()} &&
      history.Display() == TPictureSize{display.Width(), display.Height()}) {
    return history;
  }
  TZoomHistory fresh;
  fresh.Follow(view);
  return fresh;
}

// Display pixel under a control point, when there is one.
std::optional<TPoint> DisplayPixelAt(const TQXImageEffectView& view, TPoint control) {
  const TRect area = view.ViewRect();
  if (!PtInRect(area, control)) return std::nullopt;
  const TPoint scroll = view.ScrollPos();
  const int64_t x = int64_t{control.X} - area.Left + scroll.X;
  const int64_t y = int64_t{control.Y} - area.Top + scroll.Y;
  const TBitmap& display = view.DisplayBitmap();
  if (x < 0 || y < 0 || x >= display.Width() || y >= display.Height()) return std::nullopt;
  return TPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

}  // namespace

std::optional<TPixelReadout> ReadoutAt(const TQXImageEffectView& view, const TZoomHistory& history,
                                       TPoint control) {
  const std::optional<TPoint> display = DisplayPixelAt(view, control);
  if (!display || view.Bitmap()->Empty() || view.DisplayBitmap().Empty()) return std::nullopt;
  const TZoomHistory map = Describing(view, history);
  TPixelReadout out;
  out.Display = *display;
  out.Original = TPoint{map.OriginalColumn(display->X), map.OriginalRow(display->Y)};
  // The original's pixel: a smoothly reduced display shows a mean of several.
  out.Color = ReadPixel(*view.Bitmap(), out.Original.X, out.Original.Y);
  return out;
}

TRect SelectionInOriginal(const TQXImageEffectView& view, const TZoomHistory& history,
                          const TRect& controlSelection) {
  const TBitmap& display = view.DisplayBitmap();
  if (view.Bitmap()->Empty() || display.Empty()) return TRect{};
  const TRect area = view.ViewRect();
  const TRect inArea = IntersectRect(NormalizedRect(controlSelection), area);
  if (inArea.IsEmpty()) return TRect{};
  // Into display pixels, then clipped to the display bitmap; 64 bits, as the scroll position is
  // not limited.
  const TPoint scroll = view.ScrollPos();
  const int64_t dx = int64_t{scroll.X} - area.Left, dy = int64_t{scroll.Y} - area.Top;
  const int64_t left = std::max<int64_t>(inArea.Left + dx, 0);
  const int64_t top = std::max<int64_t>(inArea.Top + dy, 0);
  const int64_t right = std::min<int64_t>(inArea.Right + dx, display.Width());
  const int64_t bottom = std::min<int64_t>(inArea.Bottom + dy, display.Height());
  if (left >= right || top >= bottom) return TRect{};
  const TZoomHistory map = Describing(view, history);
  // The mapping is monotonic, so the edge pixels bound every pixel between them.
  return TRect{map.OriginalColumn(static_cast<int32_t>(left)),
               map.OriginalRow(static_cast<int32_t>(top)),
               map.OriginalColumn(static_cast<int32_t>(right - 1)) + 1,
               map.OriginalRow(static_cast<int32_t>(bottom - 1)) + 1};
}

}  // namespace qx::viewer
