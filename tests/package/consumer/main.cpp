// Uses the installed widget as any program would, offscreen, and checks what it shows against
// the picture it was given. Exit status 0 when everything matches. Run at any QT_SCALE_FACTOR:
// it drives the widget only through its public API and events sent to the widget itself, and
// compares every device pixel of the frame with a renderer of its own.
#include <qximageview/ImageEffectWidget.h>

#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

int failures = 0;

void Check(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    ++failures;
  }
}

constexpr int kPictureWidth = 40, kPictureHeight = 30;

QRgb PictureColor(int x, int y) {
  return qRgb(x * 6, y * 8, 200 - x - y);
}

// The picture index a nearest-neighbour stretch from s to d pixels shows at display index i:
// the source pixel under the display pixel's centre.
int Nearest(long long i, long long d, long long s) {
  return static_cast<int>((2 * i + 1) * s / (2 * d));
}

void Send(QWidget& widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
          QPointF at) {
  QMouseEvent event(type, at, widget.mapToGlobal(at), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(&widget, &event);
}

void Drag(QWidget& widget, Qt::MouseButton button, QPointF from, QPointF to) {
  Send(widget, QEvent::MouseButtonPress, button, button, from);
  Send(widget, QEvent::MouseMove, Qt::NoButton, button, (from + to) / 2);
  Send(widget, QEvent::MouseMove, Qt::NoButton, button, to);
  Send(widget, QEvent::MouseButtonRelease, button, Qt::NoButton, to);
  QCoreApplication::processEvents();
}

// Every device pixel of the picture area as this program renders the view: display pixel
// (i, j) + scrollPos() shows the picture's pixel under its centre, white past the display; the
// one pixel under the corner square's outline aside. pixelAt names the same pixel.
void CheckFrame(qx::ImageEffectWidget& widget, const char* when) {
  const double ratio = widget.devicePixelRatioF();
  const QImage frame = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
  Check(frame.width() == std::lround(widget.width() * ratio) &&
            frame.height() == std::lround(widget.height() * ratio),
        std::string("grab size in device pixels, ") + when);
  const QSize display = widget.displaySize();
  const QPoint scroll = widget.scrollPos();
  const QRectF area = widget.pictureAreaF();
  const int areaW = static_cast<int>(std::lround(area.width() * ratio));
  const int areaH = static_cast<int>(std::lround(area.height() * ratio));
  int wrong = 0, wrongPixelAt = 0;
  for (int j = 0; j < areaH && j < frame.height(); ++j)
    for (int i = 0; i < areaW && i < frame.width(); ++i) {
      if (i == areaW - 1 && j == areaH - 1) continue;
      const long long dx = i + scroll.x(), dy = j + scroll.y();
      const bool onPicture = dx < display.width() && dy < display.height();
      const QPoint pixel = onPicture ? QPoint(Nearest(dx, display.width(), kPictureWidth),
                                              Nearest(dy, display.height(), kPictureHeight))
                                     : QPoint(-1, -1);
      const QRgb want = onPicture ? PictureColor(pixel.x(), pixel.y()) : qRgb(255, 255, 255);
      if ((frame.pixel(i, j) | 0xFF000000u) != want) ++wrong;
      if (widget.pixelAt(QPointF((i + 0.5) / ratio, (j + 0.5) / ratio)) != pixel) ++wrongPixelAt;
    }
  Check(wrong == 0, std::string("the frame's device pixels, ") + when + ": " +
                        std::to_string(wrong) + " differ");
  Check(wrongPixelAt == 0,
        std::string("pixelAt, ") + when + ": " + std::to_string(wrongPixelAt) + " differ");
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QMainWindow window;
  auto* widget = new qx::ImageEffectWidget;
  window.setCentralWidget(widget);
  int viewChanges = 0, errors = 0;
  QObject::connect(widget, &qx::ImageEffectWidget::viewChanged, [&] { ++viewChanges; });
  QObject::connect(widget, &qx::ImageEffectWidget::errorOccurred, [&] { ++errors; });
  window.resize(240, 200);
  window.show();
  QCoreApplication::processEvents();
  const double ratio = widget->devicePixelRatioF();
  std::printf("device pixel ratio %g\n", ratio);

  QImage picture(kPictureWidth, kPictureHeight, QImage::Format_ARGB32);
  for (int y = 0; y < kPictureHeight; ++y)
    for (int x = 0; x < kPictureWidth; ++x) picture.setPixel(x, y, PictureColor(x, y));
  widget->setImage(picture);
  Check(viewChanges == 1, "one viewChanged for setImage");
  Check(widget->displaySize() == QSize(kPictureWidth, kPictureHeight),
        "the picture at its natural size: one picture pixel per device pixel");
  Check(widget->zoom() == QSizeF(1, 1), "zoom() 1 at the reset");
  Check(widget->image() == picture.convertToFormat(QImage::Format_RGB888), "image() round trip");
  // The border is about 7 logical pixels, whole device pixels.
  const long long border = std::llround(7 * ratio);
  Check(std::lround(widget->pictureAreaF().width() * ratio) ==
            std::lround(widget->width() * ratio) - border,
        "picture area");
  // At the reset the picture sits at the top left of the picture area, white beyond it.
  CheckFrame(*widget, "at the reset");

  widget->zoomToRect(QRect(0, 0, 20, 15));
  Check(viewChanges == 2, "one viewChanged for zoomToRect");
  Check(widget->displaySize().width() > kPictureWidth, "the zoom enlarged the picture");
  CheckFrame(*widget, "after zoomToRect");

  // Gestures sent to the widget: a band zoom with the right button between fractional
  // positions, a pan with the left, a wheel step about a point.
  widget->reset();
  // About 20 times: room to pan either way.
  Drag(*widget, Qt::RightButton, QPointF(3.5, 2.25), QPointF(13.75, 11.5));
  Check(widget->displaySize().width() > kPictureWidth, "the band zoom sent to the widget");
  CheckFrame(*widget, "after a band zoom");
  const QPoint scrolled = widget->scrollPos();
  Drag(*widget, Qt::LeftButton, QPointF(100, 100), QPointF(94.5, 96.5));
  Check(widget->scrollPos() != scrolled, "the pan sent to the widget");
  CheckFrame(*widget, "after a pan");
  const QSize beforeWheel = widget->displaySize();
  const QPointF at(50.5, 40.5);
  const QPoint under = widget->pixelAt(at);
  QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &wheel);
  Check(widget->displaySize().width() > beforeWheel.width(), "the wheel sent to the widget");
  Check(widget->pixelAt(at) == under, "the wheel's anchor stays under the pointer");
  CheckFrame(*widget, "after a wheel step");

  Check(errors == 0, "no errors");
  if (failures == 0) std::puts("consumer check passed");
  return failures == 0 ? 0 : 1;
}
