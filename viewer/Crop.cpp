#include "viewer/Crop.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>

namespace qx::viewer {

QString SavePicture(const QImage& picture, const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  QByteArray format;
  if (suffix == "png")
    format = "png";
  else if (suffix == "jpg" || suffix == "jpeg")
    format = "jpeg";
  else if (suffix == "bmp")
    format = "bmp";
  else
    return QStringLiteral("Cannot save \"%1\": the name must end in .png, .jpg or .bmp")
        .arg(QDir::toNativeSeparators(path));
  QImageWriter writer(path, format);
  if (format == "jpeg") writer.setQuality(95);
  if (!writer.write(picture)) {
    return QStringLiteral("Cannot save \"%1\": %2")
        .arg(QDir::toNativeSeparators(path), writer.errorString());
  }
  return {};
}

}  // namespace qx::viewer
