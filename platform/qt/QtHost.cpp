#include "qximageview/platform/qt/QtHost.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QTransform>
#include <QWidget>
#include <cmath>

#include "qximageview/platform/graphics/Exceptions.h"
#include "qximageview/platform/graphics/Parts.h"
#include "qximageview/platform/qt/Application.h"
#include "qximageview/platform/qt/NativeEvents.h"
#include "qximageview/platform/qt/QtConvert.h"

namespace qx {

namespace {

bool ToMouseButton(Qt::MouseButton button, TMouseButton& result) {
  switch (button) {
    case Qt::LeftButton:
      result = mbLeft;
      return true;
    case Qt::RightButton:
      result = mbRight;
      return true;
    case Qt::MiddleButton:
      result = mbMiddle;
      return true;
    default:
      return false;
  }
}

// Whether the painter's target keeps an alpha channel (anything but a known opaque image).
bool TargetHasAlpha(QPainter& painter) {
  const QPaintEngine* engine = painter.paintEngine();
  const QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
  if (!device) return true;
  switch (device->devType()) {
    case QInternal::Image:
      return static_cast<const QImage*>(device)->hasAlphaChannel();
    case QInternal::Pixmap:
      return static_cast<const QPixmap*>(device)->hasAlphaChannel();
    default:
      return true;
  }
}

// Where the painter draws into a 32-bit image of Qt's raster engine, one image pixel per surface
// pixel at a whole-pixel offset, and may change every pixel of the part shown (surface
// coordinates): a view of the image's pixels under the surface, of its size. withAlpha tells
// whether the image keeps alpha, which the surface's pixels then need set (MakeOpaque, below).
bool ViewOfTarget(QPainter& painter, int32_t width, int32_t height, const TRect& shown,
                  TBitmap& view, bool& withAlpha) {
  QPaintEngine* engine = painter.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster || painter.hasClipping()) return false;
  QPaintDevice* device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image || width <= 0 || height <= 0) return false;
  auto* image = static_cast<QImage*>(device);
  // X11's backing store is premultiplied ARGB even for an opaque window (Qt paints faster into
  // it): with opaque alpha its pixels are the surface's, as in RGB32 or straight ARGB.
  const QImage::Format format = image->format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied &&
      format != QImage::Format_ARGB32)
    return false;
  // A shared image would be copied by the first write, away from where the painter draws.
  if (!image->isDetached()) return false;
  // The ratio's own scaling, undone by the painter's world transform, may leave a rounding
  // error far below a pixel across any image.
  const QTransform t = painter.deviceTransform();
  constexpr double kSlack = 1e-9;
  if (t.isRotating() || t.type() == QTransform::TxProject || std::abs(t.m11() - 1) > kSlack ||
      std::abs(t.m22() - 1) > kSlack)
    return false;
  const double dx = std::round(t.dx()), dy = std::round(t.dy());
  if (std::abs(t.dx() - dx) > 1e-6 || std::abs(t.dy() - dy) > 1e-6) return false;
  if (dx < 0 || dy < 0 || dx + width > image->width() || dy + height > image->height())
    return false;
  const auto x = static_cast<int>(dx), y = static_cast<int>(dy);
  const QRegion clip = engine->systemClip();
  const QRect painted(x + shown.Left, y + shown.Top, shown.Width(), shown.Height());
  if (!clip.isEmpty() && !QRegion(painted).subtracted(clip).isEmpty()) return false;
  const qsizetype stride = image->bytesPerLine();
  view.ShowPixelsOf(image->bits() + static_cast<qsizetype>(y) * stride + qsizetype{x} * 4, width,
                    height, stride);
  withAlpha = format != QImage::Format_RGB32;
  return true;
}

// The surface leaves the fourth byte of its pixels 0, which an image with alpha reads as clear:
// rows rows of width 32-bit pixels from first, stride bytes apart, are made opaque. A large
// part (a full-screen frame, larger than the caches, where one thread alone does not reach the
// memory's speed) in parts at once.
void MakeOpaque(uint8_t* first, int64_t stride, int32_t width, int32_t rows) {
  RunInParts(0, rows, PartsFor(int64_t{width} * rows), 1, [=](int32_t from, int32_t to) {
    for (int32_t y = from; y < to; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(first + y * stride);
      for (int32_t x = 0; x < width; ++x) row[x] |= 0xFF000000u;
    }
  });
}

int32_t FloorTo32(double v) {
  return Clamp32(static_cast<int64_t>(std::floor(std::clamp(v, -2147483648.0, 2147483647.0))));
}

int32_t CeilTo32(double v) {
  return Clamp32(static_cast<int64_t>(std::ceil(std::clamp(v, -2147483648.0, 2147483647.0))));
}

}  // namespace

TQtHost::TQtHost(TWinControl& window, QWidget& widget, bool devicePixels)
    : FWindow(window), FWidget(widget), FDevicePixels(devicePixels) {
  FRatio = WidgetRatio();
  if (FDevicePixels) WatchPointerPositions();
}

QPointF TQtHost::PointerPosition(const QSinglePointEvent& event) const {
  // A logical host keeps Qt's own positions, as the forms have always had them.
  return FDevicePixels ? PrecisePosition(FWidget, event) : event.position();
}

double TQtHost::WidgetRatio() const {
  if (!FDevicePixels) return 1;
  const double ratio = FWidget.devicePixelRatioF();
  return ratio > 0 && std::isfinite(ratio) ? ratio : 1;
}

bool TQtHost::RatioChanged() const {
  return WidgetRatio() != FRatio;
}

void TQtHost::Resized() {
  FRatio = WidgetRatio();
  Guarded([this] { FWindow.SetClientSize(SurfaceWidth(), SurfaceHeight()); });
}

int32_t TQtHost::SurfaceWidth() const {
  // As Qt sizes a backing store: the logical size times the ratio, rounded.
  return FRatio == 1 ? FWidget.width() : Clamp32(std::llround(FWidget.width() * FRatio));
}

int32_t TQtHost::SurfaceHeight() const {
  return FRatio == 1 ? FWidget.height() : Clamp32(std::llround(FWidget.height() * FRatio));
}

TPoint TQtHost::ToSurface(const QPointF& logical) const {
  // The pixel under the point, not the nearest corner: at a ratio above 1 a position falls
  // inside a logical pixel, and rounding it would name the next one. A device pixel's own
  // corner, taken to logical coordinates and back, may come back a hair short of it.
  constexpr double kSlack = 1e-6;
  return TPoint{FloorTo32(logical.x() * FRatio + kSlack), FloorTo32(logical.y() * FRatio + kSlack)};
}

QRect TQtHost::ToLogical(const TRect& surface) const {
  if (FRatio == 1) return ToQRect(surface);
  const int32_t left = FloorTo32(surface.Left / FRatio), top = FloorTo32(surface.Top / FRatio);
  const int32_t right = CeilTo32(surface.Right / FRatio);
  const int32_t bottom = CeilTo32(surface.Bottom / FRatio);
  return QRect(left, top, static_cast<int>(int64_t{right} - left),
               static_cast<int>(int64_t{bottom} - top));
}

TRect TQtHost::ToSurfaceRect(const QRect& logical) const {
  const QRectF r(logical);
  return TRect{FloorTo32(r.left() * FRatio), FloorTo32(r.top() * FRatio),
               CeilTo32((r.left() + r.width()) * FRatio),
               CeilTo32((r.top() + r.height()) * FRatio)};
}

void TQtHost::SchedulePaint() {
  FPaintPending = true;
  // The whole invalid rectangle, so that Qt's update region covers what the cycle paints.
  FWidget.update(ToLogical(FWindow.InvalidRect()));
}

void TQtHost::PresentRect(const TRect& rect) {
  // Inside a paint event the surface is shown at its end.
  if (FInPaint || !FWidget.isVisible()) return;
  // Drawing outside a paint (a focus rectangle, a Repaint) reaches the screen now; a paint cycle
  // that is pending waits for the event loop, as it would without this present, so it does not
  // run in between and paint over what was just drawn.
  FPresenting = true;
  FWidget.repaint(ToLogical(rect));
  FPresenting = false;
  if (FPaintPending) FWidget.update(ToLogical(FWindow.InvalidRect()));
}

void TQtHost::CaptureMouse() {
  // While a button is held Qt's implicit grab already sends every mouse event here, with the
  // position at full precision; an explicit grab would have Qt map the global position, rounded
  // to a whole logical pixel. So in device pixels the explicit grab waits for the last release.
  FCaptureWanted = true;
  if (!FDevicePixels || FButtonsHeld == Qt::NoButton) Grab();
}

void TQtHost::ReleaseMouse() {
  FCaptureWanted = false;
  if (FGrabbed) FWidget.releaseMouse();
  FGrabbed = false;
}

void TQtHost::Grab() {
  if (!FGrabbed) FWidget.grabMouse();
  FGrabbed = true;
}

void TQtHost::ShowCursor(TCursor cursor) {
  FWidget.setCursor(ToQCursor(cursor));
}

bool TQtHost::PaintNow(const TRect& rect) {
  if (!FDirect || FInPaint || FPresenting || !FWidget.isVisible() || !FWidget.updatesEnabled())
    return false;
  FWindow.InvalidateRect(rect);
  FWidget.repaint(ToLogical(rect));
  return true;
}

void TQtHost::Paint(QPaintEvent& event) {
  // A present shows the surface as it is; a pending cycle then waits for the event loop.
  const bool cycle = FPaintPending && !FPresenting;
  QPainter painter(&FWidget);
  // Surface pixels are device pixels: the painter's own scaling by the ratio is undone, so that
  // Qt copies them one to one.
  if (FRatio != 1) painter.setWorldTransform(QTransform::fromScale(1 / FRatio, 1 / FRatio));
  const TRect shown = IntersectRect(ToSurfaceRect(event.rect()), FWindow.ClientRect());
  TBitmap target;
  bool withAlpha = false;
  FDirect = FDevicePixels && ViewOfTarget(painter, FWindow.ClientWidth(), FWindow.ClientHeight(),
                                          shown, target, withAlpha);
  if (FDirect) {
    FInPaint = true;
    Guarded([&] { FWindow.PaintOnto(target, shown, cycle); });
    FInPaint = false;
    // The part painted, mostly in the cache lines just written.
    if (withAlpha && !shown.IsEmpty())
      MakeOpaque(target.ScanLine(shown.Top) + int64_t{shown.Left} * 4, target.RowStride(),
                 shown.Width(), shown.Height());
    // What reached past this paint's area comes in a later one.
    if (cycle) FPaintPending = !FWindow.InvalidRect().IsEmpty();
    if (cycle && FPaintPending) FWidget.update(ToLogical(FWindow.InvalidRect()));
    return;
  }
  if (cycle) {
    FPaintPending = false;
    FInPaint = true;
    Guarded([this] { FWindow.PaintCycle(); });
    FInPaint = false;
  }
  // Where a paint went straight into Qt's image before, the surface is painted anew first.
  Guarded([this] { FWindow.UpToDateSurface(); });
  const TBitmap& surface = FWindow.Surface();
  if (surface.Empty()) return;
  // The surface is 32-bit with 4-byte rows: Qt shows it as it is, without a copy.
  const QImage image(surface.ScanLine(0), surface.Width(), surface.Height(),
                     static_cast<qsizetype>(surface.RowStride()), QImage::Format_RGB32);
  const QRect area = ToQRect(shown) & image.rect();
  if (area.isEmpty()) return;
  if (!TargetHasAlpha(painter)) {
    painter.drawImage(area.topLeft(), image, area);
    return;
  }
  // Qt copies RGB32 pixels as they are into a target with alpha (a grab, a render into an
  // image), and the surface's unused byte is 0, not the opaque alpha Qt expects there: such a
  // target gets the pixels through a copy that makes them opaque.
  QImage opaque = image.copy(area);
  MakeOpaque(opaque.bits(), opaque.bytesPerLine(), opaque.width(), opaque.height());
  painter.drawImage(area.topLeft(), opaque);
}

void TQtHost::MousePress(const QMouseEvent& event, bool doubleClick) {
  TMouseButton button;
  if (!ToMouseButton(event.button(), button)) return;
  const TShiftState shift = ShiftStateOf(event);
  const TPoint point = ToSurface(PointerPosition(event));
  FButtonsHeld = event.buttons();
  Guarded([&] { FWindow.MousePress(button, shift, point, doubleClick); });
}

void TQtHost::MouseRelease(const QMouseEvent& event) {
  TMouseButton button;
  if (!ToMouseButton(event.button(), button)) return;
  const TShiftState shift = ShiftStateOf(event);
  const TPoint point = ToSurface(PointerPosition(event));
  FButtonsHeld = event.buttons();
  Guarded([&] { FWindow.MouseRelease(button, shift, point); });
  // A capture kept past the last release (a band released too short) now needs Qt's grab.
  if (FCaptureWanted && FButtonsHeld == Qt::NoButton) Grab();
}

void TQtHost::MouseMove(const QMouseEvent& event) {
  const TShiftState shift = ShiftStateOf(event);
  const TPoint point = ToSurface(PointerPosition(event));
  Guarded([&] { FWindow.MouseMoveTo(shift, point); });
}

void TQtHost::Exposed(const QRegion& region) {
  Guarded([&] {
    for (const QRect& r : region.intersected(FWidget.rect()))
      FWindow.InvalidateRect(ToSurfaceRect(r));
  });
}

void TQtHost::Guarded(const std::function<void()>& fn) noexcept {
  if (!OnError) {
    CallGuarded(fn);
    return;
  }
  try {
    try {
      fn();
    } catch (const std::exception& e) {
      OnError(e);
    } catch (...) {
      OnError(Exception("Unknown error"));
    }
  } catch (...) {
    // A failing handler must not take the loop down with it.
  }
}

}  // namespace qx
