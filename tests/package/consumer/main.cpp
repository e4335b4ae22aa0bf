// Uses the installed widget as any program would, offscreen, and checks what it shows against
// the picture it was given. Exit status 0 when everything matches.
#include <qximageview/ImageEffectWidget.h>

#include <QApplication>
#include <QMainWindow>
#include <cstdio>

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}

QRgb PictureColor(int x, int y) {
  return qRgb(x * 6, y * 8, 200 - x - y);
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

  QImage picture(40, 30, QImage::Format_ARGB32);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) picture.setPixel(x, y, PictureColor(x, y));
  widget->setImage(picture);
  Check(viewChanges == 1, "one viewChanged for setImage");
  Check(widget->displaySize() == QSize(40, 30), "the picture at its natural size");
  Check(widget->image() == picture.convertToFormat(QImage::Format_RGB888), "image() round trip");

  // At the reset the picture sits at the top left of the picture area, white beyond it.
  const QImage shown = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect area = widget->pictureArea();
  Check(shown.size() == widget->size(), "grab size");
  Check(area == QRect(0, 0, widget->width() - 7, widget->height() - 7), "picture area");
  bool pictureOk = true, whiteOk = true;
  for (int y = 0; y < area.height(); ++y)
    for (int x = 0; x < area.width(); ++x) {
      const QRgb pixel = shown.pixel(x, y) | 0xFF000000u;
      if (x < 40 && y < 30) {
        pictureOk = pictureOk && pixel == PictureColor(x, y);
      } else {
        // The corner square's outline starts on the area's last row and column.
        const bool corner = x == area.width() - 1 && y == area.height() - 1;
        whiteOk = whiteOk && (corner || pixel == qRgb(255, 255, 255));
      }
    }
  Check(pictureOk, "the picture's pixels");
  Check(whiteOk, "white beyond the picture");

  widget->zoomToRect(QRect(0, 0, 20, 15));
  Check(viewChanges == 2, "one viewChanged for zoomToRect");
  Check(widget->displaySize().width() > 40, "the zoom enlarged the picture");
  Check(errors == 0, "no errors");
  if (failures == 0) std::puts("consumer check passed");
  return failures == 0 ? 0 : 1;
}
