// The fast PNG reader against Qt's: the same picture for every file it takes (every filter,
// every colour type it reads, odd sizes, colour chunks, split picture data), and for every file
// it declines, damaged or merely unusual, the viewer's read ends as Qt's reader alone ends it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/qt/QtConvert.h"
#include "tests/RandomSeed.h"
#include "tests/viewer/PictureFiles.h"
#include "viewer/MemoryBudget.h"
#include "viewer/PictureFile.h"
#include "viewer/PngDecode.h"

namespace qx::viewer {
namespace {

using test::PngChunk;

int ChannelsOf(int colourType) {
  switch (colourType) {
    case 0:
      return 1;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 3;
  }
}

// What goes into a generated PNG.
struct TPngKind {
  int ColourType = 2;
  int Width = 5, Height = 3;
  std::vector<int> Filters = {0};  // per row, repeated; 5 and more write that byte as it is
  int IdatPieces = 1;              // the compressed data split into that many IDAT chunks
  bool EmptyIdat = false;          // a zero-length IDAT among them
  QByteArray BeforeData;           // chunks between IHDR and the first IDAT
  QByteArray AfterData;            // chunks between the last IDAT and IEND
  uint32_t Seed = 1;
};

// Samples that differ from their neighbours, so that every filter's predictor matters.
std::vector<uint8_t> Samples(const TPngKind& s) {
  std::vector<uint8_t> out(static_cast<size_t>(s.Width) * ChannelsOf(s.ColourType) * s.Height);
  std::mt19937 random(s.Seed);
  for (auto& v : out) v = static_cast<uint8_t>(random());
  return out;
}

int Paeth(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// The rows filtered, each after its filter byte, as PNG stores them.
QByteArray FilteredRows(const TPngKind& s, const std::vector<uint8_t>& samples) {
  const int bpp = ChannelsOf(s.ColourType);
  const size_t n = static_cast<size_t>(s.Width) * bpp;
  QByteArray out;
  for (int y = 0; y < s.Height; ++y) {
    const int filter = s.Filters[static_cast<size_t>(y) % s.Filters.size()];
    const uint8_t* cur = samples.data() + y * n;
    const uint8_t* prev = y ? cur - n : nullptr;
    out.append(static_cast<char>(filter));
    for (size_t i = 0; i < n; ++i) {
      const int a = i >= static_cast<size_t>(bpp) ? cur[i - bpp] : 0;
      const int b = prev ? prev[i] : 0;
      const int c = prev && i >= static_cast<size_t>(bpp) ? prev[i - bpp] : 0;
      const int predicted = filter == 1   ? a
                            : filter == 2 ? b
                            : filter == 3 ? (a + b) / 2
                            : filter == 4 ? Paeth(a, b, c)
                                          : 0;
      out.append(static_cast<char>(cur[i] - predicted));
    }
  }
  return out;
}

QByteArray Zlib(const QByteArray& data) {
  std::vector<uint8_t> packed(compressBound(static_cast<uLong>(data.size())));
  uLongf size = static_cast<uLongf>(packed.size());
  compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(data.constData()),
            static_cast<uLong>(data.size()), 6);
  return QByteArray(reinterpret_cast<const char*>(packed.data()), static_cast<qsizetype>(size));
}

QByteArray Header(const TPngKind& s) {
  QByteArray ihdr(13, '\0');
  qToBigEndian<quint32>(static_cast<quint32>(s.Width), ihdr.data());
  qToBigEndian<quint32>(static_cast<quint32>(s.Height), ihdr.data() + 4);
  ihdr[8] = 8;
  ihdr[9] = static_cast<char>(s.ColourType);
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr);
}

QByteArray Png(const TPngKind& s, const QByteArray& compressed) {
  QByteArray out = Header(s) + s.BeforeData;
  const qsizetype piece = (compressed.size() + s.IdatPieces - 1) / s.IdatPieces;
  for (int i = 0; i < s.IdatPieces; ++i) {
    out += PngChunk("IDAT", compressed.mid(i * piece, piece));
    if (s.EmptyIdat && i == 0) out += PngChunk("IDAT", {});
  }
  return out + s.AfterData + PngChunk("IEND", {});
}

QByteArray Png(const TPngKind& s) {
  return Png(s, Zlib(FilteredRows(s, Samples(s))));
}

QImage QtRead(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "png");
  return reader.read();
}

TPngDecode FastRead(const QByteArray& bytes, TMemoryBudget* budget = nullptr) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return DecodeCommonPng(buffer, budget);
}

// Everything a caller could see of the picture, the same in both; the format may be another
// of the same values.
void ExpectSamePicture(const QImage& fast, const QImage& qt) {
  ASSERT_FALSE(qt.isNull());
  ASSERT_FALSE(fast.isNull());
  ASSERT_EQ(fast.size(), qt.size());
  EXPECT_EQ(fast.hasAlphaChannel(), qt.hasAlphaChannel());
  EXPECT_EQ(fast.isGrayscale(), qt.isGrayscale());
  EXPECT_EQ(fast.colorSpace(), qt.colorSpace());
  EXPECT_EQ(fast.colorSpace().isValid(), qt.colorSpace().isValid());
  EXPECT_EQ(fast.textKeys(), qt.textKeys());
  for (const QString& key : qt.textKeys())
    EXPECT_EQ(fast.text(key), qt.text(key)) << key.toStdString();
  EXPECT_EQ(fast.dotsPerMeterX(), qt.dotsPerMeterX());
  EXPECT_EQ(fast.dotsPerMeterY(), qt.dotsPerMeterY());
  for (int y = 0; y < qt.height(); ++y)
    for (int x = 0; x < qt.width(); ++x)
      ASSERT_EQ(fast.pixel(x, y), qt.pixel(x, y)) << "at " << x << ", " << y;
  // The view's picture made of each, as the viewer makes it: colours and the composition over a
  // background alike.
  for (const QColor& background : {QColor(), QColor(Qt::white), QColor(20, 200, 90)}) {
    const TPictureColours colours{true, background};
    const std::unique_ptr<TBitmap> a = ToBitmap(fast, colours), b = ToBitmap(qt, colours);
    for (int y = 0; y < qt.height(); ++y)
      ASSERT_EQ(0, std::memcmp(a->ScanLine(y), b->ScanLine(y), static_cast<size_t>(qt.width()) * 3))
          << "bitmap row " << y << " over " << background.name().toStdString();
  }
}

QByteArray Srgb() {
  return PngChunk("sRGB", QByteArray(1, '\0'));
}
QByteArray SrgbGamma() {
  QByteArray g(4, '\0');
  qToBigEndian<quint32>(45455, g.data());
  return PngChunk("gAMA", g);
}
QByteArray SrgbChromaticities() {
  QByteArray c(32, '\0');
  const quint32 v[8] = {31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
  for (int i = 0; i < 8; ++i) qToBigEndian<quint32>(v[i], c.data() + 4 * i);
  return PngChunk("cHRM", c);
}
QByteArray Resolution(quint32 x, quint32 y, char unit) {
  QByteArray p(9, '\0');
  qToBigEndian<quint32>(x, p.data());
  qToBigEndian<quint32>(y, p.data() + 4);
  p[8] = unit;
  return PngChunk("pHYs", p);
}
QByteArray Text(const char* key, const char* value) {
  return PngChunk("tEXt", QByteArray(key) + QByteArray(1, '\0') + QByteArray(value));
}

// Every filter on every colour type, at every small size: the same picture as Qt's.
TEST(PngDecode, EveryFilterAndSizeAsQtReadsIt) {
  for (const int type : {0, 2, 4, 6})
    for (int filter = 0; filter <= 4; ++filter)
      for (int w = 1; w <= 9; ++w)
        for (int h = 1; h <= 3; ++h) {
          TPngKind s;
          s.ColourType = type, s.Width = w, s.Height = h, s.Filters = {filter};
          s.Seed = static_cast<uint32_t>(type * 1000 + filter * 100 + w * 10 + h);
          SCOPED_TRACE(testing::Message()
                       << "type " << type << " filter " << filter << " " << w << " x " << h);
          const QByteArray png = Png(s);
          const TPngDecode fast = FastRead(png);
          EXPECT_TRUE(fast.Declined.isEmpty()) << fast.Declined.toStdString();
          ExpectSamePicture(fast.Image, QtRead(png));
        }
}

// The chunks it takes, and the ways picture data may be split.
TEST(PngDecode, ChunksAndSplitDataAsQtReadsThem) {
  struct Case {
    const char* name;
    QByteArray before, after;
    int pieces;
    bool empty;
  };
  const Case cases[] = {
      {"plain", {}, {}, 1, false},
      {"sRGB", Srgb(), {}, 1, false},
      {"sRGB with its gamma and chromaticities",
       SrgbGamma() + SrgbChromaticities() + Srgb(),
       {},
       1,
       false},
      {"resolution per metre", Resolution(2835, 5670, 1), {}, 1, false},
      {"aspect only", Resolution(3, 2, 0), {}, 1, false},
      {"texts", Text("Title", "A \xE9t\xE9 picture") + Text("Software", "qx"), {}, 1, false},
      {"a time chunk after the data", {}, PngChunk("tIME", QByteArray(7, '\1')), 1, false},
      {"seven IDAT chunks", {}, {}, 7, false},
      {"a zero-length IDAT", {}, {}, 3, true},
  };
  for (const int type : {0, 2, 6})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", type " << type);
      TPngKind s;
      s.ColourType = type, s.Width = 37, s.Height = 11, s.Filters = {0, 1, 2, 3, 4};
      s.BeforeData = c.before, s.AfterData = c.after, s.IdatPieces = c.pieces,
      s.EmptyIdat = c.empty;
      const QByteArray png = Png(s);
      const TPngDecode fast = FastRead(png);
      EXPECT_TRUE(fast.Declined.isEmpty()) << fast.Declined.toStdString();
      ExpectSamePicture(fast.Image, QtRead(png));
    }
}

// Files it leaves to Qt's reader, sound or not: declined, and the viewer's read of each gives
// what Qt's reader gives (the picture, or no picture).
class PngDeclined : public ::testing::Test {
 protected:
  void ExpectLeftToQt(const QByteArray& png, const char* name) {
    SCOPED_TRACE(name);
    const TPngDecode fast = FastRead(png);
    EXPECT_TRUE(fast.Image.isNull()) << "taken, not declined";
    EXPECT_FALSE(fast.Declined.isEmpty());
    const QImage qt = QtRead(png);
    const TLoadedPicture loaded = LoadPicture(test::WriteFile(dir, QStringLiteral("p.png"), png));
    EXPECT_EQ(loaded.Ok(), !qt.isNull()) << loaded.Error.toStdString();
    if (loaded.Ok() && !qt.isNull()) ExpectSamePicture(loaded.Image, qt);
  }
  QTemporaryDir dir;
};

TEST_F(PngDeclined, UnusualAndDamagedFilesEndAsQtEndsThem) {
  TPngKind s;
  s.Width = 23, s.Height = 7, s.Filters = {0, 1, 2, 3, 4};
  const QByteArray rows = FilteredRows(s, Samples(s));
  const QByteArray good = Png(s);
  const qsizetype idat = good.indexOf("IDAT");
  auto withHeaderByte = [&](int at, char value) {
    QByteArray ihdr = Header(s).mid(8 + 8, 13);
    ihdr[at] = value;
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + good.mid(8 + 25);
  };
  QByteArray badCrc = good;
  badCrc[idat + 10] = static_cast<char>(badCrc[idat + 10] ^ 0x40);
  QByteArray badFilter = rows;
  badFilter[0] = 5;
  QByteArray otherGamma(4, '\0');
  qToBigEndian<quint32>(50000, otherGamma.data());
  TPngKind apart = s;
  apart.IdatPieces = 2;
  QByteArray apartPng = Png(apart);
  const qsizetype second = apartPng.indexOf("IDAT", apartPng.indexOf("IDAT") + 4) - 4;
  apartPng.insert(second, Text("Between", "the data"));

  const std::pair<const char*, QByteArray> cases[] = {
      {"16 bits", withHeaderByte(8, 16)},
      {"palette", withHeaderByte(9, 3)},
      {"interlaced", withHeaderByte(12, 1)},
      {"unknown filter method", withHeaderByte(11, 1)},
      {"a transparency chunk", Png([&] {
         TPngKind t = s;
         t.BeforeData = PngChunk("tRNS", QByteArray(6, '\0'));
         return t;
       }())},
      {"a profile", test::WithPngProfile(good, QColorSpace(QColorSpace::DisplayP3).iccProfile())},
      {"a gamma alone", Png([&] {
         TPngKind t = s;
         t.BeforeData = PngChunk("gAMA", otherGamma);
         return t;
       }())},
      {"an animation control", Png([&] {
         TPngKind t = s;
         t.BeforeData = PngChunk("acTL", QByteArray(8, '\1'));
         return t;
       }())},
      {"a bad CRC", badCrc},
      {"a bad filter byte", Png(s, Zlib(badFilter))},
      {"one byte too few rows", Png(s, Zlib(rows.left(rows.size() - 1)))},
      {"one byte too many rows", Png(s, Zlib(rows + QByteArray(1, '\0')))},
      {"not zlib", Png(s, rows)},
      {"IDAT chunks apart", apartPng},
      {"no IEND", good.left(good.size() - 12)},
      {"a chunk longer than the file", good.left(idat + 20)},
  };
  for (const auto& [name, png] : cases) ExpectLeftToQt(png, name);
}

// Cut anywhere: declined each time, and the read ends as Qt's does.
TEST_F(PngDeclined, CutAnywhere) {
  TPngKind s;
  s.ColourType = 6, s.Width = 13, s.Height = 5, s.Filters = {3, 4};
  const QByteArray good = Png(s);
  for (qsizetype n = 1; n < good.size(); ++n)
    ExpectLeftToQt(good.left(n), ("cut at " + std::to_string(n)).c_str());
}

// A header claiming a huge picture is declined before anything of its size is allocated, and
// a budget too small for the read's buffers declines it too; nothing stays reserved.
TEST(PngDecode, BuffersHeldToTheBudget) {
  TMemoryBudget budget(64 << 20);
  for (const auto& [w, h] :
       {std::pair{38000, 38000}, {0x7FFFFFFF, 1}, {1, 0x7FFFFFFF}, {0x7FFFFFFF, 0x7FFFFFFF}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    const TPngDecode fast = FastRead(test::PngClaiming(w, h), &budget);
    EXPECT_TRUE(fast.Image.isNull());
    EXPECT_EQ(budget.Used(), 0);
  }
  TPngKind s;
  s.Width = 200, s.Height = 100;
  const QByteArray png = Png(s);
  const int64_t raw = int64_t{s.Width * 3 + 1} * s.Height;
  TMemoryBudget small(raw + png.size() - 1);
  const TPngDecode refused = FastRead(png, &small);
  EXPECT_TRUE(refused.Image.isNull());
  EXPECT_TRUE(refused.Declined.contains("budget")) << refused.Declined.toStdString();
  EXPECT_EQ(small.Used(), 0);
  TMemoryBudget enough(raw + png.size());
  EXPECT_FALSE(FastRead(png, &enough).Image.isNull());
  EXPECT_EQ(enough.Used(), 0);
}

// A cancel set during the read stops it, and leaves nothing reserved.
TEST(PngDecode, ACancelDeclines) {
  TPngKind s;
  s.Width = 64, s.Height = 300;
  const QByteArray png = Png(s);
  TMemoryBudget budget(64 << 20);
  const std::atomic<bool> cancel{true};
  QBuffer buffer;
  buffer.setData(png);
  buffer.open(QIODevice::ReadOnly);
  const TPngDecode cancelled = DecodeCommonPng(buffer, &budget, &cancel);
  EXPECT_TRUE(cancelled.Image.isNull());
  EXPECT_EQ(cancelled.Declined, QStringLiteral("cancelled"));
  EXPECT_EQ(budget.Used(), 0);
  const std::atomic<bool> carryOn{false};
  buffer.seek(0);
  EXPECT_FALSE(DecodeCommonPng(buffer, &budget, &carryOn).Image.isNull());
}

// The viewer's read of a sound PNG goes through the fast reader and gives Qt's picture.
TEST_F(PngDeclined, ViewerReadGivesQtsPicture) {
  for (const int type : {0, 2, 4, 6}) {
    TPngKind s;
    s.ColourType = type, s.Width = 301, s.Height = 77, s.Filters = {1, 3, 4, 2, 0};
    s.BeforeData = Srgb();
    const QByteArray png = Png(s);
    const TLoadedPicture loaded = LoadPicture(test::WriteFile(dir, QStringLiteral("v.png"), png));
    ASSERT_TRUE(loaded.Ok()) << loaded.Error.toStdString();
    ExpectSamePicture(loaded.Image, QtRead(png));
  }
}

// Random damage, CRCs mended half the time so that the damage reaches the data: whatever the
// fast reader takes is exactly Qt's picture, and it never takes what Qt refuses. A fixed seed;
// QX_TEST_SEED=random (and QX_PNG_FUZZ_ROUNDS for more) soaks.
TEST(PngDecode, FuzzedFilesTakenOnlyAsQtReadsThem) {
  const uint32_t seed = qx::test::TestSeed();
  SCOPED_TRACE(qx::test::SeedTrace(seed));
  std::mt19937 random(seed);
  const char* roundsText = std::getenv("QX_PNG_FUZZ_ROUNDS");
  const int rounds = roundsText ? std::atoi(roundsText) : 400;
  int taken = 0;
  for (int round = 0; round < rounds; ++round) {
    TPngKind s;
    s.ColourType = std::vector<int>{0, 2, 4, 6}[random() % 4];
    s.Width = 1 + static_cast<int>(random() % 20), s.Height = 1 + static_cast<int>(random() % 6);
    s.Filters = {static_cast<int>(random() % 5), static_cast<int>(random() % 5)};
    s.IdatPieces = 1 + static_cast<int>(random() % 3);
    s.Seed = static_cast<uint32_t>(random());
    QByteArray png = Png(s);
    test::Damage(png, random);
    if (random() % 2) {
      // Every chunk's CRC made right again, walking the lengths as they now stand.
      for (qsizetype at = 8; at + 12 <= png.size();) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        if (length > static_cast<quint32>(png.size() - at - 12)) break;
        const quint32 crc = static_cast<quint32>(
            crc32(0, reinterpret_cast<const Bytef*>(png.constData() + at + 4), length + 4));
        qToBigEndian<quint32>(crc, png.data() + at + 8 + length);
        at += 12 + static_cast<qsizetype>(length);
      }
    }
    SCOPED_TRACE(testing::Message() << "round " << round << ": " << png.toBase64().toStdString());
    TMemoryBudget budget(16 << 20);
    const TPngDecode fast = FastRead(png, &budget);
    EXPECT_EQ(budget.Used(), 0);
    if (fast.Image.isNull()) continue;
    ++taken;
    ExpectSamePicture(fast.Image, QtRead(png));
    if (HasFailure()) return;
  }
  // The mended CRCs let some damaged files through to the data checks.
  EXPECT_GT(taken, 0);
}

}  // namespace
}  // namespace qx::viewer
