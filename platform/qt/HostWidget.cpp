#include "qximageview/platform/qt/HostWidget.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include "qximageview/platform/graphics/Exceptions.h"
#include "qximageview/platform/qt/Application.h"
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

TPoint ClientPoint(const QMouseEvent& event) {
  const QPoint p = event.position().toPoint();
  return TPoint{p.x(), p.y()};
}

}  // namespace

THostWidget::THostWidget(TWinControl& window, QWidget* parent) : QWidget(parent), FWindow(window) {
  // Every pixel comes from the surface: Qt need not clear anything first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
}

void THostWidget::SchedulePaint() {
  FPaintPending = true;
  // The whole invalid rectangle, so that Qt's update region covers what the cycle paints.
  update(ToQRect(FWindow.InvalidRect()));
}

void THostWidget::PresentRect(const TRect& rect) {
  // Inside a paint event the surface is shown at its end.
  if (FInPaint || !isVisible()) return;
  // Drawing outside a paint (a focus rectangle, a Repaint) reaches the screen now; a paint cycle
  // that is pending waits for the event loop, as it would without this present, so it does not
  // run in between and paint over what was just drawn.
  FPresenting = true;
  repaint(ToQRect(rect));
  FPresenting = false;
  if (FPaintPending) update(ToQRect(FWindow.InvalidRect()));
}

void THostWidget::CaptureMouse() {
  grabMouse();
}

void THostWidget::ReleaseMouse() {
  releaseMouse();
}

void THostWidget::ShowCursor(TCursor cursor) {
  setCursor(ToQCursor(cursor));
}

void THostWidget::paintEvent(QPaintEvent* event) {
  if (FPaintPending && !FPresenting) {
    FPaintPending = false;
    FInPaint = true;
    Guarded([this] { FWindow.PaintCycle(); });
    FInPaint = false;
  }
  QPainter painter(this);
  const TBitmap& surface = FWindow.Surface();
  if (surface.Empty()) return;
  // The surface is 32-bit with 4-byte rows: Qt shows it as it is, without a copy.
  const QImage image(surface.ScanLine(0), surface.Width(), surface.Height(),
                     static_cast<qsizetype>(surface.RowStride()), QImage::Format_RGB32);
  if (!TargetHasAlpha(painter)) {
    painter.drawImage(event->rect(), image, event->rect());
    return;
  }
  // Qt copies RGB32 pixels as they are into a target with alpha (a grab, a render into an
  // image), and the surface's unused byte is 0, not the opaque alpha Qt expects there: such a
  // target gets the pixels through a copy that makes them opaque.
  const QRect area = event->rect() & image.rect();
  if (area.isEmpty()) return;
  QImage opaque = image.copy(area);
  for (int y = 0; y < opaque.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(opaque.scanLine(y));
    for (int x = 0; x < opaque.width(); ++x) row[x] |= 0xFF000000u;
  }
  painter.drawImage(area.topLeft(), opaque);
}

void THostWidget::Press(QMouseEvent* event, bool doubleClick) {
  TMouseButton button;
  if (!ToMouseButton(event->button(), button)) return;
  const TShiftState shift = ShiftStateOf(*event);
  const TPoint point = ClientPoint(*event);
  Guarded([&] { FWindow.MousePress(button, shift, point, doubleClick); });
}

void THostWidget::mousePressEvent(QMouseEvent* event) {
  Press(event, false);
}

void THostWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  Press(event, true);
}

void THostWidget::mouseReleaseEvent(QMouseEvent* event) {
  TMouseButton button;
  if (!ToMouseButton(event->button(), button)) return;
  const TShiftState shift = ShiftStateOf(*event);
  const TPoint point = ClientPoint(*event);
  Guarded([&] { FWindow.MouseRelease(button, shift, point); });
}

void THostWidget::mouseMoveEvent(QMouseEvent* event) {
  const TShiftState shift = ShiftStateOf(*event);
  const TPoint point = ClientPoint(*event);
  Guarded([&] { FWindow.MouseMoveTo(shift, point); });
}

void THostWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Guarded([this] { FWindow.SetClientSize(width(), height()); });
}

void THostWidget::Exposed(const QRegion& region) {
  Guarded([&] {
    for (const QRect& r : region.intersected(rect())) {
      FWindow.InvalidateRect(TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    }
  });
}

void THostWidget::Guarded(const std::function<void()>& fn) noexcept {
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
