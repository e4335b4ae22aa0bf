#pragma once

// Where a point of the view lies in the original picture. The display bitmap is the original
// stretched nearest-neighbour, once or (zooms compounding) several times over; this follows
// those stretches as they happen and maps through them with the same source-index rule as the
// stretch itself, so that the pixel named is the one painted. Nothing here reads or makes the
// display bitmap's pixels except through its read access, so a lazily held zoom stays lazy.

#include <cstdint>
#include <optional>
#include <vector>

#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Colors.h"
#include "qximageview/platform/graphics/Types.h"
#include "qximageview/view/QX_ImageEffectView.h"

namespace qx::viewer {

struct TPictureSize {
  int32_t Width = 0;
  int32_t Height = 0;
  friend bool operator==(const TPictureSize&, const TPictureSize&) = default;
};

// The colour of pixel (x, y) of a bitmap, read through its read access: a stretch not yet made
// is read through its maps and stays unmade. The point must lie inside the bitmap.
TColor ReadPixel(const TBitmap& bitmap, int32_t x, int32_t y);

// The chain of sizes from the original to the display bitmap.
class TZoomHistory {
 public:
  // Call after anything that may have changed the view (a new picture, reset, zoom, fit, pan):
  // a display bitmap that is the original's own pixels starts the chain again; any other new
  // display bitmap is one more stretch, of the original when the view zooms from it and of the
  // previous display bitmap when zooms compound.
  void Follow(const TQXImageEffectView& view);
  // A reset is under way (a new picture, the view's own reset from a double-click or the corner
  // square, or one asked for): the next Follow starts from the original even where a fit
  // follows the reset at once, which the display bitmap alone cannot tell from one more
  // compounding zoom.
  void ExpectReset() { FResetExpected = true; }

  TPictureSize Original() const { return FSizes.empty() ? TPictureSize{} : FSizes.front(); }
  TPictureSize Display() const { return FSizes.empty() ? TPictureSize{} : FSizes.back(); }
  // The stretches since the last reset; 0 at natural size.
  size_t Stretches() const { return FSizes.empty() ? 0 : FSizes.size() - 1; }

  // The original column shown in display column x, 0 <= x < Display().Width; likewise rows.
  int32_t OriginalColumn(int32_t x) const;
  int32_t OriginalRow(int32_t y) const;

 private:
  struct TFingerprint {
    const uint8_t* Rows = nullptr;
    const int32_t* RowMap = nullptr;
    const int32_t* ColumnMap = nullptr;
    int32_t Width = 0, Height = 0;
    friend bool operator==(const TFingerprint&, const TFingerprint&) = default;
  };
  static TFingerprint Of(const TBitmap& bitmap);

  std::vector<TPictureSize> FSizes;  // the original first, the display bitmap last
  TFingerprint FDisplay;
  bool FResetExpected = false;
};

// One point of the view, read out.
struct TPixelReadout {
  TPoint Display;   // display-bitmap pixel
  TPoint Original;  // original picture pixel
  TColor Color = clBlack;
};

// The pixel under a control point: nothing outside the picture area or where the picture area
// shows no display pixel (the white past its right or bottom edge).
std::optional<TPixelReadout> ReadoutAt(const TQXImageEffectView& view, const TZoomHistory& history,
                                       TPoint control);

// The original's pixels under a selection given in control coordinates (right and bottom
// exclusive): the selection clipped to the picture area and to the display bitmap, then each
// edge pixel mapped to the original. Empty when nothing of the picture is selected.
TRect SelectionInOriginal(const TQXImageEffectView& view, const TZoomHistory& history,
                          const TRect& controlSelection);

}  // namespace qx::viewer
