#pragma once

// The crop: the original's own pixels under a selection, and writing them to a file.

#include <QImage>
#include <QString>

#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Types.h"

namespace qx::viewer {

// The pixels of area (clipped to the bitmap) as a QImage::Format_RGB888 picture; null when
// nothing is left. Reads through the bitmap's read access, so nothing is made or copied whole.
QImage CopyPixels(const TBitmap& bitmap, const TRect& area);

// Writes the picture in the format its suffix names (PNG, JPEG, BMP); the error in words, or an
// empty string when it was written.
QString SavePicture(const QImage& picture, const QString& path);

}  // namespace qx::viewer
