#pragma once

// The crop written to a file; its pixels are the original's under the selection, taken with
// ToQImage (platform/qt/QtConvert.h).

#include <QImage>
#include <QString>

namespace qx::viewer {

// Writes the picture in the format its suffix names (PNG, JPEG, BMP), through a new file renamed
// over the old one once whole (WriteImageSafely); the error in words, naming the file and the
// system's reason, or an empty string when it was written.
QString SavePicture(const QImage& picture, const QString& path);

}  // namespace qx::viewer
