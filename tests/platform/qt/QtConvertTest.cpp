// The conversions between QImage and TBitmap, each against a plain loop over the pixels: every
// format a QImage can have into a bitmap, and every kind of bitmap (its own rows, a stretch held
// lazily, the palette formats) out of one.
#include <gtest/gtest.h>

#include <QColor>
#include <QColorSpace>
#include <QImage>
#include <QMetaEnum>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Font.h"
#include "qximageview/platform/graphics/Types.h"
#include "qximageview/platform/qt/QtConvert.h"
#include "tests/CaseNames.h"

namespace qx {
namespace {

using test::PrintTo;

// Wide enough that a picture of this size is converted in two strips, the last one short.
constexpr int kWidth = 4001;
constexpr int kHeight = 90;

// Random colours and alphas in 16 bits a channel, so that every format rounds something.
QImage RandomPicture(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  QImage picture(w, h, QImage::Format_RGBA64);
  for (int y = 0; y < h; ++y) {
    auto* channels = reinterpret_cast<quint16*>(picture.scanLine(y));
    for (int i = 0; i < w * 4; ++i) channels[i] = static_cast<quint16>(rng());
  }
  return picture;
}

std::string FormatName(QImage::Format format) {
  const char* key = QMetaEnum::fromType<QImage::Format>().valueToKey(format);
  return key ? key : "Format" + std::to_string(static_cast<int>(format));
}

class FromEveryFormat : public ::testing::TestWithParam<QImage::Format> {};

TEST_P(FromEveryFormat, TheBitmapHoldsWhatTheRGB888ConversionGives) {
  const QImage image = RandomPicture(kWidth, kHeight, 1).convertToFormat(GetParam());
  ASSERT_FALSE(image.isNull());
  const std::unique_ptr<TBitmap> bitmap = ToBitmap(image);
  ASSERT_NE(bitmap, nullptr);
  ASSERT_EQ(bitmap->PixelFormat(), pf24bit);
  ASSERT_EQ(bitmap->Width(), kWidth);
  ASSERT_EQ(bitmap->Height(), kHeight);
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  for (int y = 0; y < kHeight; ++y) {
    const uchar* want = rgb.constScanLine(y);
    for (int x = 0; x < kWidth; ++x, want += 3)
      ASSERT_EQ(bitmap->PixelColor(x, y), RGB(want[0], want[1], want[2])) << x << ", " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(QImageFormats, FromEveryFormat,
                         ::testing::Range(static_cast<QImage::Format>(QImage::Format_Mono),
                                          QImage::NImageFormats),
                         [](const ::testing::TestParamInfo<QImage::Format>& info) {
                           return FormatName(info.param);
                         });

// A picture large enough to be converted in parts at once: every row as the plain loop
// gives it, for a picture with alpha over a background, one converted to sRGB and a plain one,
// with a last strip that is short.
TEST(QtConvert, ALargePictureConvertedInPartsHasEveryRow) {
  constexpr int w = 2001, h = 2300;
  const QImage base = RandomPicture(w, h, 3);
  struct Case {
    const char* name;
    QImage image;
    TPictureColours colours;
  };
  QImage adobe = base.convertToFormat(QImage::Format_RGB888);
  adobe.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
  const Case cases[] = {
      {"RGB888", base.convertToFormat(QImage::Format_RGB888), {}},
      {"RGB32, as the decoders of photographs give it",
       base.convertToFormat(QImage::Format_RGB32),
       {}},
      {"ARGB32 over a background",
       base.convertToFormat(QImage::Format_ARGB32),
       {false, QColor(30, 160, 220)}},
      {"Adobe RGB to sRGB", adobe, {true, QColor()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<TBitmap> bitmap = ToBitmap(c.image, c.colours);
    ASSERT_NE(bitmap, nullptr);
    // The same picture a strip at a time, through the small path: one strip's rows each.
    for (int top = 0; top < h; top += 500) {
      const QImage part = c.image.copy(0, top, w, std::min(500, h - top));
      const std::unique_ptr<TBitmap> want = ToBitmap(part, c.colours);
      for (int y = 0; y < part.height(); ++y)
        ASSERT_EQ(0, std::memcmp(bitmap->ScanLine(top + y), want->ScanLine(y), size_t{w} * 3))
            << "row " << top + y;
    }
  }
}

TEST(QtConvert, ANullImageIsNoBitmapAndAnEmptyBitmapNoImage) {
  EXPECT_EQ(ToBitmap(QImage()), nullptr);
  EXPECT_TRUE(ToQImage(TBitmap()).isNull());
}

// The bitmaps a view holds: 24-bit rows of its own, a zoom held lazily, and the other formats a
// caller may put in.
struct TBitmapCase {
  const char* name;
  TPixelFormat format;
  bool lazy;
};

class ToImage : public ::testing::TestWithParam<TBitmapCase> {};

TEST_P(ToImage, EveryPixelOfTheAreaIsTheBitmapsColour) {
  const TBitmapCase& c = GetParam();
  std::mt19937 rng(2);
  TBitmap source;
  source.SetPixelFormat(c.format);
  source.SetSize(61, 47);
  for (int32_t y = 0; y < source.Height(); ++y)
    for (int64_t i = 0; i < source.RowStride(); ++i)
      source.ScanLine(y)[i] = static_cast<uint8_t>(rng());
  TBitmap bitmap;
  bitmap.SetPixelFormat(c.format);
  if (c.lazy) {
    ASSERT_TRUE(bitmap.StretchLazily(source, 150, 110));
  } else {
    bitmap.Assign(&source);
  }
  const TRect whole{0, 0, bitmap.Width(), bitmap.Height()};
  // The whole bitmap, an inner area, and one that reaches past two edges and is clipped.
  for (const TRect& area : {whole, TRect{5, 7, 33, 40}, TRect{-10, 20, 500, 500}}) {
    const TRect r = IntersectRect(area, whole);
    SCOPED_TRACE(std::to_string(area.Left) + "," + std::to_string(area.Top));
    const QImage image = ToQImage(bitmap, area);
    ASSERT_EQ(image.format(), QImage::Format_RGB888);
    ASSERT_EQ(image.width(), r.Width());
    ASSERT_EQ(image.height(), r.Height());
    for (int y = 0; y < image.height(); ++y) {
      const uchar* got = image.constScanLine(y);
      for (int x = 0; x < image.width(); ++x, got += 3) {
        const TColor want = bitmap.PixelColor(r.Left + x, r.Top + y);
        ASSERT_EQ(RGB(got[0], got[1], got[2]), want) << x << ", " << y;
      }
    }
  }
  EXPECT_TRUE(ToQImage(bitmap, TRect{200, 0, 300, 10}).isNull());
  // Reading made nothing.
  EXPECT_EQ(bitmap.ReadAccess().RowMap != nullptr, c.lazy);
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, ToImage,
                         ::testing::Values(TBitmapCase{"OwnRows24", pf24bit, false},
                                           TBitmapCase{"HeldStretch24", pf24bit, true},
                                           TBitmapCase{"OwnRows32", pf32bit, false},
                                           TBitmapCase{"HeldStretch32", pf32bit, true},
                                           TBitmapCase{"Palette8", pf8bit, false},
                                           TBitmapCase{"Palette1", pf1bit, false}),
                         test::CaseName());

// A picture in, the same picture out.
TEST(QtConvert, ABitmapMadeFromAnImageGivesTheImageBack) {
  const QImage image = RandomPicture(300, 200, 3).convertToFormat(QImage::Format_RGB888);
  const std::unique_ptr<TBitmap> bitmap = ToBitmap(image);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(ToQImage(*bitmap), image);
}

// The decoders' own formats, the opaque 32 bits of a photograph among them, give the same 24
// bits whatever route each takes; an odd width leaves no byte of a row's padding in the picture.
TEST(QtConvert, EveryOpaqueFormatGivesTheSameBitmap) {
  const QImage reference = RandomPicture(301, 7, 5).convertToFormat(QImage::Format_RGB888);
  for (const QImage::Format format :
       {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
        QImage::Format_RGBX8888, QImage::Format_BGR888}) {
    const std::unique_ptr<TBitmap> bitmap = ToBitmap(reference.convertToFormat(format));
    ASSERT_NE(bitmap, nullptr) << format;
    EXPECT_EQ(ToQImage(*bitmap), reference) << format;
  }
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// Heights at the ends of the 32-bit range give the largest or smallest pixel size, not an
// overflowed one; the usual heights keep their sizes.
TEST(QtConvert, FontHeightsAtTheEndsOfTheRangeGiveSaneSizes) {
  struct TCase {
    int32_t Height;
    int PixelSize;
  } cases[] = {{-11, 11},
               {13, 11},
               {1, 1},
               {std::numeric_limits<int32_t>::min(), std::numeric_limits<int>::max()},
               {std::numeric_limits<int32_t>::max(),
                static_cast<int>(int64_t{std::numeric_limits<int32_t>::max()} * 85 / 100)}};
  for (const TCase& c : cases) {
    TFont font;
    font.Height = c.Height;
    EXPECT_EQ(ToQFont(font).pixelSize(), c.PixelSize) << c.Height;
  }
}

TEST(QtConvert, ARectMovedPastTheRangeStopsAtIt) {
  const int32_t top = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(OffsetRect(TRect{0, 0, top - 5, 10}, 10, -3), (TRect{10, -3, top, 7}));
  EXPECT_EQ(OffsetRect(TRect{-5, 0, 5, 1}, std::numeric_limits<int32_t>::min(), 0).Left,
            std::numeric_limits<int32_t>::min());
}

}  // namespace
}  // namespace qx
