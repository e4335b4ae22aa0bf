// The viewer's file path on arbitrary bytes: the read with its checks (kind, claimed size
// against a budget, truncation, decoded size) and the conversion to the view's 24-bit picture.
// Either the file is refused with a message naming it and nothing stays reserved, or the
// picture is as large as the file claimed, fits the budget, and converts pixel for pixel.
//
// Input: the first byte picks the file's suffix (the readers go by it first), the rest is the
// file.
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>

#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Exceptions.h"
#include "qximageview/platform/qt/QtConvert.h"
#include "viewer/MemoryBudget.h"
#include "viewer/PictureFile.h"

namespace {

constexpr int64_t kBudget = int64_t{64} << 20;
const char* const kSuffixes[] = {"png", "jpg", "gif", "bmp", "webp", "tif",  "ico",  "ppm",
                                 "pgm", "tga", "xpm", "xbm", "svg",  "icns", "wbmp", "bin"};

const QString& Folder() {
  static const QString folder = [] {
    QString f = QDir::tempPath() + QStringLiteral("/picture_fuzz-%1").arg(getpid());
    QDir().mkpath(f);
    return f;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qx;
  if (size == 0) return 0;
  static const bool limited = [] {
    TBitmap::SetMemoryLimit(kBudget);
    return true;
  }();
  (void)limited;
  const char* suffix = kSuffixes[data[0] % std::size(kSuffixes)];
  const QString path = Folder() + QStringLiteral("/input.") + QLatin1String(suffix);
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(reinterpret_cast<const char*>(data + 1), static_cast<qint64>(size - 1));
  }
  viewer::TMemoryBudget budget(kBudget);
  viewer::TReadRequest request;
  request.Path = path;
  request.Budget = &budget;
  viewer::TLoadedPicture loaded = viewer::LoadPicture(request);
  if (!loaded.Ok()) {
    if (!loaded.Error.startsWith(viewer::OpenError(path, QString()))) std::abort();
    if (loaded.Reservation.Bytes() != 0 || budget.Used() != 0) std::abort();
    return 0;
  }
  const QImage& image = loaded.Image;
  if (!loaded.Error.isEmpty()) std::abort();
  if (loaded.ClaimedSize.isValid() && loaded.ClaimedSize != image.size()) std::abort();
  if (budget.Used() > kBudget || loaded.Reservation.Bytes() < viewer::ViewBytes(image.size()))
    std::abort();
  std::unique_ptr<TBitmap> bitmap;
  try {
    bitmap = ToBitmap(image);
  } catch (const EOutOfResources&) {
    return 0;  // the bitmaps' own limit: refused before anything was allocated
  }
  if (!bitmap || bitmap->Width() != image.width() || bitmap->Height() != image.height())
    std::abort();
  // The view's picture has the colours a plain conversion gives, at the corners and the middle.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  const QImage back = ToQImage(*bitmap);
  const int w = image.width(), h = image.height();
  for (const auto& [x, y] :
       {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 2, h / 2}})
    if (back.pixel(x, y) != rgb.pixel(x, y)) std::abort();
  return 0;
}
