#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Colors.h"
#include "qximageview/platform/graphics/Exceptions.h"
#include "tests/CaseNames.h"
#include "tests/MemoryLimitScope.h"
#include "tests/platform/graphics/TestPictures.h"

namespace qx {
namespace {

using test::FormatName;
using test::HoldsAnyColour;
using test::Picture;
using test::PrintTo;
using test::Raises;
using test::ReadPicture;
using test::SamePicture;
using test::WritePicture;

// A small picture of distinct colours, so that a moved or lost pixel shows.
Picture Colourful(int32_t width, int32_t height) {
  Picture p(width, height, clBlack);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      p.At(x, y) = RGB(static_cast<uint8_t>(40 * x + 3), static_cast<uint8_t>(50 * y + 7),
                       static_cast<uint8_t>(11 * (x + y) + 1));
    }
  }
  return p;
}

// Black and white alternating, which every format holds exactly.
Picture Checkered(int32_t width, int32_t height) {
  Picture p(width, height, clBlack);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) p.At(x, y) = (x + y) % 2 ? clWhite : clBlack;
  }
  return p;
}

// ---- Size --------------------------------------------------------------------------------

TEST(BitmapSizeTest, NewBitmapIsEmpty) {
  TBitmap b;
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 0);
  EXPECT_TRUE(b.Empty());
  EXPECT_FALSE(b.Transparent());
}

TEST(BitmapSizeTest, WidthThenHeightGivesWhitePixelsInScreenFormat) {
  TBitmap b;
  b.SetWidth(3);
  EXPECT_TRUE(b.Empty());
  b.SetHeight(2);
  ASSERT_FALSE(b.Empty());
  EXPECT_EQ(b.PixelFormat(), pf32bit);
  EXPECT_TRUE(SamePicture(Picture(3, 2, clWhite), b));
  // White is (255, 255, 255) in the B, G, R bytes.
  for (int32_t y = 0; y < 2; ++y) {
    for (int i = 0; i < 3 * 4; i += 4) {
      for (int c = 0; c < 3; ++c) EXPECT_EQ(b.ScanLine(y)[i + c], 0xFF);
    }
  }
}

TEST(BitmapSizeTest, WritingTheCurrentValueChangesNothing) {
  TBitmap b;
  WritePicture(b, Colourful(3, 2));
  TBitmap copy;
  copy.Assign(&b);
  b.SetWidth(3);
  b.SetHeight(2);
  b.SetSize(3, 2);
  // No reallocation at all: the pixels are still the very block shared with the copy.
  EXPECT_TRUE(b.SharesPixelsWith(copy));
  EXPECT_TRUE(SamePicture(Colourful(3, 2), b));
}

struct ZeroSideCase {
  const char* name;
  std::function<void(TBitmap&)> resize;
  int32_t width, height;
};

class BitmapZeroSideTest : public ::testing::TestWithParam<ZeroSideCase> {};

TEST_P(BitmapZeroSideTest, LeavesNoPixelsAndKeepsTheOtherSide) {
  const ZeroSideCase& c = GetParam();
  TBitmap b;
  WritePicture(b, Colourful(4, 3));
  c.resize(b);
  EXPECT_EQ(b.Width(), c.width);
  EXPECT_EQ(b.Height(), c.height);
  EXPECT_TRUE(b.Empty());
  EXPECT_TRUE(
      Raises<EInvalidGraphicOperation>([&] { b.ScanLine(0); }, "Scan line index out of range"));
  // Giving the missing side back makes fresh white pixels of the kept size.
  b.SetSize(4, 3);
  EXPECT_TRUE(SamePicture(Picture(4, 3, clWhite), b));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BitmapZeroSideTest,
    ::testing::Values(ZeroSideCase{"WidthZero", [](TBitmap& b) { b.SetWidth(0); }, 0, 3},
                      ZeroSideCase{"HeightZero", [](TBitmap& b) { b.SetHeight(0); }, 4, 0},
                      ZeroSideCase{"BothZero", [](TBitmap& b) { b.SetSize(0, 0); }, 0, 0},
                      ZeroSideCase{"SizeWithZeroWidth", [](TBitmap& b) { b.SetSize(0, 7); }, 0, 7}),
    test::CaseName());

struct NegativeSizeCase {
  const char* name;
  std::function<void(TBitmap&)> resize;
};

class BitmapNegativeSizeTest : public ::testing::TestWithParam<NegativeSizeCase> {};

TEST_P(BitmapNegativeSizeTest, RaisesAndLeavesTheBitmapAsItWas) {
  TBitmap b;
  WritePicture(b, Colourful(4, 3));
  EXPECT_THROW(GetParam().resize(b), EInvalidGraphicOperation);
  EXPECT_TRUE(SamePicture(Colourful(4, 3), b));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BitmapNegativeSizeTest,
    ::testing::Values(NegativeSizeCase{"Width", [](TBitmap& b) { b.SetWidth(-1); }},
                      NegativeSizeCase{"Height", [](TBitmap& b) { b.SetHeight(-1); }},
                      NegativeSizeCase{"SizeWidth", [](TBitmap& b) { b.SetSize(-5, 3); }},
                      NegativeSizeCase{"SizeHeight", [](TBitmap& b) { b.SetSize(4, INT32_MIN); }}),
    test::CaseName());

class BitmapResizeTest : public ::testing::TestWithParam<TPixelFormat> {};

// Widths that end inside a byte at 1 bit per pixel matter: the shared part must survive
// bit for bit.
TEST_P(BitmapResizeTest, KeepsFormatAndSharedPixelsNewOnesWhite) {
  TBitmap b;
  b.SetPixelFormat(GetParam());
  const Picture before = Checkered(5, 3);
  WritePicture(b, before);
  b.SetSize(7, 2);
  EXPECT_EQ(b.PixelFormat(), GetParam());
  Picture expected(7, 2, clWhite);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 5; ++x) expected.At(x, y) = before.At(x, y);
  }
  EXPECT_TRUE(SamePicture(expected, b));
  b.SetWidth(3);
  expected = Picture(3, 2, clBlack);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 3; ++x) expected.At(x, y) = before.At(x, y);
  }
  EXPECT_TRUE(SamePicture(expected, b));
}

INSTANTIATE_TEST_SUITE_P(Formats, BitmapResizeTest, ::testing::ValuesIn(test::kPixelFormats),
                         [](const auto& info) { return std::string(FormatName(info.param)); });

// ---- Pixel format ---------------------------------------------------------------------------

TEST(BitmapFormatTest, ConvertingTo24BitKeepsSizeAndPicture) {
  TBitmap b;
  WritePicture(b, Colourful(5, 3));
  b.SetPixelFormat(pf24bit);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  EXPECT_EQ(b.BitsPerPixel(), 24);
  EXPECT_EQ(b.Width(), 5);
  EXPECT_EQ(b.Height(), 3);
  EXPECT_TRUE(SamePicture(Colourful(5, 3), b));
  // Three bytes a pixel, blue first.
  const TColor c = Colourful(5, 3).At(2, 1);
  const uint8_t* p = b.ScanLine(1) + 2 * 3;
  EXPECT_EQ(p[0], GetBValue(c));
  EXPECT_EQ(p[1], GetGValue(c));
  EXPECT_EQ(p[2], GetRValue(c));
}

TEST(BitmapFormatTest, OnAnEmptyBitmapTheFormatIsRecordedForLaterSizes) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  b.SetWidth(5);
  b.SetHeight(2);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  EXPECT_EQ(b.RowStride(), 16);  // 15 bytes of pixels, padded to 4
  EXPECT_TRUE(SamePicture(Picture(5, 2, clWhite), b));
}

TEST(BitmapFormatTest, SettingTheCurrentFormatChangesNothing) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  WritePicture(b, Colourful(3, 3));
  TBitmap copy;
  copy.Assign(&b);
  b.SetPixelFormat(pf24bit);
  EXPECT_TRUE(b.SharesPixelsWith(copy));
  // The device format is the screen's, 32 bits.
  TBitmap screen;
  screen.SetSize(2, 2);
  copy.Assign(&screen);
  screen.SetPixelFormat(pfDevice);
  EXPECT_EQ(screen.PixelFormat(), pf32bit);
  EXPECT_TRUE(screen.SharesPixelsWith(copy));
}

TEST(BitmapFormatTest, UnsupportedFormatRaises) {
  TBitmap b;
  b.SetSize(2, 2);
  // A value past the formats, as a cast or a corrupt setting would give.
  EXPECT_THROW(b.SetPixelFormat(static_cast<TPixelFormat>(pf32bit + 1)), EInvalidGraphicOperation);
  EXPECT_THROW(b.SetPixelFormat(static_cast<TPixelFormat>(pf32bit + 3)), EInvalidGraphicOperation);
  EXPECT_EQ(b.PixelFormat(), pf32bit);
}

class BitmapConversionTest : public ::testing::TestWithParam<test::FormatPair> {};

TEST_P(BitmapConversionTest, KeepsBlackWhiteAndDirectColours) {
  const test::FormatPair& c = GetParam();
  const bool exact = HoldsAnyColour(c.from) && HoldsAnyColour(c.to);
  const Picture picture = exact ? Colourful(6, 3) : Checkered(6, 3);
  TBitmap b;
  b.SetPixelFormat(c.from);
  WritePicture(b, picture);
  ASSERT_TRUE(SamePicture(picture, b));
  b.SetPixelFormat(c.to);
  EXPECT_EQ(b.PixelFormat(), c.to);
  EXPECT_EQ(b.Width(), 6);
  EXPECT_EQ(b.Height(), 3);
  EXPECT_TRUE(SamePicture(picture, b));
  EXPECT_EQ(b.Palette().empty(), HoldsAnyColour(c.to));
}

INSTANTIATE_TEST_SUITE_P(Pairs, BitmapConversionTest, ::testing::ValuesIn(test::FormatPairs(false)),
                         [](const auto& info) { return test::PairName(info.param, "_to_"); });

// ---- Rows --------------------------------------------------------------------------------

TEST(BitmapScanLineTest, RowZeroIsTheTopAndRowsAreAStrideApart) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(5, 3);
  b.SetPixelColor(0, 0, clRed);
  b.SetPixelColor(4, 2, clBlue);
  const uint8_t* top = b.ScanLine(0);
  EXPECT_EQ(top[0], 0);
  EXPECT_EQ(top[2], 255);  // red is the third byte
  const uint8_t* bottom = b.ScanLine(2);
  EXPECT_EQ(bottom[4 * 3 + 0], 255);  // blue is the first byte
  EXPECT_EQ(bottom[4 * 3 + 2], 0);
  EXPECT_EQ(b.ScanLine(1) - b.ScanLine(0), b.RowStride());
  EXPECT_EQ(b.ScanLine(2) - b.ScanLine(1), b.RowStride());
  // Writing through a row shows in the pixels.
  b.ScanLine(1)[3 * 3 + 1] = 0x80;
  EXPECT_EQ(b.PixelColor(3, 1), RGB(255, 0x80, 255));
}

// Blocks on either side of the sizes where they are mapped on their own, in part or all in huge
// pages: every byte of every row is the bitmap's, from the first to the last, and stays as
// written when the bitmap is copied and the copy written.
TEST(BitmapScanLineTest, EveryRowIsWritableAtTheSizesMappedOnTheirOwn) {
  constexpr int32_t kWidth = 1024;  // 3 KiB rows in 24 bits
  constexpr int64_t kMiB = int64_t{1} << 20;
  for (const int64_t bytes : {2 * kMiB - 3 * kWidth, 2 * kMiB, 2 * kMiB + 3 * kWidth,
                              3 * kMiB + 5 * 3 * kWidth, 4 * kMiB, 4 * kMiB + 3 * kWidth}) {
    SCOPED_TRACE(std::to_string(bytes) + " bytes");
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    const auto rows = static_cast<int32_t>(bytes / (3 * kWidth));
    b.SetSizeForOverwrite(kWidth, rows);
    for (int32_t y = 0; y < rows; ++y) std::memset(b.ScanLine(y), y & 0xFF, 3 * kWidth);
    TBitmap copy;
    copy.Assign(&b);
    copy.ScanLine(rows - 1)[3 * kWidth - 1] = 0xAB;
    for (const int32_t y : {0, rows / 2, rows - 1}) {
      const uint8_t* row = b.ScanLine(y);
      EXPECT_EQ(row[0], y & 0xFF) << y;
      EXPECT_EQ(row[3 * kWidth - 1], y & 0xFF) << y;
    }
    EXPECT_EQ(copy.ScanLine(rows - 1)[3 * kWidth - 1], 0xAB);
    EXPECT_EQ(copy.ScanLine(rows - 1)[0], (rows - 1) & 0xFF);
  }
}

TEST(BitmapScanLineTest, RowsOutsideRaiseWithTheMessage) {
  TBitmap b;
  b.SetSize(4, 3);
  const TBitmap& readOnly = b;
  for (int32_t y : {-1, 3, 4, INT32_MAX, INT32_MIN}) {
    SCOPED_TRACE("row " + std::to_string(y));
    EXPECT_TRUE(
        Raises<EInvalidGraphicOperation>([&] { b.ScanLine(y); }, "Scan line index out of range"));
    EXPECT_TRUE(Raises<EInvalidGraphicOperation>([&] { readOnly.ScanLine(y); },
                                                 "Scan line index out of range"));
  }
  TBitmap empty;
  EXPECT_TRUE(
      Raises<EInvalidGraphicOperation>([&] { empty.ScanLine(0); }, "Scan line index out of range"));
}

// ---- Assign ------------------------------------------------------------------------------

TEST(BitmapAssignTest, CopiesSizeFormatPaletteAndPixelsSharingThem) {
  TBitmap source;
  source.SetPixelFormat(pf8bit);
  source.SetPalette({clRed, clLime, clBlue, clWhite});
  WritePicture(source, Picture(3, 2, clLime));
  source.SetPixelColor(2, 1, clBlue);
  TBitmap copy;
  copy.SetSize(10, 10);  // the earlier size and format must not survive
  copy.Assign(&source);
  EXPECT_EQ(copy.Width(), 3);
  EXPECT_EQ(copy.Height(), 2);
  EXPECT_EQ(copy.PixelFormat(), pf8bit);
  EXPECT_EQ(copy.Palette(), source.Palette());
  EXPECT_TRUE(copy.SharesPixelsWith(source));
  EXPECT_TRUE(SamePicture(ReadPicture(source), copy));
  // Reading rows does not unshare.
  const TBitmap& readOnly = copy;
  EXPECT_EQ(readOnly.ScanLine(1), static_cast<const TBitmap&>(source).ScanLine(1));
  EXPECT_TRUE(copy.SharesPixelsWith(source));
}

struct WriteSideCase {
  const char* name;
  bool writeToCopy;
};

class BitmapCopyOnWriteTest : public ::testing::TestWithParam<WriteSideCase> {};

TEST_P(BitmapCopyOnWriteTest, WriteThroughScanLineNeverShowsInTheOther) {
  TBitmap source;
  source.SetPixelFormat(pf24bit);
  WritePicture(source, Colourful(4, 3));
  TBitmap copy;
  copy.Assign(&source);
  TBitmap& written = GetParam().writeToCopy ? copy : source;
  TBitmap& other = GetParam().writeToCopy ? source : copy;
  uint8_t* row = written.ScanLine(1);
  row[0] = 0x12, row[1] = 0x34, row[2] = 0x56;
  EXPECT_FALSE(written.SharesPixelsWith(other));
  EXPECT_TRUE(SamePicture(Colourful(4, 3), other));
  Picture changed = Colourful(4, 3);
  changed.At(0, 1) = RGB(0x56, 0x34, 0x12);
  EXPECT_TRUE(SamePicture(changed, written));
  // Resizing or drawing on one side after the split leaves the other alone too.
  written.SetPixelColor(3, 2, clBlack);
  written.SetSize(2, 2);
  EXPECT_TRUE(SamePicture(Colourful(4, 3), other));
}

INSTANTIATE_TEST_SUITE_P(Sides, BitmapCopyOnWriteTest,
                         ::testing::Values(WriteSideCase{"WriteToCopy", true},
                                           WriteSideCase{"WriteToSource", false}),
                         test::CaseName());

TEST(BitmapAssignTest, PixelColourWriteOnASharedBitmapUnshares) {
  TBitmap source;
  WritePicture(source, Colourful(3, 3));
  TBitmap copy;
  copy.Assign(&source);
  copy.SetPixelColor(1, 1, clBlack);
  EXPECT_TRUE(SamePicture(Colourful(3, 3), source));
  EXPECT_EQ(copy.PixelColor(1, 1), clBlack);
}

TEST(BitmapAssignTest, NullOrEmptySourceMakesEmpty) {
  TBitmap b;
  WritePicture(b, Colourful(3, 2));
  b.Assign(nullptr);
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 0);
  EXPECT_TRUE(b.Empty());

  WritePicture(b, Colourful(3, 2));
  TBitmap empty;
  b.Assign(&empty);
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Width(), 0);
}

TEST(BitmapAssignTest, SelfAssignKeepsEverything) {
  TBitmap b;
  WritePicture(b, Colourful(3, 2));
  b.Assign(&b);
  EXPECT_TRUE(SamePicture(Colourful(3, 2), b));
}

// ---- Pixels of someone else --------------------------------------------------------------

// A bitmap showing the pixels of a larger frame (rows a stride apart, at an offset) reads and
// writes there; a copy made from it owns its pixels, and a new size gives it its own.
TEST(BitmapShownPixelsTest, ReadsAndWritesTheOwnersPixelsUntilItsSizeChanges) {
  constexpr int32_t kFrameW = 7, kFrameH = 5;
  std::vector<uint32_t> frame(kFrameW * kFrameH, 0x00ABCDEFu);
  TBitmap shown;
  shown.ShowPixelsOf(reinterpret_cast<uint8_t*>(&frame[kFrameW + 2]), 3, 2, kFrameW * 4);
  EXPECT_EQ(shown.Width(), 3);
  EXPECT_EQ(shown.RowStride(), kFrameW * 4);
  EXPECT_EQ(shown.PixelColor(2, 1), static_cast<TColor>(0x00EFCDAB));
  WritePicture(shown, Colourful(3, 2));
  EXPECT_TRUE(SamePicture(Colourful(3, 2), shown));
  for (int32_t y = 0; y < kFrameH; ++y)
    for (int32_t x = 0; x < kFrameW; ++x) {
      const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
      EXPECT_EQ(frame[y * kFrameW + x] != 0x00ABCDEFu, inside) << x << "," << y;
    }
  TBitmap copy;
  copy.Assign(&shown);
  EXPECT_FALSE(copy.SharesPixelsWith(shown));
  EXPECT_TRUE(SamePicture(Colourful(3, 2), copy));
  shown.SetSize(3, 3);
  const std::vector<uint32_t> before = frame;
  shown.SetPixelColor(0, 0, clBlack);
  EXPECT_EQ(frame, before) << "its own pixels after the new size";
  EXPECT_TRUE(Raises<EInvalidGraphicOperation>(
      [&] { shown.ShowPixelsOf(reinterpret_cast<uint8_t*>(frame.data()), 8, 1, kFrameW * 4); },
      "Invalid pixels to show: 8 x 1, 28 bytes a row"));
  EXPECT_EQ(shown.Height(), 3);
}

// ---- Memory limit ------------------------------------------------------------------------

// The tests set the limit themselves: it is what they test.
class BitmapMemoryTest : public ::testing::Test {
 private:
  test::MemoryLimitScope FLimit;
};

TEST_F(BitmapMemoryTest, SizeBeyondTheLimitRaisesAndLeavesTheBitmap) {
  TBitmap b;
  WritePicture(b, Colourful(4, 4));
  TBitmap::SetMemoryLimit(1000);
  const std::function<void()> grow[] = {
      [&] { b.SetSize(100, 100); },
      [&] { b.SetWidth(1000); },
      [&] { b.SetHeight(1000); },
  };
  for (const auto& action : grow) {
    EXPECT_TRUE(Raises<EOutOfResources>(action, "Out of system resources"));
    EXPECT_TRUE(SamePicture(Colourful(4, 4), b));
  }
}

TEST_F(BitmapMemoryTest, TheLimitIsInclusive) {
  TBitmap::SetMemoryLimit(1000);
  TBitmap b;
  b.SetSize(10, 25);  // 40-byte rows, exactly 1000 bytes
  EXPECT_EQ(b.Height(), 25);
  EXPECT_THROW(b.SetSize(10, 26), EOutOfResources);
  EXPECT_EQ(b.Height(), 25);
  // One byte short of 1040 bytes still refuses them.
  TBitmap::SetMemoryLimit(1039);
  EXPECT_THROW(b.SetSize(10, 26), EOutOfResources);
  TBitmap::SetMemoryLimit(1040);
  EXPECT_NO_THROW(b.SetSize(10, 26));
}

TEST_F(BitmapMemoryTest, ConversionBeyondTheLimitRaisesAndKeepsTheFormat) {
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  WritePicture(b, Checkered(20, 20));  // 400 bytes; 1600 at 32 bits
  TBitmap::SetMemoryLimit(1000);
  EXPECT_TRUE(
      Raises<EOutOfResources>([&] { b.SetPixelFormat(pf32bit); }, "Out of system resources"));
  EXPECT_EQ(b.PixelFormat(), pf8bit);
  EXPECT_TRUE(SamePicture(Checkered(20, 20), b));
}

TEST_F(BitmapMemoryTest, NegativeLimitRaises) {
  EXPECT_THROW(TBitmap::SetMemoryLimit(-1), EInvalidGraphicOperation);
}

// A deep zoom of the demo picture (about 590 MB) must work with the default limit.
TEST_F(BitmapMemoryTest, DefaultLimitAllowsALarge24BitBitmap) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(12222, 16102);
  ASSERT_FALSE(b.Empty());
  EXPECT_EQ(b.PixelColor(12221, 16101), clWhite);
  b.SetPixelColor(12221, 16101, clRed);
  EXPECT_EQ(b.PixelColor(12221, 16101), clRed);
  EXPECT_EQ(b.PixelColor(0, 0), clWhite);
  b.SetSize(0, 0);
  EXPECT_TRUE(b.Empty());
}

TEST_F(BitmapMemoryTest, DefaultLimitRefusesRunawaySizesBeforeAllocating) {
  struct Case {
    const char* name;
    TPixelFormat format;
    int32_t width, height;
  };
  const Case cases[] = {
      {"RunawayZoom32", pf32bit, 474000, 625000},
      {"RunawayZoom24", pf24bit, 474000, 625000},
      {"LargestSides", pf32bit, INT32_MAX, INT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap b;
    b.SetPixelFormat(c.format);
    EXPECT_TRUE(
        Raises<EOutOfResources>([&] { b.SetSize(c.width, c.height); }, "Out of system resources"));
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Width(), 0);
  }
}

// Even with no limit set, a block the system cannot give is refused with an error; the
// process is never left to be ended by the system.
TEST_F(BitmapMemoryTest, BlocksBeyondWhatTheSystemHasRaiseWithoutALimit) {
  TBitmap::SetMemoryLimit(std::numeric_limits<int64_t>::max());
  TBitmap b;
  WritePicture(b, Colourful(4, 4));
  b.SetPixelFormat(pf32bit);
  EXPECT_TRUE(
      Raises<EOutOfResources>([&] { b.SetSize(1 << 20, 1 << 19); }, "Out of system resources"));
  EXPECT_TRUE(SamePicture(Colourful(4, 4), b));
}

}  // namespace
}  // namespace qx
