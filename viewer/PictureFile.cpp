#include "viewer/PictureFile.h"

#include <unistd.h>

#include <QColorSpace>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPixelFormat>
#include <QRect>
#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>

#include "qximageview/platform/graphics/Bitmap.h"
#include "viewer/ColourProfile.h"
#include "viewer/FileNames.h"
#include "viewer/JpegDecode.h"
#include "viewer/PngDecode.h"
#include "viewer/Trace.h"
#include "viewer/TruncationCheck.h"

namespace qx::viewer {

namespace {

constexpr int64_t kMiB = int64_t{1} << 20;

// Bytes of a picture of that size held at that many bits per pixel, rows padded to 4 bytes.
int64_t PictureBytes(int64_t width, int64_t height, int64_t bitsPerPixel) {
  return (width * bitsPerPixel + 31) / 32 * 4 * height;
}

int64_t PictureBytes(QSize size, int64_t bitsPerPixel) {
  return PictureBytes(size.width(), size.height(), bitsPerPixel);
}

// Qt's own allocation limit (one setting for the whole process) follows the budget's limit, or
// without one the bitmaps' limit: the checks here decide for every picture whose size is known
// before the decode, and Qt's stops a picture larger than the whole limit that a file hid inside
// a container (an icon's picture of another size than its directory says). It is set only when
// it changes; the viewer's reads all share one budget.
void SetReaderLimit(const TMemoryBudget* budget) {
  static std::mutex lock;
  const std::lock_guard<std::mutex> hold(lock);
  const int64_t bytes = budget ? budget->Limit() : TBitmap::MemoryLimit();
  const int wanted = static_cast<int>(std::clamp<int64_t>((bytes + kMiB - 1) / kMiB, 1, INT_MAX));
  if (QImageReader::allocationLimit() != wanted) QImageReader::setAllocationLimit(wanted);
}

// Warnings of the decoders during a read on this thread: the JPEG reader reports data cut short
// or damaged only this way and hands back a picture padded with grey. The handler is installed
// once and passes on every other message, so reads on several threads do not disturb each other.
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
    if (s_previous) s_previous(type, context, text);
  }

  static inline thread_local DecoderWarnings* s_active = nullptr;
  static inline QtMessageHandler s_previous = nullptr;
  QString FCorruption;
};

// The progress reports a read gives at most, besides its end.
constexpr qint64 kProgressSteps = 100;

// The file as the decoders read it: its reads fail once the request is cancelled, and each one
// reports how far the file has been read.
class WatchedFile final : public QIODevice {
 public:
  WatchedFile(QFile& file, const TReadRequest& request) : FFile(file), FRequest(request) {}
  bool isSequential() const override { return false; }
  qint64 size() const override { return FFile.size(); }
  bool seek(qint64 pos) override { return QIODevice::seek(pos) && FFile.seek(pos); }
  bool Cancelled() const { return FRequest.Cancel && FRequest.Cancel->load(); }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    if (Cancelled()) {
      setErrorString(QCoreApplication::translate("qx::viewer", "The read was cancelled"));
      return -1;
    }
    if (FFile.pos() != pos() && !FFile.seek(pos())) return -1;
    const qint64 n = FFile.read(data, maxSize);
    if (n < 0) {
      setErrorString(FFile.errorString());
      return -1;
    }
    if (FRequest.Progress && FFile.pos() > FFurthest) {
      FFurthest = FFile.pos();
      // The decoders read a few KiB at a time: a report for each would flood the window's
      // thread with thousands of events during the start. One per hundredth of the file is
      // all a percentage shows; the end is always reported.
      const qint64 size = FFile.size();
      if (FFurthest >= size ||
          FFurthest - FReported >= std::max<qint64>(1, size / kProgressSteps)) {
        FReported = FFurthest;
        FRequest.Progress(FFurthest, size);
      }
    }
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QFile& FFile;
  const TReadRequest& FRequest;
  qint64 FFurthest = 0;
  qint64 FReported = 0;
};

QString PixelCount(QSize size) {
  return QCoreApplication::translate("qx::viewer", "%1 × %2 pixels")
      .arg(size.width())
      .arg(size.height());
}

// Holds the bytes of a picture (decoded, and the view's copy) against the request's budget;
// without one, checks each against the bitmaps' limit. False when refused.
bool ReserveQuietly(const TReadRequest& request, int64_t decodedBytes, int64_t viewBytes,
                    TMemoryReservation* into) {
  if (!request.Budget) return std::max(decodedBytes, viewBytes) <= TBitmap::MemoryLimit();
  std::optional<TMemoryReservation> reservation =
      request.Budget->TryReserve(decodedBytes + viewBytes);
  if (!reservation) return false;
  *into = std::move(*reservation);
  return true;
}

// The same for a picture of that size, with the reason for a refusal, or empty.
QString Reserve(const TReadRequest& request, QSize size, int64_t decodedBytes, int64_t viewBytes,
                TMemoryReservation* into) {
  if (ReserveQuietly(request, decodedBytes, viewBytes, into)) return {};
  if (!request.Budget) return QCoreApplication::translate("qx::viewer", "Out of system resources");
  return QCoreApplication::translate("qx::viewer", "%1 need %2; %3 is left of the %4 limit")
      .arg(PixelCount(size), ByteSize(decodedBytes + viewBytes), ByteSize(request.Budget->Left()),
           ByteSize(request.Budget->Limit()));
}

TLoadedPicture Failure(const QString& path, const QString& reason) {
  TLoadedPicture out;
  out.Error = OpenError(path, reason);
  return out;
}

TLoadedPicture Cancelled(const QString& path) {
  TLoadedPicture out =
      Failure(path, QCoreApplication::translate("qx::viewer", "The read was cancelled"));
  out.Cancelled = true;
  return out;
}

QSize Transposed(QSize size, QImageIOHandler::Transformations transformation) {
  return (transformation & QImageIOHandler::TransformationRotate90) ? size.transposed() : size;
}

// A picture of that size for the decoder to write into, in the bitmaps' own memory, which maps a
// large one in huge pages: the first writes into the fresh pages of a picture the decoder makes
// itself are otherwise a good part of a reduced decode. Null where there is none to give (the
// decoder then makes its own).
QImage DecoderTarget(QSize size, QImage::Format format) {
  if (format != QImage::Format_RGB32 || size.isEmpty()) return QImage();
  try {
    auto pixels = std::make_unique<TBitmap>();
    pixels->SetPixelFormat(pf32bit);
    pixels->SetSizeForOverwrite(size.width(), size.height());
    uchar* bits = pixels->ScanLine(0);
    const auto stride = static_cast<qsizetype>(pixels->RowStride());
    return QImage(
        bits, size.width(), size.height(), stride, format,
        [](void* owner) { delete static_cast<TBitmap*>(owner); }, pixels.release());
  } catch (const std::exception&) {
    return QImage();
  }
}

// Whether Qt's readers may be used (HoldQtReaders).
struct TQtReaders {
  std::mutex Lock;
  std::condition_variable Released;
  bool Held = false;
};

TQtReaders& QtReaders() {
  static TQtReaders readers;
  return readers;
}

// Waits until Qt's readers are released, or the request is cancelled.
void AwaitQtReaders(const TReadRequest& request) {
  TQtReaders& readers = QtReaders();
  std::unique_lock<std::mutex> hold(readers.Lock);
  // The cancel is an atomic flag no one signals: it is looked at every few milliseconds.
  while (readers.Held && !(request.Cancel && request.Cancel->load()))
    readers.Released.wait_for(hold, std::chrono::milliseconds(5));
}

// Opens the regular file at path into file; false with the reason in *reason (none is made when
// reason is null: nothing is translated).
bool OpenForReading(QFile& file, const QString& path, QString* reason, struct stat* status) {
  const int fd = OpenRegularFile(path, reason, status);
  if (fd < 0) return false;
  if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return true;
  ::close(fd);
  if (reason) *reason = file.errorString();
  return false;
}

// The common JPEG through the viewer's own reader, straight into the decoder's picture: its
// result when it took the file, none when it declined (nothing is kept then, and nothing is
// said: the general read goes over the file again and says what is wrong with it).
std::optional<TLoadedPicture> ReadCommonJpeg(const TReadRequest& request, WatchedFile& device) {
  // A size of its own is Qt's to resample to.
  if (request.ScaledSize.isValid() || !StartsAsJpeg(device)) return std::nullopt;
  TLoadedPicture out;
  const TJpegPlan plan = [&](const TJpegHeader& header) {
    out.ClaimedSize = header.Size;
    const int n = request.ShownAt ? DecodeReduction(header.Size, request.ShownAt(header.Size)) : 1;
    const QSize decoded(header.Size.width() / n, header.Size.height() / n);
    const int bits = header.Format == QImage::Format_Grayscale8 ? 8 : 32;
    return ReserveQuietly(request, PictureBytes(decoded, bits), ViewBytes(decoded),
                          &out.Reservation)
               ? n
               : 0;
  };
  const TJpegTarget target = [](QSize size, QImage::Format format) {
    // A grey picture, a quarter of the bytes, in Qt's own memory (held to its allocation limit).
    return format == QImage::Format_RGB32 ? DecoderTarget(size, format) : QImage(size, format);
  };
  TJpegDecode decoded = DecodeCommonJpeg(device, plan, target, request.Cancel);
  if (decoded.Image.isNull() || device.Cancelled()) {
    if (Tracing())
      TraceMark(("own JPEG reader declined: " + decoded.Declined).toUtf8().constData());
    return std::nullopt;
  }
  out.Image = std::move(decoded.Image);
  out.Reduction = decoded.Reduction;
  TraceMark(out.Reduced() ? "decoded reduced" : "decoded whole");
  return out;
}

}  // namespace

void HoldQtReaders() {
  const std::lock_guard<std::mutex> hold(QtReaders().Lock);
  QtReaders().Held = true;
}

void ReleaseQtReaders() {
  {
    const std::lock_guard<std::mutex> hold(QtReaders().Lock);
    QtReaders().Held = false;
  }
  QtReaders().Released.notify_all();
}

QString OpenError(const QString& path, const QString& reason) {
  return QCoreApplication::translate("qx::viewer", "Cannot open \"%1\": %2")
      .arg(DisplayFileName(path), reason);
}

QString ByteSize(int64_t bytes) {
  constexpr int64_t kKiB = 1024, kGiB = kMiB * 1024;
  if (bytes >= kGiB)
    return QCoreApplication::translate("qx::viewer", "%1 GiB")
        .arg(static_cast<double>(bytes) / kGiB, 0, 'f', 1);
  if (bytes >= kMiB)
    return QCoreApplication::translate("qx::viewer", "%1 MiB").arg((bytes + kMiB / 2) / kMiB);
  if (bytes >= kKiB)
    return QCoreApplication::translate("qx::viewer", "%1 KiB").arg((bytes + kKiB / 2) / kKiB);
  return QCoreApplication::translate("qx::viewer", "%1 bytes").arg(bytes);
}

int DecodeReduction(QSize picture, QSize shown) {
  if (!picture.isValid() || !shown.isValid() || shown.isEmpty()) return 1;
  for (const int n : {8, 4, 2})
    if (picture.width() / n >= shown.width() && picture.height() / n >= shown.height()) return n;
  return 1;
}

int64_t ViewBytes(QSize size) {
  return size.isValid() ? PictureBytes(size, 24) : 0;
}

TLoadedPicture LoadPicture(const QString& path) {
  TReadRequest request;
  request.Path = path;
  return LoadPicture(request);
}

TLoadedPicture LoadPicture(const TReadRequest& request) {
  TraceMark("read starts");
  const QString& path = request.Path;
  QFile file;
  struct stat status {};
  WatchedFile device(file, request);
  // Opened quietly first, as nothing may be said before Qt's readers are released: the common
  // JPEG needs no more.
  const bool opened = OpenForReading(file, path, nullptr, &status);
  if (opened) {
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (status.st_size > 0)
      if (std::optional<TLoadedPicture> jpeg = ReadCommonJpeg(request, device))
        return std::move(*jpeg);
  }
  AwaitQtReaders(request);
  if (request.Cancel && request.Cancel->load()) return Cancelled(path);
  if (!opened) {
    QString reason;
    if (!OpenForReading(file, path, &reason, &status)) return Failure(path, reason);
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }
  if (status.st_size == 0)
    return Failure(path, QCoreApplication::translate("qx::viewer", "The file is empty"));
  device.seek(0);  // the own JPEG reader may have read some of it

  SetReaderLimit(request.Budget);
  // The suffix guides the choice of reader, as for a file opened by name (some formats have no
  // signature); when that reader refuses the content, the content alone decides.
  const QByteArray hint = QFileInfo(path).suffix().toLower().toLatin1();
  QImageReader reader(&device, hint);
  reader.setAutoTransform(true);
  if (!hint.isEmpty() && !reader.canRead() && !device.Cancelled()) {
    device.seek(0);
    reader.setFormat(QByteArray());
    reader.setDevice(&device);
  }
  if (!reader.canRead()) {
    if (device.Cancelled()) return Cancelled(path);
    return Failure(path, reader.errorString());
  }
  const QByteArray format = reader.format();
  const QImageIOHandler::Transformations transformation = reader.transformation();
  const QSize stored = reader.size();  // in the file's own orientation
  TLoadedPicture out;
  // Failures from here on still say what the file claimed; any reservation goes.
  auto fail = [&path, &out](const QString& reason) {
    TLoadedPicture failed = Failure(path, reason);
    failed.ClaimedSize = out.ClaimedSize;
    return failed;
  };
  QSize expected;  // the size read() must give, orientation applied
  if (stored.isValid()) {
    if (stored.isEmpty())
      return fail(QCoreApplication::translate("qx::viewer", "The picture has no pixels"));
    out.ClaimedSize = Transposed(stored, transformation);
    // The reader takes the scaled size in the file's orientation; the request gives it as shown.
    QSize decoded = stored;
    if (request.ScaledSize.isValid() && !request.ScaledSize.isEmpty()) {
      decoded = Transposed(request.ScaledSize, transformation);
      reader.setScaledSize(decoded);
    } else if (request.ShownAt && (format == "jpeg" || format == "jpg")) {
      out.Reduction = DecodeReduction(out.ClaimedSize, request.ShownAt(out.ClaimedSize));
      if (out.Reduction > 1) {
        // The JPEG reader decodes by DCT scaling only at a size that divides the picture (or the
        // clip) exactly, and otherwise decodes larger and resamples: the picture is clipped to
        // whole blocks of the reduction, losing less than one reduced pixel at the far edges.
        const int n = out.Reduction;
        decoded = QSize(stored.width() / n, stored.height() / n);
        reader.setClipRect(QRect(0, 0, decoded.width() * n, decoded.height() * n));
        reader.setScaledSize(decoded);
      }
    }
    expected = Transposed(decoded, transformation);
    // The most held at once: the decoder's picture (and the full one before it is scaled where
    // the decoder cannot scale, and the turned one where EXIF turns it), and the view's copy.
    const int readerBits = reader.imageFormat() == QImage::Format_Invalid
                               ? 32
                               : QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
    int64_t decodedBytes = PictureBytes(decoded, readerBits);
    if (decoded != stored && !reader.supportsOption(QImageIOHandler::ScaledSize))
      decodedBytes += PictureBytes(stored, readerBits);
    if (transformation != QImageIOHandler::TransformationNone)
      decodedBytes += PictureBytes(decoded, readerBits);
    const QString refused =
        Reserve(request, out.ClaimedSize, decodedBytes, ViewBytes(expected), &out.Reservation);
    if (!refused.isEmpty()) return fail(refused);
  }
  // Where the reader stands after its header: it reads on from there.
  const qint64 readerAt = device.pos();
  {
    const QString missing = MissingPictureData(format, device);
    if (device.Cancelled()) return Cancelled(path);
    if (!missing.isEmpty()) return fail(missing);
    device.seek(readerAt);
  }

  QImage image;
  if (format == "png" && expected.isValid() && expected == stored &&
      transformation == QImageIOHandler::TransformationNone) {
    // The common PNG in one pass; anything else it leaves to the reader, as it found it.
    image = DecodeCommonPng(device, request.Budget, request.Cancel).Image;
    if (device.Cancelled()) return Cancelled(path);
    if (image.isNull()) device.seek(readerAt);
  }
  QString corruption;
  if (image.isNull()) {
    image = expected.isValid()
                ? DecoderTarget(Transposed(expected, transformation), reader.imageFormat())
                : QImage();
    const DecoderWarnings warnings;
    if (!reader.read(&image)) image = QImage();
    corruption = warnings.Corruption();
  }
  if (device.Cancelled()) return Cancelled(path);
  if (image.isNull()) return fail(reader.errorString());
  if (!corruption.isEmpty()) return fail(corruption);
  if (image.width() == 0 || image.height() == 0)
    return fail(QCoreApplication::translate("qx::viewer", "The picture has no pixels"));
  if (expected.isValid() && image.size() != expected)
    return fail(QCoreApplication::translate(
                    "qx::viewer", "The picture decodes to %1, not the %2 its header claims")
                    .arg(PixelCount(image.size()), PixelCount(expected)));
  if (!expected.isValid()) {
    // No size before the decode: the picture is held against the budget now, or dropped.
    const QString refused = Reserve(request, image.size(), image.sizeInBytes(),
                                    ViewBytes(image.size()), &out.Reservation);
    if (!refused.isEmpty()) return fail(refused);
  }
  // A profile Qt parses becomes the picture's colour space. One it cannot parse some readers
  // keep in an invalid colour space, and others drop: it is still in the file.
  if (!image.colorSpace().isValid())
    out.ProfileNotUnderstood =
        !image.colorSpace().iccProfile().isEmpty() || CarriesIccProfile(device);
  if (device.Cancelled()) return Cancelled(path);
  out.Image = std::move(image);
  TraceMark(out.Reduced() ? "decoded reduced" : "decoded whole");
  return out;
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
