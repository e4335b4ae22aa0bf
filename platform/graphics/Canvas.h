#pragma once

#include <cstdint>

#include "qximageview/CoreExport.h"
#include "qximageview/platform/graphics/Colors.h"
#include "qximageview/platform/graphics/Types.h"

namespace qx {

class TBitmap;

/// How a brush fills.
enum TBrushStyle {
  bsSolid,  ///< Fills with the brush's colour.
  bsClear,  ///< Fills nothing.
};
/// How a pen draws.
enum TPenStyle {
  psSolid,  ///< Draws with the pen's colour.
  psClear,  ///< Draws nothing.
};
/// How a pen's pixels combine with the target.
enum TPenMode {
  pmCopy,  ///< The pen's colour replaces the pixel.
};

/// The fill of a canvas: white and solid on a new canvas.
class QX_CORE_EXPORT TBrush {
 public:
  /// The fill colour; clWhite by default.
  TColor Color() const { return FColor; }
  /// Sets Color.
  void SetColor(TColor color) { FColor = color; }
  /// Whether it fills; bsSolid by default.
  TBrushStyle Style() const { return FStyle; }
  /// Sets Style.
  void SetStyle(TBrushStyle style) { FStyle = style; }

 private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
};

/// A new canvas's pen: solid, one pixel wide, black, plain copy.
class QX_CORE_EXPORT TPen {
 public:
  /// The line colour; clBlack by default.
  TColor Color() const { return FColor; }
  /// Sets Color.
  void SetColor(TColor color) { FColor = color; }
  /// Widths below 1 draw one pixel.
  int32_t Width() const { return FWidth; }
  /// Sets Width, in pixels.
  void SetWidth(int32_t width) { FWidth = width; }
  /// Whether it draws; psSolid by default.
  TPenStyle Style() const { return FStyle; }
  /// Sets Style.
  void SetStyle(TPenStyle style) { FStyle = style; }
  /// How its pixels combine with the target; pmCopy.
  TPenMode Mode() const { return FMode; }
  /// Sets Mode.
  void SetMode(TPenMode mode) { FMode = mode; }

 private:
  TColor FColor = clBlack;
  int32_t FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
};

/// Raster operations of block transfers.
using TCopyMode = uint32_t;
constexpr TCopyMode cmSrcCopy = 0x00CC0020;     ///< The source as it is; the default.
constexpr TCopyMode cmSrcInvert = 0x00660046;   ///< Source XOR destination.
constexpr TCopyMode cmNotSrcCopy = 0x00330008;  ///< The inverted source.
constexpr TCopyMode cmDstInvert =
    0x00550009;  ///< The inverted destination; the source plays no part.
constexpr TCopyMode cmBlackness = 0x00000042;  ///< Black.
constexpr TCopyMode cmWhiteness = 0x00FF0062;  ///< White.

/// Drawing on a bitmap: either a bitmap of its own or the surface of a window at a control's
/// origin. Coordinates are the canvas's own; everything is clipped to ClipRect.
class QX_CORE_EXPORT TCanvas {
 public:
  /// Ends the canvas; its target stays.
  virtual ~TCanvas() = default;

  /// The fill of Rectangle and FillRect; owned by the canvas.
  TBrush& Brush() { return FBrush; }
  /// The outline of Rectangle; owned by the canvas.
  TPen& Pen() { return FPen; }
  /// The raster operation of CopyRect; cmSrcCopy by default.
  TCopyMode CopyMode() const { return FCopyMode; }
  /// Raises EInvalidGraphicOperation for a raster operation the platform does not know.
  void SetCopyMode(TCopyMode mode);

  /// The visible part of the canvas, in canvas coordinates.
  TRect ClipRect() const;

  /// Outline with the pen (the outermost ring), inside filled with the brush; right and bottom
  /// exclusive. Corners in either order.
  void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  /// Rectangle(r.Left, r.Top, r.Right, r.Bottom).
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  /// Fills the rectangle (corners in either order, right and bottom exclusive) with the brush;
  /// nothing with bsClear.
  void FillRect(const TRect& r);
  /// Sets the rectangle to the pixels a new bitmap starts with: white, every bit of a direct
  /// format's pixel set. Brush and pen play no part.
  void FillBlank(const TRect& r);
  /// Block transfer from another canvas with this canvas's copy mode, nearest-neighbour scaled
  /// when the sizes differ (a negative width or height mirrors). Destination pixels whose source
  /// lies outside the source canvas are left alone.
  void CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect);
  /// The whole graphic at its own size, its top-left corner at (x, y).
  void Draw(int32_t x, int32_t y, const TBitmap& graphic);
  /// The whole graphic scaled to the rectangle, nearest-neighbour: nothing is averaged.
  void StretchDraw(const TRect& r, const TBitmap& graphic);
  /// Inverts every other pixel along the edges of the rectangle; drawing the same rectangle again
  /// restores them. A rectangle without area draws nothing. A wider line is that many pixels
  /// thick, inside the rectangle, its dots squares of that side (a line of one logical pixel on
  /// finer pixels); no pixel is inverted twice in one drawing.
  void DrawFocusRect(const TRect& r, int32_t lineWidth = 1);

  /// The colour of the pixel at (x, y); -1 outside the clip rectangle.
  TColor Pixel(int32_t x, int32_t y) const;
  /// Sets one pixel; nothing outside the clip rectangle.
  void SetPixel(int32_t x, int32_t y, TColor color);

 protected:
  /// The bitmap drawn on (nullptr: nowhere to draw), where canvas (0, 0) lies on it, and the clip
  /// in the bitmap's coordinates.
  virtual TBitmap* Target() const = 0;
  /// Where canvas (0, 0) lies on the target.
  virtual TPoint Origin() const = 0;
  /// The clip, in the target's coordinates.
  virtual TRect TargetClip() const = 0;
  /// Told after drawing changed a rectangle of the target.
  virtual void Changed(const TRect& /*targetRect*/) {}

 private:
  /// The part of the target that drawing may change: the clip within the target's bounds.
  TRect VisibleClip(const TBitmap& target) const;
  /// A canvas point in the target's coordinates.
  TPoint ToTarget(int32_t x, int32_t y) const;
  /// sourceRect and sourceClip in the source bitmap's coordinates, dest in the canvas's.
  void Blit(const TRect& dest, const TBitmap& source, const TRect& sourceRect,
            const TRect& sourceClip);

  TBrush FBrush;
  TPen FPen;
  TCopyMode FCopyMode = cmSrcCopy;
};

/// target.SetSize(width, height), then the whole source stretched over all of target with its
/// canvas: the same pixels and errors as those two steps, without first filling the pixels that
/// the drawing covers.
QX_CORE_EXPORT void ResizeAndStretchDraw(TBitmap& target, int32_t width, int32_t height,
                                         const TBitmap& source);

/// The canvas a bitmap owns.
class QX_CORE_EXPORT TBitmapCanvas final : public TCanvas {
 public:
  /// The canvas of bitmap, which owns it.
  explicit TBitmapCanvas(TBitmap& bitmap) : FBitmap(bitmap) {}

 protected:
  /// The bitmap itself.
  TBitmap* Target() const override { return &FBitmap; }
  /// The bitmap's top-left corner.
  TPoint Origin() const override { return {}; }
  /// The whole bitmap.
  TRect TargetClip() const override;

 private:
  TBitmap& FBitmap;
};

}  // namespace qx
