#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Colors.h"
#include "qximageview/platform/graphics/Exceptions.h"
#include "tests/MemoryLimitScope.h"

namespace qx {
namespace {

using Bytes = std::vector<uint8_t>;

// Where the header fields lie in a BMP file.
constexpr size_t kSizeField = 2;
constexpr size_t kOffsetField = 10;
constexpr size_t kHeaderSizeField = 14;
constexpr size_t kWidthField = 18;
constexpr size_t kHeightField = 22;
constexpr size_t kPlanesField = 26;
constexpr size_t kBppField = 28;
constexpr size_t kCompressionField = 30;
constexpr size_t kImageSizeField = 34;
constexpr size_t kColorsUsedField = 46;

void Append16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Append32(Bytes& out, uint32_t v) {
  Append16(out, v & 0xFFFF);
  Append16(out, v >> 16);
}

void Put16(Bytes& out, size_t at, uint32_t v) {
  out.at(at) = static_cast<uint8_t>(v);
  out.at(at + 1) = static_cast<uint8_t>(v >> 8);
}

void Put32(Bytes& out, size_t at, uint32_t v) {
  Put16(out, at, v & 0xFFFF);
  Put16(out, at + 2, v >> 16);
}

Bytes With16(Bytes bmp, size_t at, uint32_t v) {
  Put16(bmp, at, v);
  return bmp;
}

Bytes With32(Bytes bmp, size_t at, uint32_t v) {
  Put32(bmp, at, v);
  return bmp;
}

// The stored form: byte count, then the file.
Bytes Stored(const Bytes& bmp) {
  Bytes out;
  Append32(out, static_cast<uint32_t>(bmp.size()));
  out.insert(out.end(), bmp.begin(), bmp.end());
  return out;
}

// A picture to write as a BMP file. Rows are written in the file's order; the padding after each
// row (and unused bits of its last byte) are filled with junk that a reader must ignore.
struct TestPicture {
  int32_t Width = 9;
  int32_t Height = 3;  // negative: top row stored first
  uint16_t Bpp = 24;
  std::vector<TColor> Palette = {};  // entries written to the file
  uint32_t ColorsUsed = 0;
  uint32_t HeaderSize = 40;
  uint32_t Gap = 0;  // bytes between the palette and the pixels
  // Palette index or colour of pixel (x, y), y counted from the top.
  std::function<uint32_t(int32_t x, int32_t y)> Value = {};

  int32_t Rows() const { return Height < 0 ? -Height : Height; }
  TColor Expected(int32_t x, int32_t y) const {
    const uint32_t v = Value(x, y);
    return Bpp <= 8 ? Palette.at(v) : static_cast<TColor>(v);
  }
};

Bytes Encode(const TestPicture& p) {
  const uint32_t rowSize = (static_cast<uint32_t>(p.Width) * p.Bpp + 31) / 32 * 4;
  const uint32_t imageSize = rowSize * static_cast<uint32_t>(p.Rows());
  const uint32_t offset = 14 + p.HeaderSize + 4 * static_cast<uint32_t>(p.Palette.size()) + p.Gap;
  Bytes out;
  out.push_back('B');
  out.push_back('M');
  Append32(out, offset + imageSize);
  Append32(out, 0);
  Append32(out, offset);
  Append32(out, p.HeaderSize);
  Append32(out, static_cast<uint32_t>(p.Width));
  Append32(out, static_cast<uint32_t>(p.Height));
  Append16(out, 1);
  Append16(out, p.Bpp);
  Append32(out, 0);
  Append32(out, imageSize);
  Append32(out, 2835);
  Append32(out, 2835);
  Append32(out, p.ColorsUsed);
  Append32(out, 0);
  out.resize(14 + p.HeaderSize, 0);
  for (TColor c : p.Palette) {
    out.push_back(GetBValue(c));
    out.push_back(GetGValue(c));
    out.push_back(GetRValue(c));
    out.push_back(0);
  }
  out.resize(offset, 0x5A);
  for (int32_t r = 0; r < p.Rows(); ++r) {
    const int32_t y = p.Height > 0 ? p.Rows() - 1 - r : r;
    Bytes row(rowSize, 0xA5);
    for (int32_t x = 0; x < p.Width; ++x) {
      const uint32_t v = p.Value(x, y);
      switch (p.Bpp) {
        case 1: {
          const auto mask = static_cast<uint8_t>(0x80 >> (x & 7));
          row[x / 8] = static_cast<uint8_t>((row[x / 8] & ~mask) | ((v & 1) ? mask : 0));
          break;
        }
        case 4: {
          const int shift = (x & 1) ? 0 : 4;
          row[x / 2] = static_cast<uint8_t>((row[x / 2] & ~(0xF << shift)) | ((v & 0xF) << shift));
          break;
        }
        case 8:
          row[x] = static_cast<uint8_t>(v);
          break;
        default: {
          const size_t at = static_cast<size_t>(x) * (p.Bpp / 8);
          row[at] = GetBValue(static_cast<TColor>(v));
          row[at + 1] = GetGValue(static_cast<TColor>(v));
          row[at + 2] = GetRValue(static_cast<TColor>(v));
          if (p.Bpp == 32) row[at + 3] = 0x7F;  // unused, must not leak into the colour
          break;
        }
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

std::vector<TColor> Palette1() {
  return {RGB(10, 20, 30), RGB(200, 100, 50)};
}

std::vector<TColor> Palette(int entries) {
  std::vector<TColor> palette;
  for (int i = 0; i < entries; ++i) {
    palette.push_back(RGB(static_cast<uint8_t>(i * 255 / entries), static_cast<uint8_t>(255 - i),
                          static_cast<uint8_t>(i * 37)));
  }
  return palette;
}

// Patterns whose rows all differ, so a picture read upside down or mirrored does not pass.
uint32_t Staircase(int32_t x, int32_t y) {
  return x < (y + 1) * 2 ? 1 : 0;
}
std::function<uint32_t(int32_t, int32_t)> Indices(uint32_t entries) {
  return
      [entries](int32_t x, int32_t y) { return static_cast<uint32_t>(x * 29 + y * 71) % entries; };
}
uint32_t Colours(int32_t x, int32_t y) {
  return static_cast<uint32_t>(RGB(static_cast<uint8_t>(x * 25 + 10),
                                   static_cast<uint8_t>(y * 80 + 20),
                                   static_cast<uint8_t>(x * y * 17 + 3)));
}

TestPicture Picture1(int32_t height = 3) {
  return {.Height = height, .Bpp = 1, .Palette = Palette1(), .Value = Staircase};
}
TestPicture Picture4(int32_t height = 3) {
  return {.Height = height, .Bpp = 4, .Palette = Palette(16), .Value = Indices(16)};
}
TestPicture Picture8(int32_t height = 3) {
  return {.Height = height, .Bpp = 8, .Palette = Palette(256), .Value = Indices(256)};
}
TestPicture Picture8Short(uint32_t entries) {
  return {.Bpp = 8,
          .Palette = Palette(static_cast<int>(entries)),
          .ColorsUsed = entries,
          .Value = Indices(entries)};
}
TestPicture Picture24(int32_t height = 3) {
  return {.Height = height, .Bpp = 24, .Value = Colours};
}
TestPicture Picture32(int32_t height = 3) {
  return {.Height = height, .Bpp = 32, .Value = Colours};
}

// Every read goes into a bitmap that already holds a picture, so a failed read can be seen to
// leave it alone and a good one to replace it.
class BmpReaderTest : public ::testing::Test {
 protected:
  static constexpr TColor kOldDark = RGB(12, 34, 56);
  static constexpr TColor kOldLight = RGB(200, 150, 100);

  void SetUp() override {
    Target.SetPixelFormat(pf1bit);
    Target.SetPalette({kOldDark, kOldLight});
    Target.SetSize(4, 2);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 4; ++x) Target.SetPixelColor(x, y, OldPixel(x, y));
    Before.Assign(&Target);
  }

  static TColor OldPixel(int32_t x, int32_t y) { return (x + y) % 3 ? kOldLight : kOldDark; }

  void ExpectOldPicture() const {
    ASSERT_EQ(Target.Width(), 4);
    ASSERT_EQ(Target.Height(), 2);
    EXPECT_EQ(Target.PixelFormat(), pf1bit);
    EXPECT_EQ(Target.Palette(), (std::vector<TColor>{kOldDark, kOldLight}));
    EXPECT_TRUE(Target.SharesPixelsWith(Before));
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(Target.PixelColor(x, y), OldPixel(x, y));
  }

  // Reads the data, expecting it to be rejected as not a valid picture.
  void ExpectRejected(const Bytes& stored, const std::string& what) {
    try {
      Target.ReadData(stored);
      ADD_FAILURE() << "accepted";
    } catch (const EInvalidGraphic& e) {
      const std::string message = e.Message();
      EXPECT_EQ(message.rfind("Bitmap image is not valid: ", 0), 0u) << message;
      EXPECT_NE(message.find(what), std::string::npos) << message;
    }
    ExpectOldPicture();
  }

  TBitmap Target;
  TBitmap Before;
};

// Good files.

struct GoodCase {
  const char* Name;
  TestPicture Picture;
  TPixelFormat Format;
};

void PrintTo(const GoodCase& c, std::ostream* os) {
  *os << c.Name;
}

class BmpReaderGoodTest : public BmpReaderTest, public ::testing::WithParamInterface<GoodCase> {
 protected:
  void ExpectPicture(const TBitmap& bitmap) const {
    const GoodCase& c = GetParam();
    ASSERT_EQ(bitmap.Width(), c.Picture.Width);
    ASSERT_EQ(bitmap.Height(), c.Picture.Rows());
    EXPECT_EQ(bitmap.PixelFormat(), c.Format);
    if (c.Picture.Bpp <= 8) {
      const size_t entries =
          c.Picture.ColorsUsed ? c.Picture.ColorsUsed : size_t{1} << c.Picture.Bpp;
      EXPECT_EQ(bitmap.Palette(), std::vector<TColor>(c.Picture.Palette.begin(),
                                                      c.Picture.Palette.begin() + entries));
    }
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
      for (int32_t x = 0; x < bitmap.Width(); ++x) {
        ASSERT_EQ(bitmap.PixelColor(x, y), c.Picture.Expected(x, y)) << "at " << x << ", " << y;
      }
    }
  }
};

TEST_P(BmpReaderGoodTest, StoredFormReplacesThePicture) {
  Target.ReadData(Stored(Encode(GetParam().Picture)));
  ExpectPicture(Target);
  // The old pixels, still shared with Before, were not written over.
  EXPECT_EQ(Before.PixelColor(1, 0), OldPixel(1, 0));
}

TEST_P(BmpReaderGoodTest, PlainFileReadsTheSame) {
  Target.LoadFromBmp(Encode(GetParam().Picture));
  ExpectPicture(Target);
}

TestPicture WithHeaderSize(TestPicture p, uint32_t size) {
  p.HeaderSize = size;
  return p;
}

TestPicture WithGap(TestPicture p, uint32_t gap) {
  p.Gap = gap;
  return p;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, BmpReaderGoodTest,
    ::testing::Values(
        GoodCase{"OneBitBottomUp", Picture1(), pf1bit},
        GoodCase{"OneBitTopDown", Picture1(-3), pf1bit},
        GoodCase{"OneBitSingleColour",
                 {.Bpp = 1,
                  .Palette = {RGB(9, 8, 7)},
                  .ColorsUsed = 1,
                  .Value = [](int32_t, int32_t) { return 0u; }},
                 pf1bit},
        GoodCase{"FourBitBottomUp", Picture4(), pf8bit},
        GoodCase{"FourBitTopDown", Picture4(-3), pf8bit},
        GoodCase{"FourBitShortPalette",
                 {.Bpp = 4, .Palette = Palette(10), .ColorsUsed = 10, .Value = Indices(10)},
                 pf8bit},
        GoodCase{"EightBitBottomUp", Picture8(), pf8bit},
        GoodCase{"EightBitTopDown", Picture8(-3), pf8bit},
        GoodCase{"EightBitShortPalette", Picture8Short(6), pf8bit},
        GoodCase{"TwentyFourBitBottomUp", Picture24(), pf24bit},
        GoodCase{"TwentyFourBitTopDown", Picture24(-3), pf24bit},
        GoodCase{"TwentyFourBitOnePixel",
                 {.Width = 1, .Height = 1, .Bpp = 24, .Value = Colours},
                 pf24bit},
        GoodCase{"ThirtyTwoBitBottomUp", Picture32(), pf32bit},
        GoodCase{"ThirtyTwoBitTopDown", Picture32(-3), pf32bit},
        GoodCase{"InfoHeader108", WithHeaderSize(Picture8Short(6), 108), pf8bit},
        GoodCase{"InfoHeader124", WithHeaderSize(Picture24(), 124), pf24bit},
        GoodCase{"GapBeforePixels", WithGap(Picture8Short(6), 10), pf8bit}),
    [](const ::testing::TestParamInfo<GoodCase>& info) { return std::string(info.param.Name); });

TEST_F(BmpReaderTest, ThirtyTwoBitUnusedByteIsCleared) {
  Target.LoadFromBmp(Encode(Picture32()));
  for (int32_t y = 0; y < Target.Height(); ++y) {
    const uint8_t* row = static_cast<const TBitmap&>(Target).ScanLine(y);
    for (int32_t x = 0; x < Target.Width(); ++x) EXPECT_EQ(row[x * 4 + 3], 0) << x << ", " << y;
  }
}

// Bad files.

struct BadCase {
  const char* Name;
  std::function<Bytes()> Make;  // the stored form
  const char* What;             // part of the message naming the fault
};

void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.Name;
}

class BmpReaderBadTest : public BmpReaderTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BmpReaderBadTest, IsRejectedAndLeavesThePicture) {
  ExpectRejected(GetParam().Make(), GetParam().What);
}

Bytes Good24() {
  return Encode(Picture24());
}

// A file cut to its first bytes, with the size field telling the truth about the cut.
Bytes Cut(Bytes bmp, size_t size) {
  bmp.resize(size);
  if (size >= kSizeField + 4) Put32(bmp, kSizeField, static_cast<uint32_t>(size));
  return bmp;
}

Bytes WithIndex(TestPicture p, int32_t atX, int32_t atY, uint32_t index) {
  auto inner = p.Value;
  p.Value = [=](int32_t x, int32_t y) { return x == atX && y == atY ? index : inner(x, y); };
  return Encode(p);
}

Bytes WithCount(Bytes stored, uint32_t count) {
  Put32(stored, 0, count);
  return stored;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BmpReaderBadTest,
    ::testing::Values(
        BadCase{"NoRoomForTheCount",
                [] {
                  return Bytes{1, 0, 0};
                },
                "too short for its byte count"},
        BadCase{
            "CountAboveDataSize",
            [] { return WithCount(Stored(Good24()), static_cast<uint32_t>(Good24().size() + 1)); },
            "byte count"},
        BadCase{
            "CountBelowDataSize",
            [] { return WithCount(Stored(Good24()), static_cast<uint32_t>(Good24().size() - 1)); },
            "byte count"},
        BadCase{"TooShortForTheFileHeader", [] { return Stored(Cut(Good24(), 10)); },
                "too short for its headers"},
        BadCase{"TooShortForTheInfoHeader", [] { return Stored(Cut(Good24(), 40)); },
                "too short for its headers"},
        BadCase{"BadSignature",
                [] {
                  Bytes bmp = Good24();
                  bmp[1] = 'A';
                  return Stored(bmp);
                },
                "bad signature"},
        BadCase{"FileSizeFieldTooLarge",
                [] {
                  return Stored(
                      With32(Good24(), kSizeField, static_cast<uint32_t>(Good24().size() + 1)));
                },
                "file size field"},
        BadCase{"FileSizeFieldTooSmall",
                [] {
                  return Stored(
                      With32(Good24(), kSizeField, static_cast<uint32_t>(Good24().size() - 1)));
                },
                "file size field"},
        BadCase{"InfoHeaderSize12", [] { return Stored(With32(Good24(), kHeaderSizeField, 12)); },
                "info header size 12"},
        BadCase{"ZeroWidth", [] { return Stored(With32(Good24(), kWidthField, 0)); }, "width 0"},
        BadCase{"NegativeWidth",
                [] { return Stored(With32(Good24(), kWidthField, static_cast<uint32_t>(-9))); },
                "width -9"},
        BadCase{"ZeroHeight", [] { return Stored(With32(Good24(), kHeightField, 0)); },
                "height is zero"},
        BadCase{"MostNegativeHeight",
                [] { return Stored(With32(Good24(), kHeightField, 0x80000000u)); }, "out of range"},
        BadCase{"TwoPlanes", [] { return Stored(With16(Good24(), kPlanesField, 2)); },
                "plane count 2"},
        BadCase{"SixteenBitsPerPixel", [] { return Stored(With16(Good24(), kBppField, 16)); },
                "bits per pixel 16"},
        BadCase{"CompressionOne", [] { return Stored(With32(Good24(), kCompressionField, 1)); },
                "compression 1"},
        BadCase{"PixelOffsetInsideHeaders",
                [] { return Stored(With32(Good24(), kOffsetField, 50)); }, "inside the headers"},
        BadCase{"PixelOffsetInsidePalette",
                [] { return Stored(With32(Encode(Picture8Short(6)), kOffsetField, 54 + 5 * 4)); },
                "inside the headers or palette"},
        BadCase{"PixelOffsetPastTheEnd",
                [] {
                  const Bytes bmp = Good24();
                  return Stored(With32(bmp, kOffsetField, static_cast<uint32_t>(bmp.size() + 1)));
                },
                "pixel data offset 139 is past the end"},
        BadCase{"PixelDataShortByOneByte",
                [] { return Stored(Cut(Good24(), Good24().size() - 1)); },
                "runs past the end of the data"},
        BadCase{"ImageSizeFieldTooSmall",
                [] { return Stored(With32(Good24(), kImageSizeField, 3 * 28 - 1)); },
                "image size field 83"},
        BadCase{"PaletteRunsPastTheEnd",
                [] { return Stored(With32(Encode(Picture8Short(6)), kColorsUsedField, 0)); },
                "palette runs past the end"},
        BadCase{"ColoursUsedAbove2For1Bit",
                [] { return Stored(With32(Encode(Picture1()), kColorsUsedField, 3)); },
                "colours used 3"},
        BadCase{"ColoursUsedAbove16For4Bit",
                [] { return Stored(With32(Encode(Picture4()), kColorsUsedField, 17)); },
                "colours used 17"},
        BadCase{"ColoursUsedAbove256For8Bit",
                [] { return Stored(With32(Encode(Picture8()), kColorsUsedField, 257)); },
                "colours used 257"},
        BadCase{"PaletteIndexOutOfRange1Bit",
                [] {
                  return Stored(WithIndex({.Bpp = 1,
                                           .Palette = {RGB(9, 8, 7)},
                                           .ColorsUsed = 1,
                                           .Value = [](int32_t, int32_t) { return 0u; }},
                                          8, 1, 1));
                },
                "palette index 1 at (8, 1)"},
        BadCase{"PaletteIndexOutOfRange4Bit",
                [] {
                  return Stored(WithIndex(
                      {.Bpp = 4, .Palette = Palette(10), .ColorsUsed = 10, .Value = Indices(10)}, 0,
                      2, 10));
                },
                "palette index 10 at (0, 2)"},
        BadCase{"PaletteIndexOutOfRange8Bit",
                [] { return Stored(WithIndex(Picture8Short(6), 4, 0, 200)); },
                "palette index 200 at (4, 0)"},
        // Row size times height passes 64 bits; nothing may be allocated for it.
        BadCase{"HugeSidesInATinyFile",
                [] {
                  Bytes bmp = With32(Encode(Picture32()), kWidthField, 0x7FFFFFFF);
                  Put32(bmp, kHeightField, 0x7FFFFFFF);
                  Put32(bmp, kImageSizeField, 0);
                  return Stored(bmp);
                },
                "runs past the end of the data"},
        BadCase{"HugeSidesTopDownInATinyFile",
                [] {
                  Bytes bmp = With32(Encode(Picture32()), kWidthField, 0x7FFFFFFF);
                  Put32(bmp, kHeightField, static_cast<uint32_t>(-0x7FFFFFFF));
                  Put32(bmp, kImageSizeField, 0);
                  return Stored(bmp);
                },
                "runs past the end of the data"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.Name); });

TEST_F(BmpReaderTest, PictureBeyondTheMemoryLimitIsOutOfResources) {
  const test::MemoryLimitScope limit(1024);
  const Bytes stored = Stored(Encode({.Width = 40, .Height = 40, .Bpp = 24, .Value = Colours}));
  EXPECT_THROW(Target.ReadData(stored), EOutOfResources);
  ExpectOldPicture();
}

// Every cut of a small file is rejected, whether the size field gives the cut away or not. Each
// cut is a vector of exactly its size, so a read past it shows under a memory checker.
TEST_F(BmpReaderTest, EveryCutOfAFileIsRejected) {
  const TestPicture pictures[] = {Picture1(), Picture4(-3), Picture8Short(6), Picture24(),
                                  Picture32(-3)};
  for (const TestPicture& picture : pictures) {
    const Bytes bmp = Encode(picture);
    SCOPED_TRACE("bits per pixel " + std::to_string(picture.Bpp));
    for (size_t size = 0; size < bmp.size(); ++size) {
      SCOPED_TRACE("cut to " + std::to_string(size) + " bytes");
      const Bytes plain(bmp.begin(), bmp.begin() + static_cast<std::ptrdiff_t>(size));
      EXPECT_THROW(Target.LoadFromBmp(plain), EInvalidGraphic);
      EXPECT_THROW(Target.LoadFromBmp(Cut(bmp, size)), EInvalidGraphic);
      EXPECT_THROW(Target.ReadData(Stored(Cut(bmp, size))), EInvalidGraphic);
      // The count still tells the full size.
      Bytes stored = Stored(bmp);
      stored.resize(4 + size);
      EXPECT_THROW(Target.ReadData(stored), EInvalidGraphic);
      ExpectOldPicture();
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace qx
