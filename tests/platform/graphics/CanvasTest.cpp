#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Canvas.h"
#include "qximageview/platform/graphics/Colors.h"
#include "qximageview/platform/graphics/Exceptions.h"
#include "tests/CaseNames.h"
#include "tests/platform/graphics/TestPictures.h"

namespace qx {
namespace {

using test::FormatName;
using test::HoldsAnyColour;
using test::Picture;
using test::PrintTo;
using test::ReadPicture;
using test::SamePicture;
using test::WritePicture;

Picture RandomPicture(std::mt19937& random, int32_t width, int32_t height) {
  std::uniform_int_distribution<int> byte(0, 255);
  Picture p(width, height, clBlack);
  for (TColor& c : p.Pixels) {
    c = RGB(static_cast<uint8_t>(byte(random)), static_cast<uint8_t>(byte(random)),
            static_cast<uint8_t>(byte(random)));
  }
  return p;
}

// Every pixel names its own coordinates, so a copy shows where each pixel came from.
constexpr TColor CoordinateColour(int32_t x, int32_t y) {
  return RGB(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0x5A);
}

Picture CoordinatePicture(int32_t width, int32_t height) {
  Picture p(width, height, clBlack);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) p.At(x, y) = CoordinateColour(x, y);
  }
  return p;
}

void MakeBitmap(TBitmap& b, TPixelFormat format, const Picture& p) {
  b.SetPixelFormat(format);
  WritePicture(b, p);
}

// ---- ClipRect and copy mode ------------------------------------------------------------------

TEST(CanvasBasicsTest, ClipRectOfABitmapCanvasFollowsTheBitmap) {
  TBitmap b;
  b.SetSize(7, 4);
  EXPECT_EQ(b.Canvas().ClipRect(), Rect(0, 0, 7, 4));
  b.SetSize(3, 9);  // the canvas made before the resize sees the new size
  EXPECT_EQ(b.Canvas().ClipRect(), Rect(0, 0, 3, 9));
  b.SetSize(0, 0);
  EXPECT_EQ(b.Canvas().ClipRect(), TRect{});
}

TEST(CanvasBasicsTest, CopyModeStartsAsSourceCopyAndRefusesUnknownOperations) {
  TBitmap b;
  EXPECT_EQ(b.Canvas().CopyMode(), cmSrcCopy);
  EXPECT_THROW(b.Canvas().SetCopyMode(0x00EE0086), EInvalidGraphicOperation);
  EXPECT_EQ(b.Canvas().CopyMode(), cmSrcCopy);
}

TEST(CanvasBasicsTest, PixelOutsideTheCanvasIsMinusOneAndWritesNothing) {
  TBitmap b;
  b.SetSize(3, 2);
  b.Canvas().SetPixel(1, 1, clRed);
  EXPECT_EQ(b.Canvas().Pixel(1, 1), clRed);
  for (TPoint p : {Point(-1, 0), Point(3, 0), Point(0, 2), Point(INT32_MAX, INT32_MIN)}) {
    EXPECT_EQ(b.Canvas().Pixel(p.X, p.Y), -1) << p;
    b.Canvas().SetPixel(p.X, p.Y, clRed);
  }
  Picture expected(3, 2, clWhite);
  expected.At(1, 1) = clRed;
  EXPECT_TRUE(SamePicture(expected, b));
}

// ---- Rectangle ---------------------------------------------------------------------------

struct RectangleCase {
  const char* name;
  TRect corners;  // as passed: X1, Y1, X2, Y2
  int32_t penWidth = 1;
  TPenStyle pen = psSolid;
  TBrushStyle brush = bsSolid;
};

// What a rectangle should cover, worked out pixel by pixel: inside the normalised
// half-open rectangle, pen where the pixel is closer than the pen width to an edge,
// brush elsewhere.
Picture ExpectedRectangle(const RectangleCase& c, int32_t w, int32_t h, TColor background,
                          TColor pen, TColor brush) {
  const TRect r = NormalizedRect(c.corners);
  Picture p(w, h, background);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      if (!PtInRect(r, Point(x, y))) continue;
      const int64_t edge = std::min({int64_t{x} - r.Left, int64_t{r.Right} - 1 - x,
                                     int64_t{y} - r.Top, int64_t{r.Bottom} - 1 - y});
      const bool ring = c.pen == psSolid && edge < std::max(1, c.penWidth);
      if (ring)
        p.At(x, y) = pen;
      else if (c.brush == bsSolid)
        p.At(x, y) = brush;
    }
  }
  return p;
}

const RectangleCase kRectangleCases[] = {
    {"Inside", Rect(1, 1, 6, 5)},
    {"CornersInReverseOrder", Rect(6, 5, 1, 1)},
    {"MixedCorners", Rect(6, 1, 1, 5)},
    {"TouchingEveryEdge", Rect(0, 0, 8, 6)},
    {"PastLeftAndTopIsClipped", Rect(-3, -2, 4, 3)},
    {"PastRightAndBottomIsClipped", Rect(5, 3, 12, 9)},
    {"CoveringTheWholeBitmap", Rect(-1, -1, 9, 7)},
    {"OnePixel", Rect(3, 2, 4, 3)},
    {"OneColumn", Rect(3, 1, 4, 5)},
    {"TwoByTwoIsAllRing", Rect(2, 2, 4, 4)},
    {"ZeroWidthDrawsNothing", Rect(3, 1, 3, 5)},
    {"ZeroHeightDrawsNothing", Rect(1, 4, 6, 4)},
    {"EntirelyOutside", Rect(9, 0, 12, 3)},
    {"HugeCoordinates", Rect(INT32_MIN, INT32_MIN, INT32_MAX, 3)},
    {"WidePen", Rect(0, 0, 8, 6), 2},
    {"WidePenOnANarrowRectangle", Rect(1, 1, 4, 6), 2},
    {"ClearPenFillsEverything", Rect(1, 1, 6, 5), 1, psClear},
    {"ClearBrushDrawsOnlyTheRing", Rect(1, 1, 6, 5), 1, psSolid, bsClear},
};

class CanvasRectangleTest : public ::testing::TestWithParam<TPixelFormat> {};

TEST_P(CanvasRectangleTest, EveryPixelMatchesTheExpectation) {
  for (const RectangleCase& c : kRectangleCases) {
    SCOPED_TRACE(c.name);
    TBitmap b;
    MakeBitmap(b, GetParam(), Picture(8, 6, clWhite));
    TCanvas& canvas = b.Canvas();
    canvas.Pen().SetColor(clBlack);
    canvas.Pen().SetWidth(c.penWidth);
    canvas.Pen().SetStyle(c.pen);
    canvas.Brush().SetColor(clRed);
    canvas.Brush().SetStyle(c.brush);
    canvas.Rectangle(c.corners);
    EXPECT_TRUE(SamePicture(ExpectedRectangle(c, 8, 6, clWhite, clBlack, clRed), b));
  }
}

// Every width from one pixel to wider than the row copies' fixed moves, and heights that give
// the rows between the top and bottom edges, at a few columns of a wider bitmap.
TEST_P(CanvasRectangleTest, EveryWidthAndHeightMatchesTheExpectation) {
  constexpr int32_t kW = 48, kH = 9;
  for (int32_t width = 1; width <= 40; ++width) {
    for (int32_t height = 1; height <= 6; ++height) {
      for (int32_t left : {0, 1, 3}) {
        for (int32_t penWidth : {1, 2}) {
          const RectangleCase c{"", Rect(left, 1, left + width, 1 + height), penWidth};
          SCOPED_TRACE(testing::Message()
                       << width << " x " << height << " at " << left << ", pen " << penWidth);
          TBitmap b;
          MakeBitmap(b, GetParam(), Picture(kW, kH, clWhite));
          TCanvas& canvas = b.Canvas();
          canvas.Pen().SetColor(clBlack);
          canvas.Pen().SetWidth(penWidth);
          canvas.Brush().SetColor(clRed);
          canvas.Rectangle(c.corners);
          ASSERT_TRUE(SamePicture(ExpectedRectangle(c, kW, kH, clWhite, clBlack, clRed), b));
        }
      }
    }
  }
}

// Three colours are needed to tell pen, brush and background apart, so no 1-bit case.
INSTANTIATE_TEST_SUITE_P(Formats, CanvasRectangleTest, ::testing::Values(pf8bit, pf24bit, pf32bit),
                         [](const auto& info) { return std::string(FormatName(info.param)); });

TEST(CanvasFillRectTest, FillsTheHalfOpenRectangleClippedWithTheBrush) {
  TBitmap b;
  b.SetSize(6, 4);
  b.Canvas().Brush().SetColor(clBlue);
  b.Canvas().FillRect(Rect(4, 3, -2, 1));  // corners in either order, past the left edge
  Picture expected(6, 4, clWhite);
  expected.Fill(Rect(0, 1, 4, 3), clBlue);
  EXPECT_TRUE(SamePicture(expected, b));
  b.Canvas().Brush().SetStyle(bsClear);
  b.Canvas().FillRect(Rect(0, 0, 6, 4));
  EXPECT_TRUE(SamePicture(expected, b));
}

// ---- CopyRect and Draw -------------------------------------------------------------------

struct CopyCase {
  const char* name;
  TRect dest;
  TRect source;
};

// Source 6 x 5 with coordinate colours onto a grey 9 x 7 target.
const CopyCase kEqualSizeCopies[] = {
    {"Inside", Rect(2, 1, 6, 4), Rect(1, 1, 5, 4)},
    {"WholeSourceAtOrigin", Rect(0, 0, 6, 5), Rect(0, 0, 6, 5)},
    {"PastTargetEdgesIsClipped", Rect(6, 4, 12, 9), Rect(0, 0, 6, 5)},
    {"PastTargetLeftAndTop", Rect(-2, -3, 4, 2), Rect(0, 0, 6, 5)},
    {"SourcePastItsRightAndBottom", Rect(0, 0, 6, 6), Rect(3, 2, 9, 8)},
    {"SourcePastItsLeftAndTop", Rect(1, 1, 7, 7), Rect(-2, -3, 4, 3)},
    {"SourceEntirelyOutside", Rect(0, 0, 3, 3), Rect(6, 0, 9, 3)},
};

class CanvasCopyRectTest : public ::testing::TestWithParam<CopyCase> {};

// Pixel for pixel; target pixels whose source lies outside the source bitmap, or that lie
// outside the target, stay as they were.
TEST_P(CanvasCopyRectTest, EqualSizesCopyPixelForPixel) {
  const CopyCase& c = GetParam();
  TBitmap source, target;
  MakeBitmap(source, pf32bit, CoordinatePicture(6, 5));
  MakeBitmap(target, pf32bit, Picture(9, 7, clGray));
  target.Canvas().CopyRect(c.dest, source.Canvas(), c.source);
  Picture expected(9, 7, clGray);
  for (int32_t y = c.dest.Top; y < c.dest.Bottom; ++y) {
    for (int32_t x = c.dest.Left; x < c.dest.Right; ++x) {
      const int32_t sx = x - c.dest.Left + c.source.Left, sy = y - c.dest.Top + c.source.Top;
      if (expected.Contains(x, y) && sx >= 0 && sx < 6 && sy >= 0 && sy < 5) {
        expected.At(x, y) = CoordinateColour(sx, sy);
      }
    }
  }
  EXPECT_TRUE(SamePicture(expected, target));
}

INSTANTIATE_TEST_SUITE_P(Table, CanvasCopyRectTest, ::testing::ValuesIn(kEqualSizeCopies),
                         test::CaseName());

TEST(CanvasCopyRectTest, DrawCopiesTheWholeBitmapAtItsOwnSize) {
  TBitmap source, target;
  MakeBitmap(source, pf24bit, CoordinatePicture(4, 3));
  MakeBitmap(target, pf32bit, Picture(6, 5, clGray));
  target.Canvas().Draw(-1, 3, source);
  Picture expected(6, 5, clGray);
  for (int32_t y = 3; y < 5; ++y) {
    for (int32_t x = 0; x < 3; ++x) expected.At(x, y) = CoordinateColour(x + 1, y - 3);
  }
  EXPECT_TRUE(SamePicture(expected, target));
}

// An overlapping copy within one bitmap reads the pixels as they were before the copy.
TEST(CanvasCopyRectTest, OverlappingCopyWithinOneBitmapReadsTheOldPixels) {
  TBitmap b;
  MakeBitmap(b, pf24bit, CoordinatePicture(6, 4));
  b.Canvas().CopyRect(Rect(1, 1, 6, 4), b.Canvas(), Rect(0, 0, 5, 3));
  Picture expected = CoordinatePicture(6, 4);
  for (int32_t y = 1; y < 4; ++y) {
    for (int32_t x = 1; x < 6; ++x) expected.At(x, y) = CoordinateColour(x - 1, y - 1);
  }
  EXPECT_TRUE(SamePicture(expected, b));
}

class CanvasFormatCopyTest : public ::testing::TestWithParam<test::FormatPair> {};

// Copies between formats convert: any colour between 24 and 32 bits, black and white always,
// and the primaries wherever the default 8-bit palette holds them.
TEST_P(CanvasFormatCopyTest, CopyRectAndStretchDrawConvertColours) {
  const test::FormatPair& c = GetParam();
  std::mt19937 random(7);
  Picture picture;
  if (HoldsAnyColour(c.from) && HoldsAnyColour(c.to)) {
    picture = RandomPicture(random, 5, 3);
  } else if (c.from == pf1bit || c.to == pf1bit) {
    picture = Picture(5, 3, clWhite);
    for (int32_t i = 0; i < 15; i += 2) picture.Pixels[static_cast<size_t>(i)] = clBlack;
  } else {
    const TColor palette[] = {clBlack, clWhite, clRed, clLime, clBlue};
    picture = Picture(5, 3, clBlack);
    for (size_t i = 0; i < picture.Pixels.size(); ++i) picture.Pixels[i] = palette[i % 5];
  }
  TBitmap source, target;
  MakeBitmap(source, c.from, picture);
  ASSERT_TRUE(SamePicture(picture, source));
  MakeBitmap(target, c.to, Picture(5, 3, clWhite));
  target.Canvas().CopyRect(Rect(0, 0, 5, 3), source.Canvas(), Rect(0, 0, 5, 3));
  EXPECT_TRUE(SamePicture(picture, target)) << "CopyRect";
  MakeBitmap(target, c.to, Picture(5, 3, clWhite));
  target.Canvas().StretchDraw(Rect(0, 0, 5, 3), source);
  EXPECT_TRUE(SamePicture(picture, target)) << "StretchDraw";
}

INSTANTIATE_TEST_SUITE_P(Pairs, CanvasFormatCopyTest, ::testing::ValuesIn(test::FormatPairs(true)),
                         [](const auto& info) { return test::PairName(info.param, "_onto_"); });

struct RopCase {
  const char* name;
  TCopyMode mode;
  TColor expected;  // for source 0x123456 onto target 0x0F0F0F
};

class CanvasCopyModeTest : public ::testing::TestWithParam<RopCase> {};

TEST_P(CanvasCopyModeTest, BlockTransfersApplyTheCopyMode) {
  for (TPixelFormat format : {pf24bit, pf32bit}) {
    SCOPED_TRACE(FormatName(format));
    TBitmap source, target;
    MakeBitmap(source, format, Picture(2, 1, 0x123456));
    MakeBitmap(target, format, Picture(3, 1, 0x0F0F0F));
    target.Canvas().SetCopyMode(GetParam().mode);
    target.Canvas().Draw(0, 0, source);
    Picture expected(3, 1, 0x0F0F0F);
    expected.Fill(Rect(0, 0, 2, 1), GetParam().expected);
    EXPECT_TRUE(SamePicture(expected, target));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CanvasCopyModeTest,
                         ::testing::Values(RopCase{"SrcCopy", cmSrcCopy, 0x123456},
                                           RopCase{"SrcInvert", cmSrcInvert, 0x123456 ^ 0x0F0F0F},
                                           RopCase{"NotSrcCopy", cmNotSrcCopy,
                                                   ~0x123456 & 0xFFFFFF},
                                           RopCase{"DstInvert", cmDstInvert, ~0x0F0F0F & 0xFFFFFF},
                                           RopCase{"Blackness", cmBlackness, clBlack},
                                           RopCase{"Whiteness", cmWhiteness, clWhite}),
                         test::CaseName());

// ---- StretchDraw -------------------------------------------------------------------------

struct StretchCase {
  const char* name;
  int32_t sourceWidth, sourceHeight;
  TRect dest;
  // Source pixel expected at target (x, y).
  std::function<TPoint(int32_t x, int32_t y)> from;
};

const StretchCase kStretchCases[] = {
    {"EqualSizeIsAnExactCopy", 5, 4, Rect(0, 0, 5, 4), [](int x, int y) { return Point(x, y); }},
    {"EqualSizeOffset", 5, 4, Rect(2, 1, 7, 5), [](int x, int y) { return Point(x - 2, y - 1); }},
    {"EnlargeByTwoRepeatsPixels", 3, 2, Rect(0, 0, 6, 4),
     [](int x, int y) { return Point(x / 2, y / 2); }},
    {"EnlargeByThreeRepeatsPixels", 3, 2, Rect(0, 0, 9, 6),
     [](int x, int y) { return Point(x / 3, y / 3); }},
    {"EnlargeByTwoAcrossOnly", 3, 4, Rect(0, 0, 6, 4),
     [](int x, int y) { return Point(x / 2, y); }},
    {"MirroredAcross", 5, 4, Rect(5, 0, 0, 4), [](int x, int y) { return Point(4 - x, y); }},
    {"MirroredDown", 5, 4, Rect(0, 4, 5, 0), [](int x, int y) { return Point(x, 3 - y); }},
    {"MirroredBothWays", 5, 4, Rect(5, 4, 0, 0), [](int x, int y) { return Point(4 - x, 3 - y); }},
    {"MirroredAndEnlargedByTwo", 3, 2, Rect(6, 0, 0, 4),
     [](int x, int y) { return Point(2 - x / 2, y / 2); }},
    {"EnlargedPastTheTargetIsClipped", 3, 2, Rect(-3, -3, 9, 5),
     [](int x, int y) { return Point((x + 3) / 4, (y + 3) / 4); }},
};

class CanvasStretchTest : public ::testing::TestWithParam<StretchCase> {};

TEST_P(CanvasStretchTest, TargetPixelsAreTheExpectedSourcePixels) {
  const StretchCase& c = GetParam();
  for (TPixelFormat format : {pf24bit, pf32bit}) {
    SCOPED_TRACE(FormatName(format));
    TBitmap source, target;
    MakeBitmap(source, format, CoordinatePicture(c.sourceWidth, c.sourceHeight));
    MakeBitmap(target, pf32bit, Picture(9, 6, clGray));
    target.Canvas().StretchDraw(c.dest, source);
    Picture expected(9, 6, clGray);
    const TRect area = NormalizedRect(c.dest);
    for (int32_t y = std::max(area.Top, 0); y < std::min(area.Bottom, 6); ++y) {
      for (int32_t x = std::max(area.Left, 0); x < std::min(area.Right, 9); ++x) {
        const TPoint s = c.from(x, y);
        expected.At(x, y) = CoordinateColour(s.X, s.Y);
      }
    }
    EXPECT_TRUE(SamePicture(expected, target));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CanvasStretchTest, ::testing::ValuesIn(kStretchCases),
                         test::CaseName());

// Nearest neighbour: the target is the source sampled on one column map and one row map, both
// non-decreasing; shrinking only drops source lines, so neither map repeats a line.
TEST(CanvasStretchPropertyTest, ShrinkingDropsWholeSourceLines) {
  std::mt19937 sizes(2024);
  for (int round = 0; round < 60; ++round) {
    std::uniform_int_distribution<int> side(1, 40);
    const int32_t sw = side(sizes), sh = side(sizes);
    const int32_t dw = std::uniform_int_distribution<int>(1, sw)(sizes);
    const int32_t dh = std::uniform_int_distribution<int>(1, sh)(sizes);
    SCOPED_TRACE(std::to_string(sw) + " x " + std::to_string(sh) + " onto " + std::to_string(dw) +
                 " x " + std::to_string(dh));
    TBitmap source, target;
    MakeBitmap(source, pf24bit, CoordinatePicture(sw, sh));
    MakeBitmap(target, pf24bit, Picture(dw, dh, clBlack));
    target.Canvas().StretchDraw(Rect(0, 0, dw, dh), source);
    std::vector<int> column(static_cast<size_t>(dw), -1), row(static_cast<size_t>(dh), -1);
    bool consistent = true;
    for (int32_t y = 0; y < dh && consistent; ++y) {
      for (int32_t x = 0; x < dw && consistent; ++x) {
        const TColor c = target.PixelColor(x, y);
        const int sx = GetRValue(c), sy = GetGValue(c);
        consistent = GetBValue(c) == 0x5A && sx < sw && sy < sh;
        if (column[static_cast<size_t>(x)] < 0) column[static_cast<size_t>(x)] = sx;
        if (row[static_cast<size_t>(y)] < 0) row[static_cast<size_t>(y)] = sy;
        consistent =
            consistent && column[static_cast<size_t>(x)] == sx && row[static_cast<size_t>(y)] == sy;
      }
    }
    ASSERT_TRUE(consistent) << "a target pixel is no source pixel of its row and column map";
    EXPECT_TRUE(std::is_sorted(column.begin(), column.end()) &&
                std::adjacent_find(column.begin(), column.end()) == column.end());
    EXPECT_TRUE(std::is_sorted(row.begin(), row.end()) &&
                std::adjacent_find(row.begin(), row.end()) == row.end());
  }
}

TEST(CanvasStretchPropertyTest, ResizedPicturesHoldOnlySourceColours) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> side(1, 24);
    const int32_t sw = side(random), sh = side(random);
    const int32_t dw = side(random), dh = side(random);
    const Picture picture = RandomPicture(random, sw, sh);
    const std::set<TColor> colours(picture.Pixels.begin(), picture.Pixels.end());
    TBitmap source, target;
    MakeBitmap(source, pf24bit, picture);
    MakeBitmap(target, pf32bit, Picture(dw, dh, clBlack));
    target.Canvas().StretchDraw(Rect(0, 0, dw, dh), source);
    int foreign = 0;
    for (int32_t y = 0; y < dh; ++y) {
      for (int32_t x = 0; x < dw; ++x) foreign += colours.count(target.PixelColor(x, y)) == 0;
    }
    EXPECT_EQ(foreign, 0) << sw << " x " << sh << " onto " << dw << " x " << dh;
  }
}

// ---- DrawFocusRect -------------------------------------------------------------------------

class CanvasFocusRectTest : public ::testing::TestWithParam<TPixelFormat> {};

bool OnRing(const TRect& r, int32_t x, int32_t y) {
  return PtInRect(r, Point(x, y)) &&
         (x == r.Left || x == r.Right - 1 || y == r.Top || y == r.Bottom - 1);
}

TEST_P(CanvasFocusRectTest, DrawingTwiceRestoresEveryPixelAndTouchesOnlyTheEdges) {
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> coordinate(-4, 16);
    std::uniform_int_distribution<int> side(1, 10);
    TRect r;
    switch (seed % 4) {
      case 0:  // a line one pixel high
        r = Rect(coordinate(random), coordinate(random), 0, 0);
        r.Right = r.Left + side(random), r.Bottom = r.Top + 1;
        break;
      case 1:  // a line one pixel wide, corners swapped
        r = Rect(coordinate(random), coordinate(random), 0, 0);
        r = Rect(r.Left + 1, r.Top + side(random), r.Left, r.Top);
        break;
      default:
        r = Rect(coordinate(random), coordinate(random), coordinate(random), coordinate(random));
    }
    TBitmap b;
    b.SetPixelFormat(GetParam());
    Picture picture = RandomPicture(random, 12, 9);
    if (GetParam() == pf1bit) {
      for (TColor& c : picture.Pixels) c = (c & 1) ? clWhite : clBlack;
    }
    WritePicture(b, picture);
    const Picture before = ReadPicture(b);
    b.Canvas().DrawFocusRect(r);
    const Picture once = ReadPicture(b);
    for (int32_t y = 0; y < 9; ++y) {
      for (int32_t x = 0; x < 12; ++x) {
        if (once.At(x, y) != before.At(x, y)) {
          EXPECT_TRUE(OnRing(NormalizedRect(r), x, y)) << "changed " << Point(x, y) << " off " << r;
        }
      }
    }
    b.Canvas().DrawFocusRect(r);
    EXPECT_TRUE(SamePicture(before, b)) << r;
  }
}

TEST_P(CanvasFocusRectTest, InvertsAlternatePixelsOfTheEdges) {
  TBitmap b;
  b.SetPixelFormat(GetParam());
  b.SetSize(8, 6);
  b.Canvas().DrawFocusRect(Rect(1, 1, 7, 5));
  int changed = 0;
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      const bool inverted = b.PixelColor(x, y) != clWhite;
      if (inverted) {
        ++changed;
        EXPECT_EQ(b.PixelColor(x, y), clBlack) << Point(x, y);
        EXPECT_TRUE(OnRing(Rect(1, 1, 7, 5), x, y)) << Point(x, y);
      }
      // Dotted: no two neighbours along an edge are both inverted.
      if (inverted && x + 1 < 8) {
        EXPECT_EQ(b.PixelColor(x + 1, y), clWhite) << Point(x, y);
      }
      if (inverted && y + 1 < 6) {
        EXPECT_EQ(b.PixelColor(x, y + 1), clWhite) << Point(x, y);
      }
    }
  }
  EXPECT_EQ(changed, 8);  // half of the 16 edge pixels
}

// A line w pixels wide: the ring w deep inside the rectangle (all of a thinner one), each pixel
// inverted where its w x w square, counted from the canvas's origin, is an even one. Drawing it
// again restores every pixel.
TEST_P(CanvasFocusRectTest, AWiderLineInvertsSquareDotsOfItsWidthInsideAndDrawingTwiceRestores) {
  const auto cell = [](int32_t v, int32_t w) { return v >= 0 ? v / w : -((-v + w - 1) / w); };
  for (const int32_t w : {1, 2, 3}) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      SCOPED_TRACE("width " + std::to_string(w) + ", seed " + std::to_string(seed));
      std::mt19937 random(seed);
      std::uniform_int_distribution<int> coordinate(-4, 16);
      const TRect r = NormalizedRect(
          Rect(coordinate(random), coordinate(random), coordinate(random), coordinate(random)));
      TBitmap b;
      b.SetPixelFormat(GetParam());
      Picture picture = RandomPicture(random, 14, 11);
      if (GetParam() == pf1bit) {
        for (TColor& c : picture.Pixels) c = (c & 1) ? clWhite : clBlack;
      }
      WritePicture(b, picture);
      const Picture before = ReadPicture(b);
      b.Canvas().DrawFocusRect(r, w);
      const Picture once = ReadPicture(b);
      int wrong = 0;
      for (int32_t y = 0; y < 11; ++y)
        for (int32_t x = 0; x < 14; ++x) {
          const bool ring = PtInRect(r, Point(x, y)) && (x < r.Left + w || x >= r.Right - w ||
                                                         y < r.Top + w || y >= r.Bottom - w);
          const bool dot = ((cell(x, w) + cell(y, w)) & 1) == 0;
          if ((once.At(x, y) != before.At(x, y)) != (ring && dot) && wrong++ < 4)
            ADD_FAILURE() << Point(x, y) << (ring && dot ? " not inverted" : " inverted") << " by "
                          << r;
        }
      b.Canvas().DrawFocusRect(r, w);
      EXPECT_TRUE(SamePicture(before, b)) << r;
    }
  }
}

TEST_P(CanvasFocusRectTest, RectanglesWithoutAreaDrawNothing) {
  for (TRect r : {Rect(2, 2, 2, 6), Rect(1, 3, 7, 3), Rect(4, 4, 4, 4)}) {
    TBitmap b;
    b.SetPixelFormat(GetParam());
    b.SetSize(8, 6);
    b.Canvas().DrawFocusRect(r);
    EXPECT_TRUE(SamePicture(Picture(8, 6, clWhite), b)) << r;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, CanvasFocusRectTest, ::testing::ValuesIn(test::kPixelFormats),
                         [](const auto& info) { return std::string(FormatName(info.param)); });

// ---- Row padding ---------------------------------------------------------------------------

// Drawing must stay inside the pixels of each row: the bytes (and, at 1 bit per pixel, the
// bits) after the last pixel hold sentinels that every operation must leave alone.
constexpr uint8_t kSentinel = 0xA5;

void PutSentinels(TBitmap& b) {
  const int64_t used = int64_t{b.Width()} * b.BitsPerPixel();
  for (int32_t y = 0; y < b.Height(); ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int64_t i = (used + 7) / 8; i < b.RowStride(); ++i) row[i] = kSentinel;
    if (used % 8) {
      const uint8_t mask = static_cast<uint8_t>(0xFF >> (used % 8));
      row[used / 8] = static_cast<uint8_t>((row[used / 8] & ~mask) | (kSentinel & mask));
    }
  }
}

::testing::AssertionResult SentinelsSurvive(const TBitmap& b) {
  const int64_t used = int64_t{b.Width()} * b.BitsPerPixel();
  for (int32_t y = 0; y < b.Height(); ++y) {
    const uint8_t* row = b.ScanLine(y);
    for (int64_t i = (used + 7) / 8; i < b.RowStride(); ++i) {
      if (row[i] != kSentinel) {
        return ::testing::AssertionFailure()
               << "row " << y << " padding byte " << i << " is " << int{row[i]};
      }
    }
    if (used % 8) {
      const uint8_t mask = static_cast<uint8_t>(0xFF >> (used % 8));
      if ((row[used / 8] & mask) != (kSentinel & mask)) {
        return ::testing::AssertionFailure() << "row " << y << " padding bits changed";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

struct PaddingOp {
  const char* name;
  std::function<void(TCanvas& target, TBitmap& self, TBitmap& source)> draw;
};

const PaddingOp kPaddingOps[] = {
    {"RectanglePastEveryEdge", [](TCanvas& c, TBitmap&, TBitmap&) { c.Rectangle(-2, -2, 8, 7); }},
    {"RectangleEndingAtTheLastColumn",
     [](TCanvas& c, TBitmap&, TBitmap&) { c.Rectangle(1, 1, 5, 4); }},
    {"WidePenRectangle",
     [](TCanvas& c, TBitmap&, TBitmap&) {
       c.Pen().SetWidth(3);
       c.Rectangle(2, 0, 9, 4);
     }},
    {"FillRectPastTheRightEdge",
     [](TCanvas& c, TBitmap&, TBitmap&) { c.FillRect(Rect(3, -1, 100, 9)); }},
    {"CopyRectPastTheRightEdge",
     [](TCanvas& c, TBitmap&, TBitmap& s) {
       c.CopyRect(Rect(2, 0, 10, 8), s.Canvas(), Rect(0, 0, 8, 8));
     }},
    {"CopyRectInverting",
     [](TCanvas& c, TBitmap&, TBitmap& s) {
       c.SetCopyMode(cmSrcInvert);
       c.CopyRect(Rect(-1, 0, 7, 8), s.Canvas(), Rect(0, 0, 8, 8));
     }},
    {"CopyRectWithinTheBitmap",
     [](TCanvas& c, TBitmap& self, TBitmap&) {
       c.CopyRect(Rect(1, 0, 6, 4), self.Canvas(), Rect(0, 0, 5, 4));
     }},
    {"StretchDrawEnlargingPastEveryEdge",
     [](TCanvas& c, TBitmap&, TBitmap& s) { c.StretchDraw(Rect(-3, -3, 13, 13), s); }},
    {"StretchDrawMirrored",
     [](TCanvas& c, TBitmap&, TBitmap& s) { c.StretchDraw(Rect(9, 0, -1, 4), s); }},
    {"StretchDrawShrinking",
     [](TCanvas& c, TBitmap&, TBitmap& s) { c.StretchDraw(Rect(0, 0, 5, 4), s); }},
    {"DrawAtANegativeOffset", [](TCanvas& c, TBitmap&, TBitmap& s) { c.Draw(-1, -1, s); }},
    {"FocusRectPastEveryEdge",
     [](TCanvas& c, TBitmap&, TBitmap&) { c.DrawFocusRect(Rect(-1, -1, 6, 5)); }},
    {"FocusRectOnTheBitmapsEdges",
     [](TCanvas& c, TBitmap&, TBitmap&) { c.DrawFocusRect(Rect(0, 0, 5, 4)); }},
    {"PixelJustPastTheRow", [](TCanvas& c, TBitmap&, TBitmap&) { c.SetPixel(5, 0, clBlack); }},
};

struct PaddingCase {
  TPixelFormat format;
  const PaddingOp* op;
};

std::ostream& operator<<(std::ostream& os, const PaddingCase& c) {
  return os << FormatName(c.format) << '_' << c.op->name;
}

std::vector<PaddingCase> AllPaddingCases() {
  std::vector<PaddingCase> cases;
  for (TPixelFormat f : {pf1bit, pf8bit, pf24bit}) {
    for (const PaddingOp& op : kPaddingOps) cases.push_back({f, &op});
  }
  return cases;
}

class CanvasPaddingTest : public ::testing::TestWithParam<PaddingCase> {};

// Width 5: 15 bytes and 1 pad byte at 24 bits, 3 pad bytes at 8 bits, 27 pad bits at 1 bit.
TEST_P(CanvasPaddingTest, DrawingLeavesRowPaddingAlone) {
  std::mt19937 random(11);
  TBitmap source, target;
  MakeBitmap(source, pf32bit, RandomPicture(random, 8, 8));
  target.SetPixelFormat(GetParam().format);
  target.SetSize(5, 4);
  ASSERT_GT(target.RowStride() * 8, int64_t{5} * target.BitsPerPixel());
  PutSentinels(target);
  ASSERT_TRUE(SentinelsSurvive(target));
  target.Canvas().Brush().SetColor(clBlack);
  GetParam().op->draw(target.Canvas(), target, source);
  EXPECT_TRUE(SentinelsSurvive(target));
}

INSTANTIATE_TEST_SUITE_P(Table, CanvasPaddingTest, ::testing::ValuesIn(AllPaddingCases()),
                         [](const auto& info) {
                           std::ostringstream os;
                           os << info.param;
                           return os.str();
                         });

}  // namespace
}  // namespace qx
