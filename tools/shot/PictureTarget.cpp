#include <QApplication>

#include "qximageview/ImageEffectWidget.h"
#include "qximageview/platform/graphics/Exceptions.h"
#include "qximageview/platform/qt/Application.h"
#include "tools/shot/ShotRunner.h"

namespace qx::shot {

namespace {

class TPictureTarget final : public TShotTarget {
 public:
  TPictureTarget(const QImage& picture, int width, int height) {
    FWidget.resize(width, height);
    // The widget reports its errors as a signal; the program's handler shows them.
    QObject::connect(&FWidget, &ImageEffectWidget::errorOccurred, [](const QString& message) {
      Application->HandleException(Exception(message.toStdString()));
    });
    FWidget.setImage(picture);
    FWidget.show();
    QApplication::setActiveWindow(&FWidget);
  }
  QWidget& Root() override { return FWidget; }
  TQXImageEffectView& View() override { return FWidget.view(); }

 private:
  ImageEffectWidget FWidget;
};

}  // namespace

std::unique_ptr<TShotTarget> PictureTarget(const QImage& picture, int width, int height) {
  return std::make_unique<TPictureTarget>(picture, width, height);
}

}  // namespace qx::shot
