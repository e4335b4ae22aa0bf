// The viewer's own JPEG reader against Qt's: the same picture, format and resolution for every
// file it takes, whole and reduced, and every file it declines (turned, with a profile, damaged,
// cut, of another colour model) read as Qt's reader alone reads it. And the hold on Qt's readers
// that lets the first read begin before the application exists.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <random>
#include <string>
#include <thread>

#include "tests/RandomSeed.h"
#include "tests/viewer/PictureFiles.h"
#include "viewer/JpegDecode.h"
#include "viewer/PictureFile.h"

namespace qx::viewer {
namespace {

using test::Encoded;
using test::SmoothPicture;
using test::WithJpegProfile;
using test::WriteFile;

// A picture whose every pixel differs from its neighbours a little, so that subsampling, the
// DCT and the upsampling all show in the decoded values.
QImage Varied(int width, int height, bool grey = false) {
  QImage image = SmoothPicture(width, height).convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const QRgb p = image.pixel(x, y);
      image.setPixel(
          x, y, qRgb((qRed(p) + x * 7) & 255, (qGreen(p) + y * 5) & 255, (qBlue(p) + x * y) & 255));
    }
  return grey ? image.convertToFormat(QImage::Format_Grayscale8) : image;
}

QByteArray Jpeg(const QImage& image, bool progressive = false, bool optimized = false) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(90);
  writer.setProgressiveScanWrite(progressive);
  writer.setOptimizedWrite(optimized);
  EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
  return bytes;
}

// An APP1 EXIF segment, in either byte order, whose first directory holds one orientation.
QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation, bool little) {
  QByteArray tiff(little ? "II" : "MM", 2);
  auto put16 = [&](int v) {
    char b[2];
    if (little)
      qToLittleEndian<quint16>(static_cast<quint16>(v), b);
    else
      qToBigEndian<quint16>(static_cast<quint16>(v), b);
    tiff.append(b, 2);
  };
  auto put32 = [&](quint32 v) {
    char b[4];
    if (little)
      qToLittleEndian<quint32>(v, b);
    else
      qToBigEndian<quint32>(v, b);
    tiff.append(b, 4);
  };
  put16(42);
  put32(8);
  put16(1);       // one entry
  put16(0x0112);  // orientation, a SHORT, one value
  put16(3);
  put32(1);
  put16(orientation);
  put16(0);
  put32(0);  // no next directory
  const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
  QByteArray segment("\xFF\xE1\0\0", 4);
  qToBigEndian<quint16>(static_cast<quint16>(2 + payload.size()), segment.data() + 2);
  return jpeg.left(2) + segment + payload + jpeg.mid(2);
}

// Qt's reader as the viewer's general read asks it: reduced by n with the clip of whole blocks.
QImage QtRead(const QByteArray& bytes, int n) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "jpeg");
  reader.setAutoTransform(true);
  const QSize stored = reader.size();
  if (n > 1) {
    const QSize decoded(stored.width() / n, stored.height() / n);
    reader.setClipRect(QRect(0, 0, decoded.width() * n, decoded.height() * n));
    reader.setScaledSize(decoded);
  }
  return reader.read();
}

TJpegDecode OwnRead(const QByteArray& bytes, int n) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return DecodeCommonJpeg(
      buffer, [n](const TJpegHeader&) { return n; },
      [](QSize size, QImage::Format format) { return QImage(size, format); });
}

void ExpectSamePicture(const QImage& own, const QImage& qt) {
  ASSERT_FALSE(qt.isNull());
  ASSERT_EQ(own.size(), qt.size());
  ASSERT_EQ(own.format(), qt.format());
  EXPECT_EQ(own.dotsPerMeterX(), qt.dotsPerMeterX());
  EXPECT_EQ(own.dotsPerMeterY(), qt.dotsPerMeterY());
  EXPECT_EQ(own.colorSpace().isValid(), qt.colorSpace().isValid());
  const size_t rowBytes = static_cast<size_t>(own.width()) * (own.depth() / 8);
  for (int y = 0; y < own.height(); ++y)
    ASSERT_EQ(0, std::memcmp(own.constScanLine(y), qt.constScanLine(y), rowBytes)) << "row " << y;
}

// Every file it takes gives Qt's picture, whole and at each reduction, for sizes the reduction
// divides and those it does not.
TEST(JpegDecode, EveryFileItTakesIsQtsPictureWholeAndReduced) {
  QImage withDensity = Varied(333, 251);
  withDensity.setDotsPerMeterX(11811);  // 300 dpi
  withDensity.setDotsPerMeterY(5906);
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"baseline, odd size", Jpeg(Varied(333, 251))},
      {"a multiple of the blocks", Jpeg(Varied(256, 128))},
      {"progressive", Jpeg(Varied(301, 203), true)},
      {"optimized tables", Jpeg(Varied(97, 61), false, true)},
      {"grey", Jpeg(Varied(203, 117, true))},
      {"grey, progressive", Jpeg(Varied(77, 300, true), true)},
      {"a resolution in dots per inch", Jpeg(withDensity)},
      {"one pixel", Jpeg(Varied(1, 1))},
      {"EXIF upright, little-endian", WithExifOrientation(Jpeg(Varied(65, 47)), 1, true)},
      {"EXIF upright, big-endian", WithExifOrientation(Jpeg(Varied(65, 47)), 1, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.isEmpty());
    for (const int n : {1, 2, 4, 8}) {
      SCOPED_TRACE("reduced by " + std::to_string(n));
      const QImage qt = QtRead(c.bytes, n);
      if (qt.isNull()) continue;  // too small to reduce so far
      const TJpegDecode own = OwnRead(c.bytes, n);
      ASSERT_FALSE(own.Image.isNull()) << own.Declined.toStdString();
      EXPECT_EQ(own.Reduction, n);
      ExpectSamePicture(own.Image, qt);
    }
  }
}

// Every file it declines it declines without a picture, and the viewer's read of it ends as Qt's
// reader alone ends it: the same picture (turned, with its colour space) or a failure.
TEST(JpegDecode, FilesItDeclinesAreReadAsQtsReaderReadsThem) {
  QTemporaryDir dir;
  const QByteArray plain = Jpeg(Varied(120, 80));
  QByteArray damaged = plain;
  // Bytes deep in the entropy-coded data made nonsense: the decoder warns, or fails.
  for (qsizetype i = plain.size() / 2; i < plain.size() / 2 + 40; ++i) damaged[i] = '\xFF';
  QImage adobe = Varied(64, 48);
  adobe.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* declined;  // a part of the reason
  };
  const Case cases[] = {
      {"turned by EXIF, little-endian", WithExifOrientation(plain, 6, true), "EXIF"},
      {"mirrored by EXIF, big-endian", WithExifOrientation(plain, 2, false), "EXIF"},
      {"an EXIF orientation out of range", WithExifOrientation(plain, 9, true), "EXIF"},
      {"a colour profile", Encoded(adobe, "jpeg"), "profile"},
      {"an unparsable colour profile", WithJpegProfile(plain, test::UnparsableProfile()),
       "profile"},
      {"cut in half", plain.left(plain.size() / 2), "decoder"},
      {"cut after its header", plain.left(700), "decoder"},
      {"damaged data", damaged, ""},
      {"no JPEG at all", Encoded(Varied(8, 8), "png"), "decoder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.isEmpty());
    const TJpegDecode own = OwnRead(c.bytes, 1);
    EXPECT_TRUE(own.Image.isNull());
    EXPECT_TRUE(own.Declined.contains(QLatin1String(c.declined))) << own.Declined.toStdString();
    const QString path = WriteFile(dir, QStringLiteral("declined.jpg"), c.bytes);
    const TLoadedPicture viewer = LoadPicture(path);
    QImageReader qt(path);
    qt.setAutoTransform(true);
    const QImage alone = qt.read();
    if (alone.isNull()) {
      EXPECT_FALSE(viewer.Ok());
      continue;
    }
    if (!viewer.Ok()) {
      // The viewer also refuses what Qt's reader pads with grey, saying why.
      EXPECT_FALSE(viewer.Error.isEmpty());
      continue;
    }
    EXPECT_EQ(viewer.Image.size(), alone.size());
    EXPECT_EQ(viewer.Image.colorSpace(), alone.colorSpace());
    EXPECT_EQ(viewer.Image.convertToFormat(QImage::Format_RGB32),
              alone.convertToFormat(QImage::Format_RGB32));
  }
}

// The plan sees the header before anything is decoded, and declining there, or a target that
// cannot be had, decodes nothing; a failed read of the device declines.
TEST(JpegDecode, ThePlanTheTargetAndTheDeviceCanDecline) {
  const QByteArray bytes = Jpeg(Varied(300, 200));
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  TJpegHeader seen{};
  bool targetAsked = false;
  const TJpegDecode planned = DecodeCommonJpeg(
      buffer,
      [&](const TJpegHeader& header) {
        seen = header;
        return 0;
      },
      [&](QSize, QImage::Format) {
        targetAsked = true;
        return QImage();
      });
  EXPECT_TRUE(planned.Image.isNull());
  EXPECT_EQ(seen.Size, QSize(300, 200));
  EXPECT_EQ(seen.Format, QImage::Format_RGB32);
  EXPECT_FALSE(targetAsked);
  buffer.seek(0);
  const TJpegDecode noTarget = DecodeCommonJpeg(
      buffer, [](const TJpegHeader&) { return 2; }, [](QSize, QImage::Format) { return QImage(); });
  EXPECT_TRUE(noTarget.Image.isNull());
  buffer.seek(0);
  const TJpegDecode wrongTarget = DecodeCommonJpeg(
      buffer, [](const TJpegHeader&) { return 2; },
      [](QSize size, QImage::Format) { return QImage(size, QImage::Format_ARGB32); });
  EXPECT_TRUE(wrongTarget.Image.isNull());

  // A device whose reads fail after the header, as a cancelled read's do.
  class FailingLate final : public QBuffer {
   public:
    using QBuffer::QBuffer;

   protected:
    qint64 readData(char* data, qint64 size) override {
      if (pos() > 1000) return -1;
      return QBuffer::readData(data, std::min<qint64>(size, 1001 - pos()));
    }
  };
  FailingLate failing;
  failing.setData(bytes);
  failing.open(QIODevice::ReadOnly);
  const TJpegDecode failed = DecodeCommonJpeg(
      failing, [](const TJpegHeader&) { return 1; },
      [](QSize size, QImage::Format format) { return QImage(size, format); });
  EXPECT_TRUE(failed.Image.isNull());
}

// Random damage to common JPEGs: whatever the reader takes is exactly Qt's picture, and it never
// takes what Qt refuses. A fixed seed; QX_TEST_SEED=random (and QX_JPEG_FUZZ_ROUNDS for more)
// soaks.
TEST(JpegDecode, FuzzedFilesTakenOnlyAsQtReadsThem) {
  const uint32_t seed = qx::test::TestSeed();
  SCOPED_TRACE(qx::test::SeedTrace(seed));
  std::mt19937 random(seed);
  const char* roundsText = std::getenv("QX_JPEG_FUZZ_ROUNDS");
  const int rounds = roundsText ? std::atoi(roundsText) : 300;
  const QByteArray bases[] = {Jpeg(Varied(40, 24)), Jpeg(Varied(33, 17), true),
                              Jpeg(Varied(24, 40, true))};
  int taken = 0;
  for (int round = 0; round < rounds; ++round) {
    QByteArray jpeg = bases[random() % 3];
    test::Damage(jpeg, random);
    SCOPED_TRACE(testing::Message() << "round " << round << ": " << jpeg.toBase64().toStdString());
    const TJpegDecode own = OwnRead(jpeg, 1 << (random() % 4));
    if (own.Image.isNull()) continue;
    ++taken;
    ExpectSamePicture(own.Image, QtRead(jpeg, own.Reduction));
  }
  RecordProperty("taken", taken);
  EXPECT_GT(taken, 0);
}

// A cancel set while the rows are made ends the decode without a picture.
TEST(JpegDecode, ACancelBetweenRowsDeclines) {
  const QByteArray bytes = Jpeg(Varied(64, 200), true);
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  std::atomic<bool> cancel{false};
  const TJpegDecode cancelled = DecodeCommonJpeg(
      buffer,
      [&cancel](const TJpegHeader&) {
        cancel = true;  // after the header, before the first row
        return 1;
      },
      [](QSize size, QImage::Format format) { return QImage(size, format); }, &cancel);
  EXPECT_TRUE(cancelled.Image.isNull());
  EXPECT_EQ(cancelled.Declined, QStringLiteral("cancelled"));
}

// The viewer's read of a common JPEG is its own reader's, the picture Qt's reader gives, reduced
// as the view asks.
TEST(JpegDecode, TheViewersReadOfACommonJpegIsQtsPicture) {
  QTemporaryDir dir;
  const QByteArray bytes = Jpeg(Varied(1203, 805));
  const QString path = WriteFile(dir, QStringLiteral("photo.jpg"), bytes);
  for (const int n : {1, 4}) {
    SCOPED_TRACE("reduced by " + std::to_string(n));
    TReadRequest request;
    request.Path = path;
    request.ShownAt = [n](QSize picture) {
      return QSize(picture.width() / n, picture.height() / n);
    };
    const TLoadedPicture read = LoadPicture(request);
    ASSERT_TRUE(read.Ok()) << read.Error.toStdString();
    EXPECT_EQ(read.Reduction, n);
    EXPECT_EQ(read.ClaimedSize, QSize(1203, 805));
    ExpectSamePicture(read.Image, QtRead(bytes, n));
  }
}

// While Qt's readers are held, a common JPEG is read all the same, and every other read waits
// for their release (or its cancel) before it touches them or says anything.
TEST(JpegDecode, WhileQtsReadersAreHeldOnlyTheCommonJpegIsRead) {
  QTemporaryDir dir;
  const QString jpeg = WriteFile(dir, QStringLiteral("a.jpg"), Jpeg(Varied(64, 48)));
  const QString png = WriteFile(dir, QStringLiteral("b.png"), Encoded(Varied(64, 48), "png"));
  const QString missing = dir.filePath(QStringLiteral("missing.jpg"));
  HoldQtReaders();
  struct TRelease {
    ~TRelease() { ReleaseQtReaders(); }
  } release;
  const TLoadedPicture early = LoadPicture(jpeg);
  EXPECT_TRUE(early.Ok()) << early.Error.toStdString();
  auto pngRead = std::async(std::launch::async, [&] { return LoadPicture(png); });
  auto missingRead = std::async(std::launch::async, [&] { return LoadPicture(missing); });
  std::atomic<bool> cancel{false};
  auto cancelled = std::async(std::launch::async, [&] {
    TReadRequest request;
    request.Path = png;
    request.Cancel = &cancel;
    return LoadPicture(request);
  });
  EXPECT_EQ(pngRead.wait_for(std::chrono::milliseconds(150)), std::future_status::timeout);
  EXPECT_EQ(missingRead.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  cancel = true;
  ASSERT_EQ(cancelled.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_TRUE(cancelled.get().Cancelled);
  EXPECT_EQ(pngRead.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  ReleaseQtReaders();
  ASSERT_EQ(pngRead.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_TRUE(pngRead.get().Ok());
  const TLoadedPicture gone = missingRead.get();
  EXPECT_FALSE(gone.Ok());
  EXPECT_TRUE(gone.Error.contains(QLatin1String("No such file"))) << gone.Error.toStdString();
}

}  // namespace
}  // namespace qx::viewer
