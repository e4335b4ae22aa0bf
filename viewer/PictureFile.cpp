#include "viewer/PictureFile.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPixelFormat>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "qximageview/platform/graphics/Bitmap.h"
#include "viewer/TruncationCheck.h"

namespace qx::viewer {

namespace {

constexpr int64_t kMiB = int64_t{1} << 20;

// Bytes of a picture of that size held at that many bits per pixel, rows padded to 4 bytes.
int64_t PictureBytes(int64_t width, int64_t height, int64_t bitsPerPixel) {
  return (width * bitsPerPixel + 31) / 32 * 4 * height;
}

// The reader's allocation limit follows the bitmaps' own, so that our check below is the one
// that decides and its refusal reads the same as any other bitmap's.
// Reads run on several threads: the limit, one for the process, is set only when it changes.
void RaiseReaderLimit() {
  static std::mutex guard;
  const int64_t limit = (TBitmap::MemoryLimit() + kMiB - 1) / kMiB;
  const int mebibytes = static_cast<int>(std::min<int64_t>(limit, INT_MAX));
  const std::lock_guard<std::mutex> lock(guard);
  if (QImageReader::allocationLimit() != mebibytes) QImageReader::setAllocationLimit(mebibytes);
}

// Warnings of the decoders during one read: the JPEG reader reports data cut short or damaged
// only this way and hands back a picture padded with grey. Reads run on several threads at once:
// one handler serves them all, each thread's warnings going to the read on that thread.
class DecoderWarnings {
 public:
  DecoderWarnings() {
    static std::once_flag installed;
    std::call_once(installed, [] { s_previous = qInstallMessageHandler(&Handle); });
    s_active = this;
  }
  ~DecoderWarnings() { s_active = nullptr; }
  DecoderWarnings(const DecoderWarnings&) = delete;
  DecoderWarnings& operator=(const DecoderWarnings&) = delete;
  const QString& Corruption() const { return FCorruption; }

 private:
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    DecoderWarnings* self = s_active;
    const bool fromDecoder =
        context.category && QByteArray(context.category).startsWith("qt.gui.imageio");
    if (self && type == QtWarningMsg && fromDecoder &&
        (text.contains(QLatin1String("Corrupt JPEG data")) ||
         text.contains(QLatin1String("Premature end")))) {
      if (self->FCorruption.isEmpty()) self->FCorruption = text;
      return;
    }
    if (s_previous)
      s_previous(type, context, text);
    else
      std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, text)));
  }

  static inline thread_local DecoderWarnings* s_active = nullptr;
  static inline QtMessageHandler s_previous = nullptr;
  QString FCorruption;
};

TLoadedPicture Failure(const QString& path, const QString& reason) {
  return TLoadedPicture{QImage(), OpenError(path, reason)};
}

}  // namespace

QString OpenError(const QString& path, const QString& reason) {
  return QStringLiteral("Cannot open \"%1\": %2").arg(QDir::toNativeSeparators(path), reason);
}

TLoadedPicture LoadPicture(const QString& path) {
  if (path.isEmpty()) return Failure(path, QStringLiteral("No file name given"));
  const QFileInfo info(path);
  if (!info.exists()) return Failure(path, QStringLiteral("No such file or directory"));
  if (info.isDir()) return Failure(path, QStringLiteral("It is a folder, not a picture file"));
  if (!info.isReadable()) return Failure(path, QStringLiteral("Permission denied"));
  if (info.size() == 0) return Failure(path, QStringLiteral("The file is empty"));

  RaiseReaderLimit();
  QImageReader reader(path);
  reader.setAutoTransform(true);
  if (!reader.canRead()) return Failure(path, reader.errorString());
  const QByteArray format = reader.format();
  const QSize size = reader.size();
  if (size.isValid()) {
    if (size.isEmpty()) return Failure(path, QStringLiteral("The picture has no pixels"));
    // The picture as the reader makes it, and as the view keeps it (24 bits per pixel).
    const int readerBits = reader.imageFormat() == QImage::Format_Invalid
                               ? 32
                               : QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
    const int64_t largest = std::max(PictureBytes(size.width(), size.height(), readerBits),
                                     PictureBytes(size.width(), size.height(), 24));
    if (largest > TBitmap::MemoryLimit())
      return Failure(path, QStringLiteral("Out of system resources"));
  }
  const QString missing = MissingPictureData(format, path);
  if (!missing.isEmpty()) return Failure(path, missing);

  QImage image;
  QString corruption;
  {
    const DecoderWarnings warnings;
    image = reader.read();
    corruption = warnings.Corruption();
  }
  if (image.isNull()) return Failure(path, reader.errorString());
  if (!corruption.isEmpty()) return Failure(path, corruption);
  if (image.width() == 0 || image.height() == 0)
    return Failure(path, QStringLiteral("The picture has no pixels"));
  return TLoadedPicture{image, QString()};
}

const QStringList& ReadableSuffixes() {
  static const QStringList suffixes = [] {
    QStringList out;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
      out.push_back(QString::fromLatin1(format).toLower());
    return out;
  }();
  return suffixes;
}

bool HasReadableSuffix(const QString& path) {
  return ReadableSuffixes().contains(QFileInfo(path).suffix().toLower());
}

}  // namespace qx::viewer
