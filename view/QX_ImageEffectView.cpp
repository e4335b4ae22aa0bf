#include "qximageview/view/QX_ImageEffectView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "qximageview/platform/controls/Screen.h"
#include "qximageview/platform/graphics/Canvas.h"
#include "qximageview/platform/graphics/Exceptions.h"
#include "qximageview/platform/graphics/PixelRows.h"
#include "qximageview/platform/graphics/RealMath.h"

namespace qx {

namespace {

int64_t Distance(int32_t a, int32_t b) {
  const int64_t d = int64_t{a} - b;
  return d < 0 ? -d : d;
}

}  // namespace

TQXImageEffectView::TQXImageEffectView(TComponent* owner) : TGraphicControl(owner) {
  SetWidth(100);
  SetHeight(150);
  FDisplayBitmap->SetWidth(Width());
  FDisplayBitmap->SetHeight(Height());
  FImageRect = FDisplayBitmap->Canvas().ClipRect();
  FGrid.Reset(FDisplayBitmap->Width(), FDisplayBitmap->Height());
  SetControlStyle(ControlStyle() + csOpaque);
  Canvas().Brush().SetColor(clBlack);
}

// The members go in reverse order of declaration: the engine (with its two pictures), then the
// display bitmap, then the base.
TQXImageEffectView::~TQXImageEffectView() = default;

void TQXImageEffectView::SetAutoSize(bool value) {
  FAutoSize = value;
  if (!value) {
    SetKeepAspect(false);
    FitToView();
  }
}

void TQXImageEffectView::SetShowBorder(bool value) {
  FShowBorder = value;
  Invalidate();
}

void TQXImageEffectView::SetKeepAspect(bool value) {
  FKeepAspect = value;
  Invalidate();
}

TBitmap* TQXImageEffectView::GetBitmap() const {
  return FEffect->OriginalBitmap.get();
}

void TQXImageEffectView::SetBitmap(const TBitmap* value) {
  FEffect->OriginalBitmap->Assign(value);
  FOffered.Display.Assign(nullptr);
  FOffered.Source.Assign(nullptr);
  DblClick();
}

void TQXImageEffectView::SetPixelGrid(bool value) {
  if (value == FPixelGrid) return;
  FPixelGrid = value;
  Invalidate();
}

void TQXImageEffectView::SetPixelGridThreshold(int32_t value) {
  if (value < 2) throw EInvalidProperty("PixelGridThreshold must be at least 2");
  if (value == FPixelGridThreshold) return;
  FPixelGridThreshold = value;
  if (FPixelGrid) Invalidate();
}

void TQXImageEffectView::SetLineWidth(int32_t value) {
  if (value < 1) throw EInvalidProperty("LineWidth must be at least 1");
  if (value == FLineWidth) return;
  // A band or selection on the screen is erased with the width it was drawn with and drawn
  // again with the new one.
  const bool band = FMouseMode == mmZoomBand || FMouseMode == mmCropBand;
  if (band) DrawBand(FLastPos);
  if (SelectionPresent(FSelectRect)) Canvas().DrawFocusRect(FSelectRect, FLineWidth);
  FLineWidth = value;
  if (SelectionPresent(FSelectRect)) Canvas().DrawFocusRect(FSelectRect, FLineWidth);
  if (band) DrawBand(FLastPos);
  Invalidate();
}

void TQXImageEffectView::SetBorderWidth(int32_t value) {
  FBorderWidth = value;
  Invalidate();
}

bool TQXImageEffectView::GetUseOriginalBitmap() const {
  return FEffect ? FEffect->UseOriginalBitmap : false;
}

void TQXImageEffectView::SetUseOriginalBitmap(bool value) {
  if (FEffect) FEffect->UseOriginalBitmap = value;
}

void TQXImageEffectView::DblClick() {
  ++FResetCount;
  FEffect->WorkBitmap->Assign(FEffect->OriginalBitmap.get());
  FDisplayBitmap->Assign(FEffect->OriginalBitmap.get());
  FGrid.Reset(FDisplayBitmap->Width(), FDisplayBitmap->Height());
  FImageRect = TRect{0, 0, FDisplayBitmap->Width(), FDisplayBitmap->Height()};
  FScrollPos = TPoint{0, 0};
  if (!FAutoSize) FitToView();
  Invalidate();
}

void TQXImageEffectView::FitToView() {
  ZoomToRect(FImageRect);
}

void TQXImageEffectView::ZoomToRect(const TRect& R) {
  if (FAllowEmptyPicture && (FImageRect.Right == 0 || FImageRect.Bottom == 0)) return;
  const int64_t vw = VisibleWidth(), vh = VisibleHeight();
  // Integer products, exact in extended precision; real division.
  const double kx = ToDouble(Divide(static_cast<Extended>(vw) * FImageRect.Right,
                                    static_cast<Extended>(Distance(R.Right, R.Left))));
  const double ky = ToDouble(Divide(static_cast<Extended>(vh) * FImageRect.Bottom,
                                    static_cast<Extended>(Distance(R.Bottom, R.Top))));
  double sx, sy;
  if (FKeepAspect) {
    const Extended fx = Divide(kx, FImageRect.Right);
    const Extended fy = Divide(ky, FImageRect.Bottom);
    sx = sy = ToDouble(std::min(fx, fy));
  } else {
    sx = ToDouble(Divide(kx, FImageRect.Right));
    sy = ToDouble(Divide(ky, FImageRect.Bottom));
  }
  const float xPercent = ToSingle(Multiply(sx, 100));
  const float yPercent = ToSingle(Multiply(sy, 100));
  // Taken from R as given: for a band drawn right to left R.Left is its right edge. Computed
  // before the resize so that a failure leaves the view as it was.
  const TPoint scroll{RoundToInt32(Multiply(R.Left, sx)), RoundToInt32(Multiply(R.Top, sy))};
  ResizeDisplay(xPercent, yPercent);
  FScrollPos = scroll;
}

void TQXImageEffectView::ResizeDisplay(float xPercent, float yPercent) {
  const bool fromPicture = FEffect->UseOriginalBitmap;
  const TBitmap& source = ZoomSource();
  const int32_t sourceW = source.Width(), sourceH = source.Height();
  std::unique_ptr<TBitmap> resized;
  if (FSmoothZoomOut && TakesOffer(source, xPercent, yPercent)) {
    // The same result ReduceImage would give, made ahead: the working picture follows as there.
    resized = std::make_unique<TBitmap>();
    resized->Assign(&FOffered.Display);
    FEffect->WorkBitmap->Assign(resized.get());
  } else {
    resized = FSmoothZoomOut ? FEffect->ReduceImage(xPercent, yPercent)
                             : FEffect->ResizeImage(false, xPercent, yPercent);
  }
  FDisplayBitmap->Assign(resized.get());
  FGrid.Columns.Resized(sourceW, FDisplayBitmap->Width(), fromPicture);
  FGrid.Rows.Resized(sourceH, FDisplayBitmap->Height(), fromPicture);
  resized.reset();
  FImageRect = TRect{0, 0, FDisplayBitmap->Width(), FDisplayBitmap->Height()};
}

const TBitmap& TQXImageEffectView::ZoomSource() const {
  return FEffect->UseOriginalBitmap ? *FEffect->OriginalBitmap : *FEffect->WorkBitmap;
}

// Works in scales of the display bitmap against the zoom's source, per axis, so that the factor
// applies to what is shown whether the resize starts from the original or the last zoom.
void TQXImageEffectView::ZoomAt(double factor, TPoint anchor) {
  const TBitmap& source = ZoomSource();
  const int64_t srcW = source.Width(), srcH = source.Height();
  const int64_t curW = FDisplayBitmap->Width(), curH = FDisplayBitmap->Height();
  if (!(factor > 0) || !std::isfinite(factor) || srcW == 0 || srcH == 0 || curW == 0 || curH == 0)
    return;
  const long double curSx = static_cast<long double>(curW) / srcW;
  const long double curSy = static_cast<long double>(curH) / srcH;
  long double sx = curSx * factor, sy = curSy * factor;
  if (factor < 1) {
    // Never below the scale at which the whole picture fits the picture area.
    long double fitX = static_cast<long double>(VisibleWidth()) / srcW;
    long double fitY = static_cast<long double>(VisibleHeight()) / srcH;
    if (FKeepAspect) fitX = fitY = std::min(fitX, fitY);
    // Past the fit on the axis that reaches it last: the fit itself.
    if (std::min(fitX / sx, fitY / sy) > 1) sx = fitX, sy = fitY;
    if (sx >= curSx && sy >= curSy) return;  // already as small as it may get
  }
  const float xPercent = ToSingle(Multiply(static_cast<Extended>(sx), 100));
  const float yPercent = ToSingle(Multiply(static_cast<Extended>(sy), 100));
  // The display pixel under the anchor's centre, in the display's continuous coordinates, and
  // the picture pixel it shows (-1 where it shows none).
  const long double ax = FScrollPos.X + static_cast<long double>(anchor.X) + 0.5L;
  const long double ay = FScrollPos.Y + static_cast<long double>(anchor.Y) + 0.5L;
  auto shown = [](const TPictureAxis& axis, int64_t i) {
    return i >= 0 && i < axis.DisplaySize() ? axis.PictureIndex(i) : -1;
  };
  const int64_t pictureX = shown(FGrid.Columns, int64_t{FScrollPos.X} + anchor.X);
  const int64_t pictureY = shown(FGrid.Rows, int64_t{FScrollPos.Y} + anchor.Y);
  ResizeDisplay(xPercent, yPercent);
  const long double newW = FDisplayBitmap->Width(), newH = FDisplayBitmap->Height();
  auto scrollFor = [&shown](const TPictureAxis& axis, int64_t picture, long double a,
                            long double ratio, int32_t at, long double side, int64_t visible) {
    const long double s = std::nearbyint(a * ratio - at - 0.5L);
    // Within the pan range where the display is larger than the area, else at its start.
    const long double most = std::clamp<long double>(side - static_cast<long double>(visible), 0,
                                                     std::numeric_limits<int32_t>::max());
    const auto t = static_cast<int32_t>(std::clamp<long double>(s, 0, most));
    // The nearest scroll may put the neighbour of the anchor's picture pixel under it, where
    // the new side's rounding shifts the pixel edges: a step either way that brings it back.
    if (picture < 0 || shown(axis, int64_t{t} + at) == picture) return t;
    for (const int64_t step : {-1, 1, -2, 2}) {
      const int64_t u = int64_t{t} + step;
      if (u >= 0 && u <= most && shown(axis, u + at) == picture) return static_cast<int32_t>(u);
    }
    return t;
  };
  FScrollPos =
      TPoint{scrollFor(FGrid.Columns, pictureX, ax, newW / curW, anchor.X, newW, VisibleWidth()),
             scrollFor(FGrid.Rows, pictureY, ay, newH / curH, anchor.Y, newH, VisibleHeight())};
}

float TQXImageEffectView::ZoomPercent(int32_t displaySide, int32_t sourceSide) {
  return ToSingle(Divide(Extended{100} * displaySide, sourceSide));
}

void TQXImageEffectView::PrepareZoom(const TBitmap& source, int32_t width, int32_t height,
                                     TPreparedZoom& into) {
  if (source.Empty() || width < 1 || height < 1) return;
  into.XPercent = ZoomPercent(width, source.Width());
  into.YPercent = ZoomPercent(height, source.Height());
  TQXImageEffect effect;
  effect.ReduceBitmap(source, into.Display, into.XPercent, into.YPercent);
  into.Source.Assign(&source);
}

namespace {

bool SamePixels(const TBitmap& a, const TBitmap& b) {
  return a.SharesPixelsWith(b) && a.Width() == b.Width() && a.Height() == b.Height();
}

}  // namespace

void TQXImageEffectView::OfferZoom(const TPreparedZoom& zoom) {
  if (zoom.Display.Empty() || !SamePixels(zoom.Source, *FEffect->OriginalBitmap)) return;
  FOffered.XPercent = zoom.XPercent;
  FOffered.YPercent = zoom.YPercent;
  FOffered.Display.Assign(&zoom.Display);
  FOffered.Source.Assign(&zoom.Source);
}

bool TQXImageEffectView::TakesOffer(const TBitmap& source, float xPercent, float yPercent) const {
  return !FOffered.Display.Empty() && SamePixels(source, FOffered.Source) &&
         xPercent == FOffered.XPercent && yPercent == FOffered.YPercent;
}

void TQXImageEffectView::ZoomToSize(int32_t width, int32_t height, TPoint scroll) {
  const TBitmap& source = ZoomSource();
  if (source.Width() == 0 || source.Height() == 0) return;
  const float xPercent = ZoomPercent(width, source.Width());
  const float yPercent = ZoomPercent(height, source.Height());
  ResizeDisplay(xPercent, yPercent);
  FScrollPos = scroll;
}

void TQXImageEffectView::CancelBand() {
  if (FMouseMode != mmZoomBand && FMouseMode != mmCropBand) return;
  DrawBand(FLastPos);
  FMouseMode = mmNone;
  SetMouseCapture(false);
}

TRect TQXImageEffectView::CornerSquareOf(const TRect& pictureArea, int32_t width, int32_t height) {
  return TRect{pictureArea.Right, pictureArea.Bottom, width, height};
}

TViewLayout TQXImageEffectView::LayoutFor(int32_t width, int32_t height, bool showBorder,
                                          int32_t border) {
  const TRect client{0, 0, width, height};
  const TRect area = showBorder
                         ? TRect{client.Left, client.Top, Clamp32(int64_t{client.Right} - border),
                                 Clamp32(int64_t{client.Bottom} - border)}
                         : client;
  // The strips' first column and row, then one pixel before them.
  const int32_t inner = Clamp32(int64_t{width} - border);
  const int32_t lower = Clamp32(int64_t{height} - border);
  const TRect shape =
      showBorder ? TRect{Clamp32(int64_t{inner} - 1), Clamp32(int64_t{lower} - 1), width, height}
                 : TRect{};
  return TViewLayout{area, CornerSquareOf(area, width, height), shape};
}

TViewLayout TQXImageEffectView::Layout() const {
  return LayoutFor(Width(), Height(), FShowBorder, FBorderWidth);
}

TPoint TQXImageEffectView::DisplayOrigin() const {
  const TRect area = Layout().PictureArea;
  // Along an aligned axis where the display bitmap is the smaller, its pixel ScrollPos lies
  // where its first pixel must go, plus the scroll.
  auto along = [](TPictureAlign align, int64_t areaSide, int64_t displaySide, int64_t scroll) {
    if (align == paStart || displaySide >= areaSide) return int64_t{0};
    const int64_t free = areaSide - displaySide;
    return (align == paCenter ? free / 2 : free) + scroll;
  };
  return TPoint{
      Clamp32(along(FHorizontalAlignment, area.Width(), FDisplayBitmap->Width(), FScrollPos.X)),
      Clamp32(along(FVerticalAlignment, area.Height(), FDisplayBitmap->Height(), FScrollPos.Y))};
}

void TQXImageEffectView::SetHorizontalAlignment(TPictureAlign value) {
  if (value == FHorizontalAlignment) return;
  FHorizontalAlignment = value;
  Invalidate();
}

void TQXImageEffectView::SetVerticalAlignment(TPictureAlign value) {
  if (value == FVerticalAlignment) return;
  FVerticalAlignment = value;
  Invalidate();
}

void TQXImageEffectView::SetBackgroundColor(TColor value) {
  if (value == FBackgroundColor) return;
  FBackgroundColor = value;
  Invalidate();
}

void TQXImageEffectView::ZoomToBand(const TRect& band) {
  const TPoint origin = DisplayOrigin();
  ZoomToRect(TRect{Clamp32(int64_t{band.Left} - origin.X), Clamp32(int64_t{band.Top} - origin.Y),
                   Clamp32(int64_t{band.Right} - origin.X),
                   Clamp32(int64_t{band.Bottom} - origin.Y)});
}

bool TQXImageEffectView::DisplayPixelAt(TPoint control, int64_t& x, int64_t& y) const {
  const TViewLayout layout = Layout();
  const TRect area = layout.PictureArea;
  if (!PtInRect(area, control) || PtInRect(NormalizedRect(layout.CornerShape), control))
    return false;
  x = int64_t{control.X} - area.Left - DisplayOrigin().X + FScrollPos.X;
  y = int64_t{control.Y} - area.Top - DisplayOrigin().Y + FScrollPos.Y;
  return x >= 0 && y >= 0 && x < FDisplayBitmap->Width() && y < FDisplayBitmap->Height() &&
         x < FGrid.Columns.DisplaySize() && y < FGrid.Rows.DisplaySize();
}

TPoint TQXImageEffectView::PicturePixelAt(TPoint control) const {
  int64_t x, y;
  if (!DisplayPixelAt(control, x, y)) return TPoint{-1, -1};
  return TPoint{static_cast<int32_t>(FGrid.Columns.PictureIndex(x)),
                static_cast<int32_t>(FGrid.Rows.PictureIndex(y))};
}

bool TQXImageEffectView::LinearMap(long double& sx, long double& sy, int64_t& ox,
                                   int64_t& oy) const {
  const int64_t dw = FGrid.Columns.DisplaySize(), dh = FGrid.Rows.DisplaySize();
  const int64_t pw = FGrid.Columns.PictureSize(), ph = FGrid.Rows.PictureSize();
  if (dw <= 0 || dh <= 0 || pw <= 0 || ph <= 0) return false;
  sx = static_cast<long double>(pw) / dw;
  sy = static_cast<long double>(ph) / dh;
  const TRect area = Layout().PictureArea;
  ox = int64_t{area.Left} + DisplayOrigin().X - FScrollPos.X;
  oy = int64_t{area.Top} + DisplayOrigin().Y - FScrollPos.Y;
  return true;
}

bool TQXImageEffectView::MapToPicture(long double x, long double y, long double& px,
                                      long double& py) const {
  long double sx, sy;
  int64_t ox, oy;
  if (!LinearMap(sx, sy, ox, oy)) return false;
  px = (x - ox) * sx;
  py = (y - oy) * sy;
  return true;
}

bool TQXImageEffectView::MapFromPicture(long double px, long double py, long double& x,
                                        long double& y) const {
  long double sx, sy;
  int64_t ox, oy;
  if (!LinearMap(sx, sy, ox, oy)) return false;
  x = px / sx + ox;
  y = py / sy + oy;
  return true;
}

TRect TQXImageEffectView::SelectionInPicture() const {
  const TRect area = Layout().PictureArea;
  const TRect inArea = IntersectRect(NormalizedRect(FSelectRect), area);
  if (inArea.IsEmpty()) return TRect{};
  // The corners' display pixels, clipped to the display bitmap; the map is monotonic, so the
  // edge pixels bound every pixel between them.
  const int64_t ox = int64_t{FScrollPos.X} - area.Left - DisplayOrigin().X;
  const int64_t oy = int64_t{FScrollPos.Y} - area.Top - DisplayOrigin().Y;
  const int64_t dw = std::min<int64_t>(FDisplayBitmap->Width(), FGrid.Columns.DisplaySize());
  const int64_t dh = std::min<int64_t>(FDisplayBitmap->Height(), FGrid.Rows.DisplaySize());
  const int64_t left = std::max<int64_t>(inArea.Left + ox, 0);
  const int64_t top = std::max<int64_t>(inArea.Top + oy, 0);
  const int64_t right = std::min<int64_t>(inArea.Right + ox, dw);
  const int64_t bottom = std::min<int64_t>(inArea.Bottom + oy, dh);
  if (left >= right || top >= bottom) return TRect{};
  return TRect{static_cast<int32_t>(FGrid.Columns.PictureIndex(left)),
               static_cast<int32_t>(FGrid.Rows.PictureIndex(top)),
               static_cast<int32_t>(FGrid.Columns.PictureIndex(right - 1) + 1),
               static_cast<int32_t>(FGrid.Rows.PictureIndex(bottom - 1) + 1)};
}

void TQXImageEffectView::Paint() {
  const int32_t W = Width(), H = Height(), BW = FBorderWidth;
  FSelectRect = TRect{};
  FViewRect = Layout().PictureArea;
  if (FImageRect.Right == 0) FImageRect.Right = FDisplayBitmap->Width();
  if (FImageRect.Bottom == 0) FImageRect.Bottom = FDisplayBitmap->Height();

  const int32_t X = FScrollPos.X, Y = FScrollPos.Y;
  // The display point that the picture area's top-left pixel shows.
  const int32_t sx = Clamp32(int64_t{X} - DisplayOrigin().X);
  const int32_t sy = Clamp32(int64_t{Y} - DisplayOrigin().Y);
  // The source may reach past the display bitmap, where the frame stays white.
  const TRect source{sx, sy, Clamp32(int64_t{sx} + FViewRect.Width()),
                     Clamp32(int64_t{sy} + FViewRect.Height())};
  // The strips, the corner square and the thumbs, with the ratios that may fail, all worked out
  // before anything is drawn: a paint that fails leaves the surface as it was.
  std::vector<TFrameShape> shapes;
  shapes.reserve(5);  // the strips, the square and the thumbs
  if (FShowBorder) {
    const int32_t inner = Clamp32(int64_t{W} - BW);  // first column of the right strip
    const int32_t lower = Clamp32(int64_t{H} - BW);  // first row of the bottom strip
    shapes.push_back({TRect{inner, 0, W, lower}, clWhite});
    shapes.push_back({TRect{0, lower, inner, H}, clWhite});
    shapes.push_back({LayoutFor(W, H, FShowBorder, BW).CornerShape, clSilver});
    // The thumbs sit two lines in from the strip's edges.
    const int64_t inset = 2 * int64_t{FLineWidth};
    if (!FAllowEmptyPicture || FDisplayBitmap->Width() != 0) {
      const double rx = ToDouble(Divide(int64_t{W} - BW, FDisplayBitmap->Width()));
      shapes.push_back(
          {TRect{Clamp32(int64_t{RoundToInt32(Multiply(X, rx))} + inset),
                 Clamp32(int64_t{lower} + inset),
                 Clamp32(int64_t{RoundToInt32(Multiply(int64_t{X} + FViewRect.Right, rx))} + inset),
                 Clamp32(int64_t{H} - inset)},
           clSilver});
    }
    if (!FAllowEmptyPicture || FDisplayBitmap->Height() != 0) {
      const double ry = ToDouble(Divide(int64_t{H} - BW, FDisplayBitmap->Height()));
      shapes.push_back(
          {TRect{
               Clamp32(int64_t{inner} + inset),
               Clamp32(int64_t{RoundToInt32(Multiply(Y, ry))} + inset), Clamp32(int64_t{W} - inset),
               Clamp32(int64_t{RoundToInt32(Multiply(int64_t{Y} + FViewRect.Bottom, ry))} - inset)},
           clSilver});
    }
  }
  Canvas().SetCopyMode(cmSrcCopy);

  // Straight onto the surface where that gives the frame a buffer would: inside the window's
  // painting, which presents the frame once it is whole, onto a surface of a direct format
  // (where copying through a 32-bit buffer changes no byte), with a source rectangle of the
  // picture area's own size.
  const TBitmap* surface = Parent() ? &Parent()->Surface() : nullptr;
  const bool direct = surface && Parent()->Painting() &&
                      (surface->PixelFormat() == pf32bit || surface->PixelFormat() == pf24bit) &&
                      source.Width() == FViewRect.Width() && source.Height() == FViewRect.Height();
  if (direct)
    ComposeOnSurface(shapes);
  else
    ComposeInBuffer(source, shapes);
}

void TQXImageEffectView::ComposeOnSurface(const std::vector<TFrameShape>& shapes) {
  const TRect control{0, 0, Width(), Height()};
  // The part of the picture area whose source lies on the display bitmap: the copy there is
  // pixel for pixel, control point p showing display point p + (X, Y).
  const int64_t X = int64_t{FScrollPos.X} - FViewRect.Left - DisplayOrigin().X;
  const int64_t Y = int64_t{FScrollPos.Y} - FViewRect.Top - DisplayOrigin().Y;
  const TRect area = IntersectRect(NormalizedRect(FViewRect), control);
  TRect shown;
  if (!FDisplayBitmap->Empty() && !area.IsEmpty()) {
    const int64_t left = std::max<int64_t>(area.Left, -X);
    const int64_t top = std::max<int64_t>(area.Top, -Y);
    const int64_t right = std::min<int64_t>(area.Right, FDisplayBitmap->Width() - X);
    const int64_t bottom = std::min<int64_t>(area.Bottom, FDisplayBitmap->Height() - Y);
    if (left < right && top < bottom) {
      shown = TRect{static_cast<int32_t>(left), static_cast<int32_t>(top),
                    static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
    }
  }
  // A canvas of its own on the surface: the pen and brush a new bitmap's canvas has, as the
  // frame's shapes are drawn with.
  TControlCanvas frame(*this);
  if (!shown.IsEmpty()) {
    frame.CopyRect(
        shown, PaintSource().Canvas(),
        TRect{static_cast<int32_t>(shown.Left + X), static_cast<int32_t>(shown.Top + Y),
              static_cast<int32_t>(shown.Right + X), static_cast<int32_t>(shown.Bottom + Y)});
  }
  if (FPixelGrid && !shown.IsEmpty()) {
    // The shown part on the surface, within what this paint may change.
    const TRect onSurface = IntersectRect(
        TRect{Clamp32(int64_t{shown.Left} + Left()), Clamp32(int64_t{shown.Top} + Top()),
              Clamp32(int64_t{shown.Right} + Left()), Clamp32(int64_t{shown.Bottom} + Top())},
        Parent()->PaintClip());
    if (!onSurface.IsEmpty()) {
      const TPoint scroll{Clamp32(int64_t{onSurface.Left} - Left() + X),
                          Clamp32(int64_t{onSurface.Top} - Top() + Y)};
      FGrid.Draw(Parent()->Surface(), onSurface, scroll, FPixelGridThreshold, FLineWidth);
    }
  }
  // White only where nothing else is drawn; every shape covers all of its rectangle.
  // Each subtraction leaves at most four pieces of each rectangle: room for a few, once.
  std::vector<TRect> covers{shown}, blank{control}, rest;
  covers.reserve(shapes.size() + 1);
  blank.reserve(16);
  rest.reserve(16);
  for (const TFrameShape& shape : shapes) covers.push_back(NormalizedRect(shape.Bounds));
  for (const TRect& cover : covers) {
    rest.clear();
    for (const TRect& r : blank) SubtractRect(r, cover, rest);
    blank.swap(rest);
  }
  if (FBackgroundColor == clWhite) {
    for (const TRect& r : blank) frame.FillBlank(r);
  } else {
    frame.Brush().SetColor(FBackgroundColor);
    for (const TRect& r : blank) frame.FillRect(r);
  }
  for (const TFrameShape& shape : shapes) {
    frame.Brush().SetColor(shape.Brush);
    frame.Rectangle(shape.Bounds);
  }
}

TBitmap& TQXImageEffectView::PaintSource() {
  // Copying an enlargement through its maps costs each paint a shuffle per few pixels and
  // stores that may straddle cache lines; a 32-bit copy made once per display bitmap makes every
  // paint, pan steps included, a plain copy of rows. The copy holds each distinct row once and
  // repeats it through a row map, so that a paint reads a row repeated by the zoom again from
  // the cache (at 200 % it reads half the bytes). Bounded, so that the copy costs at most that
  // much memory and its making stays short. A 24-bit copy, converted to the frame as a stored
  // 24-bit picture is, reads a quarter fewer bytes but was measured slower at the demo's 200 %:
  // its rows, converted eight pixels a step, against the 32-bit rows copied a line a step.
  constexpr int64_t kMostCopyBytes = int64_t{4} << 20;
  TBitmap& shown = *FDisplayBitmap;
  if (FShownFrom.SharesPixelsWith(shown) && FShownFrom.Width() == shown.Width() &&
      FShownFrom.Height() == shown.Height())
    return FShownCopy.Empty() ? shown : FShownCopy;
  FShownFrom.Assign(nullptr);
  FShownCopy.Assign(nullptr);
  const TBitmap::TReadAccess read = shown.ReadAccess();
  if (shown.Empty() || !read.RowMap || rows::ReferencePaths()) return shown;
  // Made or refused once per display bitmap: the next paints know at once.
  FShownFrom.Assign(&shown);
  // The first display row of each run showing one row of the block, and each row's run.
  std::vector<int32_t> firsts, runOf(static_cast<size_t>(shown.Height()));
  for (int32_t y = 0; y < shown.Height(); ++y) {
    if (y == 0 || read.RowMap[y] != read.RowMap[y - 1]) firsts.push_back(y);
    runOf[static_cast<size_t>(y)] = static_cast<int32_t>(firsts.size()) - 1;
  }
  if (int64_t{4} * shown.Width() * static_cast<int64_t>(firsts.size()) > kMostCopyBytes)
    return shown;
  try {
    TBitmap distinct, made;
    distinct.SetPixelFormat(shown.PixelFormat());
    made.SetPixelFormat(pf32bit);
    FShownCopy.SetPixelFormat(pf32bit);
    if (!distinct.StretchRowsLazily(shown, firsts)) return shown;
    made.SetSizeForOverwrite(distinct.Width(), distinct.Height());
    made.Canvas().SetCopyMode(cmSrcCopy);
    made.Canvas().Draw(0, 0, distinct);
    // A refusal changes nothing: the copy stays empty.
    if (!FShownCopy.StretchRowsLazily(made, runOf)) return shown;
  } catch (const EOutOfResources&) {
    // Without the memory for the copy the paint reads the display bitmap, as it can (nothing
    // after the copy's one step that holds the rows can fail).
    return shown;
  }
  return FShownCopy;
}

void TQXImageEffectView::ComposeInBuffer(const TRect& source,
                                         const std::vector<TFrameShape>& shapes) {
  auto buffer = std::make_unique<TBitmap>();
  buffer->SetWidth(Width());
  buffer->SetHeight(Height());
  TCanvas& frame = buffer->Canvas();
  frame.SetCopyMode(cmSrcCopy);
  if (FBackgroundColor != clWhite) {  // a new bitmap is white already
    frame.Brush().SetColor(FBackgroundColor);
    frame.FillRect(FViewRect);
  }
  frame.CopyRect(FViewRect, FDisplayBitmap->Canvas(), source);
  if (FPixelGrid)
    FGrid.Draw(*buffer, FViewRect, TPoint{source.Left, source.Top}, FPixelGridThreshold,
               FLineWidth);
  for (const TFrameShape& shape : shapes) {
    frame.Brush().SetColor(shape.Brush);
    frame.Rectangle(shape.Bounds);
  }
  Canvas().Draw(0, 0, *buffer);
}

// ---- Mouse gestures ------------------------------------------------------------------------
//
// Areas: the picture area is FViewRect as the last paint left it; the corner square is
// (FViewRect.Right, FViewRect.Bottom, Width, Height); the rest is border strip. Shift sets are
// compared exactly: a modifier key or a further button makes a set differ. A press or release
// is of any button unless the row names one; every press first erases the selection. The random
// runs of the tests count the rows by their ids.
//
// clang-format off
// id  from      input            condition                    effect                   to
// P1  any       press            on a border strip            nothing else             same
// P2  any       press            on the corner square         reset                    same
// P3  any       press, right     picture area, CropMode off   start := last := point,  ZoomBand
//                                                             capture, OnMouseDown
// P4  any       press, right     picture area, CropMode on    as P3                    CropBand
// P5  any       press, left or   picture area                 start := last := point,  Pan
//               middle                                        hand cursor, OnMouseDown
// N1  None      move or release  always                       nothing                  None
// M1  not None  move             always                       default cursor unless    same
//                                                             [ssLeft, ssRight];
//                                                             OnMouseMove after
// M2  ZoomBand, move             [ssRight]                    band erased, redrawn     same
//     CropBand                                                to the pointer
// M3  Pan       move             [ssLeft]                     pan step, Repaint or     same
//                                                             Invalidate
// R1  not None  release          < 5 px from start on X or Y  nothing                  same
// R2  ZoomBand  release          >= 5 px on both axes         ZoomToRect, release      None
//                                                             capture, Invalidate,
//                                                             OnMouseUp
// R3  CropBand  release          >= 5 px on both axes         selection recorded,      None
//                                                             release capture,
//                                                             OnMouseUp
// R4  Pan       release          >= 5 px on both axes         default cursor,          None
//                                                             Invalidate, OnMouseUp
//
// The release point is clamped to the picture area's right and bottom edges only, after the
// threshold test.
// D1  A left double-click reaches MouseDown with ssDouble after the window has called DblClick
//     (the reset), and is then handled as any other press.
// Errors leave a state the next message can go on from:
// E1  the fit of a reset (P2, D1) with AutoSize off fails: the display bitmap is the original,
//     from its top-left pixel;
// E2  a pan step (M3) divides by zero: the scroll position and the gesture stay as they were;
// E3  the zoom of R2 fails: the band gesture, its capture and the band on the screen stay;
// E4  a paint with the border shown and an empty display bitmap divides by zero.
// clang-format on

namespace {

constexpr int64_t kReleaseThreshold = 5;
const TShiftState kPanShift{ssLeft};
const TShiftState kBandShift{ssRight};
const TShiftState kCursorKeepingShift{ssLeft, ssRight};

}  // namespace

bool SelectionPresent(const TRect& selectRect) {
  return selectRect.Right != selectRect.Left || selectRect.Bottom != selectRect.Top;
}

void TQXImageEffectView::DrawBand(TPoint corner) {
  Canvas().DrawFocusRect(NormalizedRect(FStartPos, corner), FLineWidth);
}

void TQXImageEffectView::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (SelectionPresent(FSelectRect)) {
    Canvas().DrawFocusRect(FSelectRect, FLineWidth);
    FSelectRect = TRect{};
  }
  const TPoint point{x, y};
  // The areas as the last paint left them.
  const TRect cornerSquare = CornerSquareOf(FViewRect, Width(), Height());
  const bool inPicture = PtInRect(FViewRect, point);
  if (!inPicture && !PtInRect(cornerSquare, point)) return;
  if (!inPicture) {
    DblClick();
    return;
  }
  FStartPos = point;
  FLastPos = point;
  FPanStart = FScrollPos;
  if (button == mbRight) {
    SetMouseCapture(true);
    FMouseMode = FCropMode ? mmCropBand : mmZoomBand;
  } else {
    FMouseMode = mmPan;
    Screen->SetCursor(crHandPoint);
  }
  TGraphicControl::MouseDown(button, shift, x, y);
}

void TQXImageEffectView::PanStep(int32_t x, int32_t y) {
  if (FGrabPan) {
    // From the press on, so that the picture point under the pointer at the press stays under
    // it, also after the pan has stopped at an end and comes back.
    FLastPos = TPoint{x, y};
    ScrollTo(int64_t{FPanStart.X} - (int64_t{x} - FStartPos.X),
             int64_t{FPanStart.Y} - (int64_t{y} - FStartPos.Y));
    return;
  }
  const int64_t vw = VisibleWidth(), vh = VisibleHeight();
  // Integer products (they fit in 64 bits), real division; both before any change, so that a
  // division by zero leaves the gesture as it was.
  const int64_t dx =
      Round(Divide(static_cast<Extended>((int64_t{x} - FLastPos.X) * FImageRect.Right),
                   static_cast<Extended>(vw)));
  const int64_t dy =
      Round(Divide(static_cast<Extended>((int64_t{y} - FLastPos.Y) * FImageRect.Bottom),
                   static_cast<Extended>(vh)));
  FLastPos = TPoint{x, y};
  ScrollBy(dx, dy);
}

void TQXImageEffectView::ScrollBy(int64_t dx, int64_t dy) {
  const int64_t vw = VisibleWidth(), vh = VisibleHeight();
  // A step that would leave the range is dropped, not clamped; each axis on its own.
  const int64_t nx = int64_t{FScrollPos.X} + dx;
  if (nx >= 0 && nx < int64_t{FImageRect.Right} - vw + 1) FScrollPos.X = static_cast<int32_t>(nx);
  const int64_t ny = int64_t{FScrollPos.Y} + dy;
  if (ny >= 0 && ny < int64_t{FImageRect.Bottom} - vh + 1) FScrollPos.Y = static_cast<int32_t>(ny);
  if (FForceRepaint)
    Repaint();
  else
    Invalidate();
}

void TQXImageEffectView::SetScrollPos(int64_t x, int64_t y) {
  const TRect area = Layout().PictureArea;
  const int64_t mostX =
      std::max<int64_t>(0, int64_t{FImageRect.Right} - std::max<int64_t>(0, area.Width()));
  const int64_t mostY =
      std::max<int64_t>(0, int64_t{FImageRect.Bottom} - std::max<int64_t>(0, area.Height()));
  FScrollPos = TPoint{static_cast<int32_t>(std::clamp<int64_t>(x, 0, mostX)),
                      static_cast<int32_t>(std::clamp<int64_t>(y, 0, mostY))};
}

void TQXImageEffectView::ScrollTo(int64_t x, int64_t y) {
  SetScrollPos(x, y);
  if (FForceRepaint)
    Repaint();
  else
    Invalidate();
}

void TQXImageEffectView::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (FMouseMode == mmNone) return;
  if (shift != kCursorKeepingShift) Screen->SetCursor(crDefault);
  if ((FMouseMode == mmZoomBand || FMouseMode == mmCropBand) && shift == kBandShift) {
    DrawBand(FLastPos);
    FLastPos = TPoint{x, y};
    DrawBand(FLastPos);
  }
  if (FMouseMode == mmPan && shift == kPanShift) PanStep(x, y);
  TGraphicControl::MouseMove(shift, x, y);
}

void TQXImageEffectView::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (FMouseMode == mmNone) return;
  if (Distance(x, FStartPos.X) < kReleaseThreshold || Distance(y, FStartPos.Y) < kReleaseThreshold)
    return;
  x = std::min(x, FViewRect.Right);
  y = std::min(y, FViewRect.Bottom);
  switch (FMouseMode) {
    case mmZoomBand:
      // A failing zoom leaves the band gesture, its capture and the band on the screen.
      ZoomToBand(TRect{FStartPos.X, FStartPos.Y, x, y});
      FMouseMode = mmNone;
      SetMouseCapture(false);
      Invalidate();
      break;
    case mmCropBand:
      // The band stays on the screen as the visible selection: no paint is asked for.
      FSelectRect = NormalizedRect(FStartPos, TPoint{x, y});
      FMouseMode = mmNone;
      SetMouseCapture(false);
      break;
    case mmPan:
      FMouseMode = mmNone;
      Screen->SetCursor(crDefault);
      Invalidate();
      break;
    case mmNone:
      break;
  }
  TGraphicControl::MouseUp(button, shift, x, y);
}

}  // namespace qx
