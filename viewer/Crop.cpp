#include "viewer/Crop.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "viewer/FileNames.h"
#include "viewer/SafeSave.h"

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
    return QCoreApplication::translate(
               "qx::viewer", "Cannot save \"%1\": the name must end in .png, .jpg or .bmp")
        .arg(DisplayFileName(path));
  const QString failure = WriteImageSafely(picture, path, format, format == "jpeg" ? 95 : -1);
  if (!failure.isEmpty())
    return QCoreApplication::translate("qx::viewer", "Cannot save \"%1\": %2")
        .arg(DisplayFileName(path), failure);
  return {};
}

}  // namespace qx::viewer
