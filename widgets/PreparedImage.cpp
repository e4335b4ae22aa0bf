#include "qximageview/PreparedImage.h"

#include <exception>

#include "qximageview/PreparedImageData.h"
#include "qximageview/platform/qt/QtConvert.h"

namespace qx {

namespace {

int64_t BitmapBytes(const TBitmap& bitmap) {
  if (bitmap.Empty()) return 0;
  const TBitmap::TReadAccess read = bitmap.ReadAccess();
  return read.Stride * read.RowsInBlock;
}

}  // namespace

PreparedImage::PreparedImage() = default;
PreparedImage::~PreparedImage() = default;
PreparedImage::PreparedImage(const PreparedImage&) = default;
PreparedImage& PreparedImage::operator=(const PreparedImage&) = default;
PreparedImage::PreparedImage(PreparedImage&&) noexcept = default;
PreparedImage& PreparedImage::operator=(PreparedImage&&) noexcept = default;

PreparedImage::PreparedImage(const QImage& image, bool colorManaged, const QColor& background) {
  if (image.isNull()) return;
  auto data = std::make_shared<Data>();
  data->Space = image.colorSpace();
  data->ColorManaged = colorManaged;
  data->Background = background;
  data->HasAlpha = image.hasAlphaChannel();
  if (!background.isValid()) {
    data->Error = QStringLiteral("The background colour is not a valid colour");
  } else {
    try {
      const TPictureColours colours{colorManaged, background};
      const std::unique_ptr<TBitmap> bitmap = ToBitmap(image, colours);
      data->Picture.Assign(bitmap.get());
      data->Converted = colours.ToSrgb && ConvertsToSrgb(data->Space);
    } catch (const std::exception& e) {
      data->Error = QString::fromUtf8(e.what());
    }
  }
  d = std::move(data);
}

bool PreparedImage::prepareZoom(const QSize& displaySize) {
  if (isNull()) return false;
  const int32_t w = d->Picture.Width(), h = d->Picture.Height();
  const bool reduces = displaySize.width() >= 1 && displaySize.height() >= 1 &&
                       (displaySize.width() < w || displaySize.height() < h);
  auto next = std::make_shared<Data>();
  next->Picture.Assign(&d->Picture);
  next->Space = d->Space;
  next->Converted = d->Converted;
  next->ColorManaged = d->ColorManaged;
  next->Background = d->Background;
  next->HasAlpha = d->HasAlpha;
  bool made = true;
  if (reduces) {
    try {
      TQXImageEffectView::PrepareZoom(next->Picture, displaySize.width(), displaySize.height(),
                                      next->Zoom);
    } catch (const std::exception&) {
      // Too large for the memory limit now: the widget computes the zoom when it is asked for.
      made = false;
    }
  }
  d = std::move(next);
  return made;
}

QSize PreparedImage::preparedZoom() const {
  if (!d || d->Zoom.Display.Empty()) return {};
  return QSize(d->Zoom.Display.Width(), d->Zoom.Display.Height());
}

bool PreparedImage::isNull() const {
  return !d || d->Picture.Empty();
}

QString PreparedImage::error() const {
  return d ? d->Error : QString();
}

QSize PreparedImage::size() const {
  return isNull() ? QSize() : QSize(d->Picture.Width(), d->Picture.Height());
}

QColorSpace PreparedImage::colorSpace() const {
  return d ? d->Space : QColorSpace();
}

bool PreparedImage::colorConverted() const {
  return d && d->Converted;
}

bool PreparedImage::colorManaged() const {
  return !d || d->ColorManaged;
}

QColor PreparedImage::background() const {
  return d ? d->Background : QColor(Qt::white);
}

bool PreparedImage::dependsOnColorManagement() const {
  return d && ConvertsToSrgb(d->Space);
}

bool PreparedImage::dependsOnBackground() const {
  return d && d->HasAlpha;
}

qint64 PreparedImage::byteCount() const {
  return d ? BitmapBytes(d->Picture) + BitmapBytes(d->Zoom.Display) : 0;
}

}  // namespace qx
