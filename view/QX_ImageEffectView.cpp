#include "qximageview/view/QX_ImageEffectView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "qximageview/platform/controls/Screen.h"
#include "qximageview/platform/graphics/Canvas.h"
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

TQXImageEffectView::~TQXImageEffectView() {
  FEffect.reset();
  FDisplayBitmap.reset();
}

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
  std::unique_ptr<TBitmap> resized = FSmoothZoomOut
                                         ? FEffect->ReduceImage(xPercent, yPercent)
                                         : FEffect->ResizeImage(false, xPercent, yPercent);
  FDisplayBitmap->Assign(resized.get());
  FGrid.Columns.Resized(sourceW, FDisplayBitmap->Width(), fromPicture);
  FGrid.Rows.Resized(sourceH, FDisplayBitmap->Height(), fromPicture);
  resized.reset();
  FImageRect = TRect{0, 0, FDisplayBitmap->Width(), FDisplayBitmap->Height()};
}

const TBitmap& TQXImageEffectView::ZoomSource() const {
  return FEffect->UseOriginalBitmap ? *FEffect->OriginalBitmap : *FEffect->WorkBitmap;
}

// Scales of the display bitmap against the zoom's source, per axis.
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
  // The display pixel under the anchor's centre, in the display's continuous coordinates.
  const long double ax = FScrollPos.X + static_cast<long double>(anchor.X) + 0.5L;
  const long double ay = FScrollPos.Y + static_cast<long double>(anchor.Y) + 0.5L;
  ResizeDisplay(xPercent, yPercent);
  const long double newW = FDisplayBitmap->Width(), newH = FDisplayBitmap->Height();
  auto scrollFor = [](long double a, long double ratio, int32_t at, long double side,
                      int64_t visible) {
    const long double s = std::nearbyint(a * ratio - at - 0.5L);
    // Within the pan range where the display is larger than the area, else at its start.
    const long double most = std::clamp<long double>(side - static_cast<long double>(visible), 0,
                                                     std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(std::clamp<long double>(s, 0, most));
  };
  FScrollPos = TPoint{scrollFor(ax, newW / curW, anchor.X, newW, VisibleWidth()),
                      scrollFor(ay, newH / curH, anchor.Y, newH, VisibleHeight())};
}

void TQXImageEffectView::ZoomToSize(int32_t width, int32_t height, TPoint scroll) {
  const TBitmap& source = ZoomSource();
  if (source.Width() == 0 || source.Height() == 0) return;
  const float xPercent = ToSingle(Divide(Extended{100} * width, source.Width()));
  const float yPercent = ToSingle(Divide(Extended{100} * height, source.Height()));
  ResizeDisplay(xPercent, yPercent);
  FScrollPos = scroll;
}

void TQXImageEffectView::CancelBand() {
  if (FMouseMode != mmZoomBand && FMouseMode != mmCropBand) return;
  DrawBand(FLastPos);
  FMouseMode = mmNone;
  SetMouseCapture(false);
}

void TQXImageEffectView::Paint() {
  const int32_t W = Width(), H = Height(), BW = FBorderWidth;
  FSelectRect = TRect{};
  const TRect client = ClientRect();
  FViewRect = FShowBorder ? TRect{client.Left, client.Top, Clamp32(int64_t{client.Right} - BW),
                                  Clamp32(int64_t{client.Bottom} - BW)}
                          : client;
  if (FImageRect.Right == 0) FImageRect.Right = FDisplayBitmap->Width();
  if (FImageRect.Bottom == 0) FImageRect.Bottom = FDisplayBitmap->Height();

  const int32_t X = FScrollPos.X, Y = FScrollPos.Y;
  // The source may reach past the display bitmap, where the frame stays white.
  const TRect source{X, Y, Clamp32(int64_t{X} + FViewRect.Right),
                     Clamp32(int64_t{Y} + FViewRect.Bottom)};
  // The strips, the corner square and the thumbs, with the ratios that may fail, all worked out
  // before anything is drawn: a paint that fails leaves the surface as it was.
  std::vector<TFrameShape> shapes;
  if (FShowBorder) {
    const int32_t inner = Clamp32(int64_t{W} - BW);  // first column of the right strip
    const int32_t lower = Clamp32(int64_t{H} - BW);  // first row of the bottom strip
    shapes.push_back({TRect{inner, 0, W, lower}, clWhite});
    shapes.push_back({TRect{0, lower, inner, H}, clWhite});
    shapes.push_back(
        {TRect{Clamp32(int64_t{inner} - 1), Clamp32(int64_t{lower} - 1), W, H}, clSilver});
    if (!FAllowEmptyPicture || FDisplayBitmap->Width() != 0) {
      const double rx = ToDouble(Divide(int64_t{W} - BW, FDisplayBitmap->Width()));
      shapes.push_back(
          {TRect{Clamp32(int64_t{RoundToInt32(Multiply(X, rx))} + 2), Clamp32(int64_t{lower} + 2),
                 Clamp32(int64_t{RoundToInt32(Multiply(int64_t{X} + FViewRect.Right, rx))} + 2),
                 Clamp32(int64_t{H} - 2)},
           clSilver});
    }
    if (!FAllowEmptyPicture || FDisplayBitmap->Height() != 0) {
      const double ry = ToDouble(Divide(int64_t{H} - BW, FDisplayBitmap->Height()));
      shapes.push_back(
          {TRect{Clamp32(int64_t{inner} + 2), Clamp32(int64_t{RoundToInt32(Multiply(Y, ry))} + 2),
                 Clamp32(int64_t{W} - 2),
                 Clamp32(int64_t{RoundToInt32(Multiply(int64_t{Y} + FViewRect.Bottom, ry))} - 2)},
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
  const int64_t X = FScrollPos.X, Y = FScrollPos.Y;
  // The part of the picture area whose source lies on the display bitmap: the copy there is
  // pixel for pixel, control point p showing display point p + scroll.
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
        shown, FDisplayBitmap->Canvas(),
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
      FGrid.Draw(Parent()->Surface(), onSurface, scroll, FPixelGridThreshold);
    }
  }
  // White only where nothing else is drawn; every shape covers all of its rectangle.
  std::vector<TRect> covers{shown}, blank{control}, rest;
  for (const TFrameShape& shape : shapes) covers.push_back(NormalizedRect(shape.Bounds));
  for (const TRect& cover : covers) {
    rest.clear();
    for (const TRect& r : blank) SubtractRect(r, cover, rest);
    blank.swap(rest);
  }
  for (const TRect& r : blank) frame.FillBlank(r);
  for (const TFrameShape& shape : shapes) {
    frame.Brush().SetColor(shape.Brush);
    frame.Rectangle(shape.Bounds);
  }
}

void TQXImageEffectView::ComposeInBuffer(const TRect& source,
                                         const std::vector<TFrameShape>& shapes) {
  auto buffer = std::make_unique<TBitmap>();
  buffer->SetWidth(Width());
  buffer->SetHeight(Height());
  TCanvas& frame = buffer->Canvas();
  frame.SetCopyMode(cmSrcCopy);
  frame.CopyRect(FViewRect, FDisplayBitmap->Canvas(), source);
  if (FPixelGrid) FGrid.Draw(*buffer, FViewRect, FScrollPos, FPixelGridThreshold);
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
  Canvas().DrawFocusRect(NormalizedRect(FStartPos, corner));
}

void TQXImageEffectView::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (SelectionPresent(FSelectRect)) {
    Canvas().DrawFocusRect(FSelectRect);
    FSelectRect = TRect{};
  }
  const TPoint point{x, y};
  const TRect cornerSquare{FViewRect.Right, FViewRect.Bottom, Width(), Height()};
  const bool inPicture = PtInRect(FViewRect, point);
  if (!inPicture && !PtInRect(cornerSquare, point)) return;
  if (!inPicture) {
    DblClick();
    return;
  }
  FStartPos = point;
  FLastPos = point;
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
      ZoomToRect(TRect{FStartPos.X, FStartPos.Y, x, y});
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
