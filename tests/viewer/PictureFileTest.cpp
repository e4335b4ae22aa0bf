// Reading picture files: every supported format from files written here, every kind of bad
// file with its reason, the folder's order, the crop written and read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/qt/QtConvert.h"
#include "tests/viewer/PictureFiles.h"
#include "tests/widgets/WidgetTestPictures.h"
#include "viewer/Crop.h"
#include "viewer/FolderPictures.h"
#include "viewer/PictureFile.h"

namespace qx::viewer {
namespace {

using test::GifOfPattern;
using test::PatternPicture;

class Files : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir.filePath(name); }
  QString Write(const QString& name, const QByteArray& bytes) const {
    return test::WriteFile(dir, name, bytes);
  }
  QByteArray Read(const QString& path) const {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }
  QString Saved(const QString& name, const QImage& image, const char* format,
                int quality = -1) const {
    QImageWriter writer(Path(name), format);
    if (quality >= 0) writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return Path(name);
  }
  static bool CanWrite(const char* format) {
    return QImageWriter::supportedImageFormats().contains(format);
  }

  QTemporaryDir dir;
};

TEST_F(Files, EverySupportedFormatOpens) {
  struct Case {
    const char* format;
    const char* suffix;
    int tolerance;  // 0: the pixels exactly; lossy formats get a smooth picture
  };
  const Case cases[] = {{"png", "png", 0},  {"bmp", "bmp", 0},   {"ppm", "ppm", 0},
                        {"tiff", "tif", 0}, {"webp", "webp", 0}, {"jpeg", "jpg", 8}};
  for (const Case& c : cases) {
    const QImage pattern = c.tolerance ? test::SmoothPicture(37, 23) : PatternPicture(37, 23);
    SCOPED_TRACE(c.format);
    if (!CanWrite(c.format)) {
      ADD_FAILURE() << "no writer for " << c.format << ": is qt6-image-formats-plugins there?";
      continue;
    }
    const QString path = Saved(QStringLiteral("p.") + c.suffix, pattern, c.format, 100);
    const TLoadedPicture loaded = LoadPicture(path);
    ASSERT_TRUE(loaded.Ok()) << loaded.Error.toStdString();
    EXPECT_TRUE(loaded.Error.isEmpty());
    ASSERT_EQ(loaded.Image.size(), pattern.size());
    EXPECT_LE(LargestChannelDifference(loaded.Image, pattern), c.tolerance);
  }
  // GIF, written by hand.
  const TLoadedPicture gif = LoadPicture(Write("p.gif", GifOfPattern(300, 200)));
  ASSERT_TRUE(gif.Ok()) << gif.Error.toStdString();
  EXPECT_EQ(LargestChannelDifference(gif.Image, PatternPicture(300, 200, true)), 0);
}

TEST_F(Files, TheOrientationTheFileRecordsIsApplied) {
  for (const char* format : {"jpeg", "tiff"}) {
    SCOPED_TRACE(format);
    QImageWriter writer(Path(QStringLiteral("turned.") + format), format);
    if (!writer.supportsOption(QImageIOHandler::ImageTransformation)) {
      ADD_FAILURE() << format << " cannot record an orientation";
      continue;
    }
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(PatternPicture(40, 20)));
    const TLoadedPicture loaded = LoadPicture(writer.fileName());
    ASSERT_TRUE(loaded.Ok()) << loaded.Error.toStdString();
    EXPECT_EQ(loaded.Image.size(), QSize(20, 40));
  }
}

TEST_F(Files, EveryBadFileNamesItselfAndTheReason) {
  const QByteArray png = Read(Saved("good.png", PatternPicture(64, 48), "png"));
  const QByteArray jpeg = Read(Saved("good.jpg", PatternPicture(64, 48), "jpeg"));
  const QByteArray bmp = Read(Saved("good.bmp", PatternPicture(64, 48), "bmp"));
  const QByteArray gif = GifOfPattern(64, 48);
  QByteArray damagedPng = png;
  for (qsizetype i = png.size() / 2; i < png.size() / 2 + 16; ++i) damagedPng[i] = '\x5A';
  QByteArray zeroSizeBmp = bmp;
  std::fill(zeroSizeBmp.begin() + 18, zeroSizeBmp.begin() + 26, '\0');  // 0 x 0
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.png"));
  struct Case {
    const char* name;
    QString path;
    const char* reason;
  };
  const Case cases[] = {
      {"missing", Path("missing.png"), "No such file or directory"},
      {"a folder", Path("folder.png"), "It is a folder, not a picture file"},
      {"an empty file", Write("empty.png", {}), "The file is empty"},
      {"not a picture", Write("text.png", "just some words, not a picture"),
       "Unsupported image format"},
      {"an unknown format", Write("noise.xyz", QByteArray(300, '\x11')),
       "Unsupported image format"},
      {"a PNG cut short", Write("short.png", png.left(png.size() / 2)),
       "Unable to read image data"},
      {"a damaged PNG", Write("damaged.png", damagedPng), "Unable to read image data"},
      {"a JPEG cut short", Write("short.jpg", jpeg.left(jpeg.size() / 2)), "Corrupt JPEG data"},
      {"a BMP cut short", Write("short.bmp", bmp.left(bmp.size() - 100)), "truncated"},
      {"a GIF cut short", Write("short.gif", gif.left(gif.size() * 2 / 3)), "truncated"},
      {"a BMP of no pixels", Write("zero.bmp", zeroSizeBmp), "Unable to read image data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TLoadedPicture loaded = LoadPicture(c.path);
    EXPECT_FALSE(loaded.Ok());
    EXPECT_TRUE(loaded.Image.isNull());
    const std::string message = loaded.Error.toStdString();
    EXPECT_EQ(message.rfind("Cannot open \"" + c.path.toStdString() + "\": ", 0), 0u) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }
}

// A read against a budget: refused before the decode in words that give the numbers, held while
// the picture is, given back when it goes; a cancelled read stops with no picture; progress
// reaches the file's size.
TEST_F(Files, AReadHoldsItsPictureAgainstTheBudget) {
  const QString bomb = Write("bomb.png", test::PngClaiming(38000, 38000));
  TMemoryBudget budget(int64_t{1} << 30);
  TReadRequest request;
  request.Path = bomb;
  request.Budget = &budget;
  const TLoadedPicture refused = LoadPicture(request);
  EXPECT_FALSE(refused.Ok());
  // 38000 x 38000 at 32 bits as decoded and at 24 bits as the view keeps it.
  EXPECT_EQ(refused.Error, OpenError(bomb, QString::fromUtf8("38000 \u00d7 38000 pixels need "
                                                             "9.4 GiB; 1.0 GiB is left of the "
                                                             "1.0 GiB limit")));
  EXPECT_EQ(budget.Used(), 0);

  request.Path = Saved("small.png", PatternPicture(100, 50), "png");
  std::vector<std::pair<qint64, qint64>> progress;
  request.Progress = [&progress](qint64 done, qint64 total) { progress.emplace_back(done, total); };
  {
    const TLoadedPicture loaded = LoadPicture(request);
    ASSERT_TRUE(loaded.Ok()) << loaded.Error.toStdString();
    EXPECT_EQ(loaded.ClaimedSize, QSize(100, 50));
    EXPECT_EQ(loaded.Reservation.Bytes(), 100 * 50 * 4 + ViewBytes(QSize(100, 50)));
    EXPECT_EQ(budget.Used(), loaded.Reservation.Bytes());
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, QFileInfo(request.Path).size());
    EXPECT_EQ(progress.back().second, QFileInfo(request.Path).size());
  }
  EXPECT_EQ(budget.Used(), 0);

  const std::atomic<bool> cancel{true};
  request.Cancel = &cancel;
  const TLoadedPicture cancelled = LoadPicture(request);
  EXPECT_TRUE(cancelled.Cancelled);
  EXPECT_FALSE(cancelled.Ok());
  EXPECT_EQ(budget.Used(), 0);
}

// A large file read a few KiB at a time reports its progress at most once per hundredth of it
// and at its end, rising: thousands of reports would flood the window's thread.
TEST_F(Files, ProgressIsReportedByTheHundredthNotByEveryRead) {
  // Noise, so that the file stays large: hundreds of the JPEG decoder's reads.
  QImage noise(1000, 1000, QImage::Format_RGB32);
  std::uint32_t state = 12345;
  for (int y = 0; y < noise.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
    for (int x = 0; x < noise.width(); ++x) {
      state = state * 1664525u + 1013904223u;
      line[x] = 0xff000000u | (state >> 8);
    }
  }
  TReadRequest request;
  request.Path = Saved("noise.jpg", noise, "jpg");
  const qint64 size = QFileInfo(request.Path).size();
  ASSERT_GT(size, 1 << 19);
  std::vector<qint64> done;
  request.Progress = [&done, size](qint64 at, qint64 total) {
    EXPECT_EQ(total, size);
    done.push_back(at);
  };
  const TLoadedPicture loaded = LoadPicture(request);
  ASSERT_TRUE(loaded.Ok()) << loaded.Error.toStdString();
  EXPECT_EQ(loaded.Image.pixel(17, 23), QImage(request.Path).pixel(17, 23));
  ASSERT_FALSE(done.empty());
  EXPECT_LE(done.size(), 101u);
  EXPECT_GE(done.size(), 10u);  // still a progress, not only the end
  for (size_t i = 1; i < done.size(); ++i) EXPECT_GT(done[i], done[i - 1]);
  EXPECT_EQ(done.back(), size);
}

TEST_F(Files, AnUnreadableFileSaysSo) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const QString path = Saved("locked.png", PatternPicture(8, 8), "png");
  ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
  const TLoadedPicture loaded = LoadPicture(path);
  EXPECT_FALSE(loaded.Ok());
  EXPECT_TRUE(loaded.Error.endsWith("Permission denied")) << loaded.Error.toStdString();
}

// The limit of our own bitmaps decides, not Qt's 256 MB default, in both directions.
class MemoryLimit : public Files {
 protected:
  void TearDown() override { TBitmap::SetMemoryLimit(saved); }
  int64_t saved = TBitmap::MemoryLimit();
};

TEST_F(MemoryLimit, APicturePastItIsRefusedBeforeItIsRead) {
  const QString path = Saved("big.png", PatternPicture(1000, 1000), "png");
  TBitmap::SetMemoryLimit(2'000'000);  // below 1000 x 1000 at 24 and 32 bits
  const TLoadedPicture refused = LoadPicture(path);
  EXPECT_FALSE(refused.Ok());
  EXPECT_EQ(refused.Error, OpenError(path, "Out of system resources"));
  TBitmap::SetMemoryLimit(4'000'000);
  EXPECT_TRUE(LoadPicture(path).Ok());
}

TEST_F(MemoryLimit, APicturePastQtsOwnDefaultOpens) {
#ifdef QX_SANITIZE
  GTEST_SKIP() << "a 300 MB picture is slow under the sanitizers";
#endif
  // 9000 x 8000 at 32 bits is 288 MB, past Qt's 256 MB.
  const QString path = Path("huge.png");
  ASSERT_TRUE(test::WriteSolidPng(path, 9000, 8000, qRgb(10, 120, 230)));
  ASSERT_GE(TBitmap::MemoryLimit(), int64_t{9000} * 8000 * 4) << "the machine is too small";
  const TLoadedPicture loaded = LoadPicture(path);
  ASSERT_TRUE(loaded.Ok()) << loaded.Error.toStdString();
  EXPECT_EQ(loaded.Image.size(), QSize(9000, 8000));
  EXPECT_EQ(loaded.Image.pixel(8999, 7999) & 0xFFFFFF, 0x0A78E6u);
}

TEST_F(Files, TheFoldersPicturesGoInNameOrder) {
  for (const char* name : {"b.png", "a10.png", "a2.png", "A3.JPG", "c.gif"})
    Saved(name, PatternPicture(4, 4), "png");  // the content does not count here
  Write("notes.txt", "not a picture");
  Write("data.bin", "nor this");
  ASSERT_TRUE(QDir(dir.path()).mkdir("d.png"));
  const QStringList want{Path("a2.png"), Path("A3.JPG"), Path("a10.png"), Path("b.png"),
                         Path("c.gif")};
  EXPECT_EQ(PicturesInFolder(dir.path()), want);
  for (qsizetype i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].toStdString());
    EXPECT_EQ(NeighbourPicture(want[i], 1), i + 1 < want.size() ? want[i + 1] : QString());
    EXPECT_EQ(NeighbourPicture(want[i], -1), i > 0 ? want[i - 1] : QString());
  }
  // A name that is not among them is placed by its name.
  EXPECT_EQ(NeighbourPicture(Path("a5.txt"), 1), Path("a10.png"));
  EXPECT_EQ(NeighbourPicture(Path("a5.txt"), -1), Path("A3.JPG"));
}

TEST_F(Files, ACropIsSavedAndReadsBackPixelForPixel) {
  TBitmap original;
  original.SetPixelFormat(pf24bit);
  original.SetSize(50, 40);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 50; ++x)
      original.SetPixelColor(x, y,
                             RGB(static_cast<uint8_t>(x * 5), static_cast<uint8_t>(y * 6),
                                 static_cast<uint8_t>(x ^ y)));
  const TRect area{7, 9, 31, 40};
  const QImage crop = ToQImage(original, area);
  ASSERT_EQ(crop.size(), QSize(24, 31));
  for (const char* name : {"crop.png", "crop.bmp"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(SavePicture(crop, Path(name)), QString());
    const TLoadedPicture back = LoadPicture(Path(name));
    ASSERT_TRUE(back.Ok()) << back.Error.toStdString();
    ASSERT_EQ(back.Image.size(), crop.size());
    for (int y = 0; y < crop.height(); ++y)
      for (int x = 0; x < crop.width(); ++x) {
        const TColor want = original.PixelColor(area.Left + x, area.Top + y);
        ASSERT_EQ(
            back.Image.pixel(x, y) & 0xFFFFFF,
            static_cast<QRgb>(qRgb(GetRValue(want), GetGValue(want), GetBValue(want)) & 0xFFFFFF))
            << x << "," << y;
      }
  }
  ASSERT_EQ(SavePicture(crop, Path("crop.jpg")), QString());
  EXPECT_EQ(LoadPicture(Path("crop.jpg")).Image.size(), crop.size());
  // A clipped area keeps only the part inside the picture; none of it, nothing.
  EXPECT_EQ(ToQImage(original, TRect{40, 30, 90, 90}).size(), QSize(10, 10));
  EXPECT_TRUE(ToQImage(original, TRect{60, 0, 70, 10}).isNull());
}

TEST_F(Files, AWriterThatFailsSaysWhy) {
  const QImage crop = PatternPicture(5, 5);
  EXPECT_EQ(SavePicture(crop, Path("crop.xyz")), "Cannot save \"" +
                                                     QDir::toNativeSeparators(Path("crop.xyz")) +
                                                     "\": the name must end in .png, .jpg or .bmp");
  const QString nowhere = Path("no-such-folder/crop.png");
  const QString error = SavePicture(crop, nowhere);
  EXPECT_TRUE(error.startsWith("Cannot save \"" + QDir::toNativeSeparators(nowhere) + "\": "))
      << error.toStdString();
  EXPECT_GT(error.size(), ("Cannot save \"" + nowhere + "\": ").size());
  EXPECT_FALSE(QFileInfo::exists(nowhere));
}

}  // namespace
}  // namespace qx::viewer
