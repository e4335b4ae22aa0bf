#include "viewer/Crop.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <cstring>

#include "qximageview/platform/graphics/PixelAccess.h"

namespace qx::viewer {

namespace {

// The colour of pixel (x, y), read through the bitmap's read access: a stretch not yet made is
// read through its maps and stays unmade.
TColor ReadPixel(const TBitmap& bitmap, int32_t x, int32_t y) {
  const TBitmap::TReadAccess read = bitmap.ReadAccess();
  const int32_t row = read.RowMap ? read.RowMap[y] : y;
  const int32_t column = read.ColumnMap ? read.ColumnMap[x] : x;
  return pixel::Read(read.Rows + row * read.Stride, column, bitmap.PixelFormat(), bitmap.Palette());
}

}  // namespace

QImage CopyPixels(const TBitmap& bitmap, const TRect& area) {
  const TRect r = IntersectRect(area, TRect{0, 0, bitmap.Width(), bitmap.Height()});
  if (r.IsEmpty() || bitmap.Empty()) return QImage();
  QImage out(static_cast<int>(r.Width()), static_cast<int>(r.Height()), QImage::Format_RGB888);
  if (out.isNull()) return out;
  const TBitmap::TReadAccess read = bitmap.ReadAccess();
  const bool direct24 = bitmap.PixelFormat() == pf24bit && !read.RowMap;
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    uchar* to = out.scanLine(y - r.Top);
    if (direct24) {
      const uint8_t* from = read.Rows + y * read.Stride + int64_t{r.Left} * 3;
      for (int64_t i = 0; i < r.Width(); ++i, from += 3, to += 3)
        to[0] = from[2], to[1] = from[1], to[2] = from[0];
      continue;
    }
    for (int32_t x = r.Left; x < r.Right; ++x, to += 3) {
      const TColor c = ReadPixel(bitmap, x, y);
      to[0] = GetRValue(c), to[1] = GetGValue(c), to[2] = GetBValue(c);
    }
  }
  return out;
}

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
