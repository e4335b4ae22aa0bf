// The paint drawn straight onto the window's surface against the paint as first written: the
// frame composed in a new white bitmap of the control's size and drawn onto the surface in one
// transfer. Every byte of the surface must agree, at the demo's size and at full-screen sizes,
// in every state the gestures reach, and a paint that fails must leave the surface as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "qximageview/platform/controls/Controls.h"
#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Canvas.h"
#include "qximageview/platform/graphics/Colors.h"
#include "qximageview/platform/graphics/Exceptions.h"
#include "qximageview/platform/graphics/RealMath.h"
#include "qximageview/view/QX_ImageEffectView.h"
#include "tests/CaseNames.h"

namespace qx {
namespace {

using test::PrintTo;

// The paint as first written, onto a copy of the surface within the paint's clip (window
// coordinates). Returns the error it stops with, if any; the surface is then untouched.
std::string BufferedPaint(const TQXImageEffectView& v, TBitmap& surface, const TRect& clip) {
  try {
    const int32_t W = v.Width(), H = v.Height(), BW = v.BorderWidth();
    TBitmap display;
    display.Assign(&v.DisplayBitmap());
    auto buffer = std::make_unique<TBitmap>();
    buffer->SetWidth(W);
    buffer->SetHeight(H);
    const TRect viewRect = v.ShowBorder()
                               ? TRect{0, 0, Clamp32(int64_t{W} - BW), Clamp32(int64_t{H} - BW)}
                               : TRect{0, 0, W, H};
    TCanvas& frame = buffer->Canvas();
    const int32_t X = v.ScrollPos().X, Y = v.ScrollPos().Y;
    frame.CopyRect(
        viewRect, display.Canvas(),
        TRect{X, Y, Clamp32(int64_t{X} + viewRect.Right), Clamp32(int64_t{Y} + viewRect.Bottom)});
    if (v.ShowBorder()) {
      const int32_t inner = Clamp32(int64_t{W} - BW), lower = Clamp32(int64_t{H} - BW);
      frame.Brush().SetColor(clWhite);
      frame.Rectangle(inner, 0, W, lower);
      frame.Rectangle(0, lower, inner, H);
      frame.Brush().SetColor(clSilver);
      frame.Rectangle(Clamp32(int64_t{inner} - 1), Clamp32(int64_t{lower} - 1), W, H);
      if (!v.AllowEmptyPicture() || display.Width() != 0) {
        const double rx = ToDouble(Divide(int64_t{W} - BW, display.Width()));
        frame.Rectangle(
            Clamp32(int64_t{RoundToInt32(Multiply(X, rx))} + 2), Clamp32(int64_t{lower} + 2),
            Clamp32(int64_t{RoundToInt32(Multiply(int64_t{X} + viewRect.Right, rx))} + 2),
            Clamp32(int64_t{H} - 2));
      }
      if (!v.AllowEmptyPicture() || display.Height() != 0) {
        const double ry = ToDouble(Divide(int64_t{H} - BW, display.Height()));
        frame.Rectangle(
            Clamp32(int64_t{inner} + 2), Clamp32(int64_t{RoundToInt32(Multiply(Y, ry))} + 2),
            Clamp32(int64_t{W} - 2),
            Clamp32(int64_t{RoundToInt32(Multiply(int64_t{Y} + viewRect.Bottom, ry))} - 2));
      }
    }
    surface.Canvas().CopyRect(clip, buffer->Canvas(), OffsetRect(clip, -v.Left(), -v.Top()));
    return {};
  } catch (const Exception& e) {
    return e.Message();
  }
}

// Every byte of every row, padding included; the first difference is named.
::testing::AssertionResult SameBytes(const TBitmap& actual, const TBitmap& expected) {
  if (actual.Width() != expected.Width() || actual.Height() != expected.Height() ||
      actual.PixelFormat() != expected.PixelFormat())
    return ::testing::AssertionFailure() << "size or format differs";
  const int bytes = std::max(1, actual.BitsPerPixel() / 8);
  const int64_t stride = actual.RowStride();
  for (int32_t y = 0; y < actual.Height(); ++y) {
    const uint8_t* a = actual.ScanLine(y);
    const uint8_t* e = expected.ScanLine(y);
    if (std::memcmp(a, e, static_cast<size_t>(stride)) == 0) continue;
    for (int64_t i = 0; i < stride; ++i) {
      if (a[i] != e[i])
        return ::testing::AssertionFailure()
               << "byte " << i % bytes << " of pixel (" << i / bytes << ", " << y
               << "): " << int{a[i]} << " instead of " << int{e[i]};
    }
  }
  return ::testing::AssertionSuccess();
}

// A picture with every byte varied, none of it in a pattern the frame's colours share.
std::unique_ptr<TBitmap> Picture(int32_t w, int32_t h, TPixelFormat format = pf24bit) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(format);
  b->SetSize(w, h);
  const int64_t stride = b->RowStride();
  for (int32_t y = 0; y < (b->Empty() ? 0 : h); ++y) {
    uint8_t* row = b->ScanLine(y);
    for (int64_t i = 0; i < stride; ++i)
      row[i] = static_cast<uint8_t>((i * 7 + y * 13 + (i * y >> 5)) ^ (y >> 3));
  }
  return b;
}

struct ViewSize {
  const char* name;
  int32_t w, h;
};

constexpr ViewSize kSizes[] = {
    {"Demo201x305", 201, 305}, {"FullHd1920x1080", 1920, 1080}, {"Uhd3840x2160", 3840, 2160}};

// The view at (10, 12) on a window 30 wider and 40 taller, after a first paint.
struct Scene {
  explicit Scene(const ViewSize& size) {
    window.SetColor(RGB(10, 200, 30));
    window.SetBounds(0, 0, size.w + 30, size.h + 40);
    view.SetBounds(10, 12, size.w, size.h);
    view.SetParent(&window);
    window.PaintCycle();
  }
  int32_t W() const { return view.Width(); }
  int32_t H() const { return view.Height(); }
  // A left-button drag inside the picture area, by (dx, dy) in steps.
  void Pan(int32_t dx, int32_t dy) {
    const TPoint from{view.Left() + W() / 2, view.Top() + H() / 2};
    window.MousePress(mbLeft, TShiftState{ssLeft}, from, false);
    for (int step = 1; step <= 4; ++step)
      window.MouseMoveTo(TShiftState{ssLeft},
                         TPoint{from.X + dx * step / 4, from.Y + dy * step / 4});
    window.MouseRelease(mbLeft, TShiftState{}, TPoint{from.X + dx, from.Y + dy});
  }
  TWinControl window{nullptr};
  TQXImageEffectView view{nullptr};
};

struct FrameState {
  const char* name;
  std::function<void(Scene&)> setup;
  bool fails = false;  // the paint stops with an error
};

void Natural(Scene& s) {
  auto p = Picture(s.W() * 5 / 4, s.H() * 5 / 4);
  s.view.SetBitmap(p.get());
}

// From natural size, a band half the picture area's size from (x, y): 200 %, held as a
// stretch not yet made, scrolled to (2x, 2y).
void ZoomTwiceAt(Scene& s, int32_t x, int32_t y) {
  Natural(s);
  s.view.ZoomToRect(TRect{x, y, x + (s.W() - 7) / 2, y + (s.H() - 7) / 2});
}

void Zoomed(Scene& s) {
  ZoomTwiceAt(s, s.W() / 5, s.H() / 6);
}

const FrameState kStates[] = {
    {"NaturalSize", Natural},
    {"SmallerThanTheView",
     [](Scene& s) {
       auto p = Picture(s.W() / 2, s.H() / 3);
       s.view.SetBitmap(p.get());
     }},
    {"Zoomed", Zoomed},
    {"ZoomedRightToLeft",
     [](Scene& s) {
       Natural(s);
       s.view.ZoomToRect(TRect{s.W() / 2 + 40, s.H() / 2 + 30, s.W() / 5, s.H() / 4});
     }},
    {"LargestZoom",
     [](Scene& s) {
       auto p = Picture(40, 30);
       s.view.SetBitmap(p.get());
       s.view.ZoomToRect(TRect{10, 8, 15, 13});
     }},
    {"PannedAtNaturalSize", [](Scene& s) { Natural(s), s.Pan(-41, -23); }},
    {"PannedWhenZoomed", [](Scene& s) { Zoomed(s), s.Pan(37, 19); }},
    {"PartlyPastTheEnd", [](Scene& s) { ZoomTwiceAt(s, s.W(), s.H()); }},
    {"WhollyPastTheEnd", [](Scene& s) { ZoomTwiceAt(s, s.W() * 3 / 2, s.H() * 3 / 2); }},
    {"BeforeTheStart", [](Scene& s) { ZoomTwiceAt(s, -s.W() / 4, -s.H() / 5); }},
    {"FittedWithoutAspect", [](Scene& s) { Natural(s), s.view.SetAutoSize(false); }},
    {"NeverReset",
     [](Scene& s) {
       auto p = Picture(s.W(), s.H());
       s.view.GetBitmap()->Assign(p.get());
     }},
    {"NoBorder", [](Scene& s) { s.view.SetShowBorder(false), Natural(s); }},
    {"NoBorderZoomedPastTheEnd",
     [](Scene& s) {
       s.view.SetShowBorder(false);
       ZoomTwiceAt(s, s.W(), s.H());
     }},
    {"NoBorderEmptyPicture",
     [](Scene& s) {
       s.view.SetShowBorder(false);
       s.view.SetBitmap(nullptr);
     }},
    {"BorderOfZero", [](Scene& s) { Natural(s), s.view.SetBorderWidth(0); }},
    {"BorderWiderThanTheView", [](Scene& s) { Natural(s), s.view.SetBorderWidth(s.W() + 9); }},
    {"BorderWiderOnBothSides",
     [](Scene& s) { Natural(s), s.view.SetBorderWidth(std::max(s.W(), s.H()) + 5); }},
    {"BorderOfTheWholeRange",
     [](Scene& s) { Natural(s), s.view.SetBorderWidth(std::numeric_limits<int32_t>::max()); },
     true},
    {"NegativeBorder", [](Scene& s) { Natural(s), s.view.SetBorderWidth(-25); }},
    {"TinyPicture",
     [](Scene& s) {
       auto p = Picture(1, 1);
       s.view.SetBitmap(p.get());
     }},
    {"TinyPictureFitted",
     [](Scene& s) {
       auto p = Picture(2, 3);
       s.view.SetBitmap(p.get());
       s.view.SetAutoSize(false);
     }},
    {"EightBitPicture",
     [](Scene& s) {
       auto p = Picture(s.W() + 3, s.H() - 5, pf8bit);
       s.view.SetBitmap(p.get());
     }},
    {"ThirtyTwoBitPictureZoomed",
     [](Scene& s) {
       auto p = Picture(s.W() / 3, s.H() / 3, pf32bit);
       s.view.SetBitmap(p.get());
       s.view.ZoomToRect(TRect{20, 30, 20 + s.W() / 4, 30 + s.H() / 4});
     }},
    {"PartlyOffTheWindow", [](Scene& s) { Natural(s), s.view.SetLeft(-30), s.view.SetTop(25); }},
    {"TwentyFourBitSurface",
     [](Scene& s) { s.window.Surface().SetPixelFormat(pf24bit), Zoomed(s); }},
    {"EmptyPicture", [](Scene& s) { s.view.SetBitmap(nullptr); }, true},
    {"EmptyPictureAllowed",
     [](Scene& s) {
       s.view.SetAllowEmptyPicture(true);
       s.view.SetBitmap(nullptr);
     }},
    {"HeightZeroAllowed",
     [](Scene& s) {
       TBitmap empty;
       empty.SetSize(40, 0);
       s.view.SetAllowEmptyPicture(true);
       s.view.SetBitmap(&empty);
     }},
    {"WidthZero",
     [](Scene& s) {
       TBitmap empty;
       empty.SetSize(0, 40);
       s.view.SetBitmap(&empty);
     },
     true},
    {"HeightZero",
     [](Scene& s) {
       TBitmap empty;
       empty.SetSize(40, 0);
       s.view.SetBitmap(&empty);
     },
     true},
    {"WidthZeroAndBorderAsWideAsTheView",
     [](Scene& s) {
       TBitmap empty;
       empty.SetSize(0, 40);
       s.view.SetBitmap(&empty);
       s.view.SetBorderWidth(s.W());
     },
     true},
    // Scrolled so far that a thumb's end passes the 32-bit range.
    {"ThumbOutOfRange",
     [](Scene& s) {
       auto p = Picture(1, 1);
       s.view.SetBitmap(p.get());
       const double factor = std::min(s.W() - 7, s.H() - 7) / 5.0;
       const auto left = static_cast<int32_t>(1.9e9 / factor);
       s.view.ZoomToRect(TRect{left, 0, left + 5, 5});
     },
     true},
};

class FrameEquivalence : public ::testing::TestWithParam<std::tuple<ViewSize, FrameState>> {};

TEST_P(FrameEquivalence, SurfaceBytesEqualTheBufferedPaint) {
  const auto& [size, state] = GetParam();
  Scene s(size);
  state.setup(s);
  try {
    s.window.PaintCycle();  // what the setup left to paint
  } catch (const Exception&) {
  }
  const TRect bounds = IntersectRect(s.view.BoundsRect(), s.window.ClientRect());
  // The lower right part of the view, strips and corner included, as a paint cycle's clip.
  const TRect part = IntersectRect(TRect{s.view.Left() + s.W() / 3, s.view.Top() + s.H() / 3,
                                         s.view.Left() + s.W(), s.view.Top() + s.H()},
                                   s.window.ClientRect());
  for (const bool whole : {true, false}) {
    SCOPED_TRACE(whole ? "repaint" : "paint cycle of a part");
    TBitmap expected;
    expected.Assign(&s.window.Surface());
    const std::string expectedError = BufferedPaint(s.view, expected, whole ? bounds : part);
    std::string error;
    try {
      if (whole) {
        s.view.Repaint();
      } else {
        s.window.InvalidateRect(part);
        s.window.PaintCycle();
      }
    } catch (const Exception& e) {
      error = e.Message();
    }
    EXPECT_EQ(error, expectedError);
    EXPECT_EQ(!error.empty(), state.fails) << error;
    ASSERT_TRUE(SameBytes(s.window.Surface(), expected));
  }
}

INSTANTIATE_TEST_SUITE_P(States, FrameEquivalence,
                         ::testing::Combine(::testing::ValuesIn(kSizes),
                                            ::testing::ValuesIn(kStates)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

// A paint may keep what it copied from the display bitmap for the paints after it: every change
// that gives the display bitmap other pixels, of the same size or not, must show in the next
// frame. The steps run one after another on one view, each followed by a repaint whose bytes
// must equal the buffered paint of that state.
TEST(FrameEquivalence, EachChangeOfTheDisplayBitmapShowsInTheNextFrame) {
  Scene s(kSizes[0]);
  const TRect band{30, 40, 30 + (s.W() - 7) / 2, 40 + (s.H() - 7) / 2};
  auto first = Picture(s.W() * 5 / 4, s.H() * 5 / 4);
  // The same size as the first, other bytes: a zoom of it has the first one's sizes and maps.
  auto second = Picture(s.W() * 5 / 4, s.H() * 5 / 4);
  for (int32_t y = 0; y < second->Height(); ++y) {
    uint8_t* row = second->ScanLine(y);
    for (int32_t x = 0; x < second->Width() * 3; ++x) row[x] ^= static_cast<uint8_t>(0x5A + x);
  }
  const struct {
    const char* name;
    std::function<void()> change;
  } steps[] = {
      {"first picture zoomed", [&] { s.view.SetBitmap(first.get()), s.view.ZoomToRect(band); }},
      {"panned", [&] { s.Pan(23, 17); }},
      {"zoomed again",
       [&] {
         s.view.ZoomToRect(TRect{10, 10, 80, 110});
       }},
      {"reset", [&] { s.view.DblClick(); }},
      {"the same band again", [&] { s.view.ZoomToRect(band); }},
      {"another picture of the same size, the same band",
       [&] { s.view.SetBitmap(second.get()), s.view.ZoomToRect(band); }},
      {"the working picture changed and zoomed from",
       [&] {
         s.view.SetUseOriginalBitmap(false);
         s.view.GetBitmap()->Assign(first.get());
         s.view.DblClick();
         s.view.ZoomToRect(band);
       }},
      {"zoomed out smoothly and in again",
       [&] {
         s.view.SetSmoothZoomOut(true);
         s.view.ZoomToSize(s.W() / 3, s.H() / 3, TPoint{0, 0});
         s.view.ZoomToRect(TRect{5, 5, 40, 60});
       }},
      {"an enlargement too large to keep",
       [&] {
         s.view.ZoomToSize(s.W() * 12, s.H() * 12, TPoint{s.W() * 5, s.H() * 5});
       }},
      {"narrowed and heightened, so that its distinct rows hold fewer bytes than the picture",
       [&] {
         s.view.ZoomToSize(s.W() / 3, s.H() * 6, TPoint{0, s.H()});
       }},
      {"back to a small one",
       [&] {
         s.view.ZoomToSize(s.W() * 2, s.H() * 2, TPoint{9, 9});
       }},
      {"the picture removed",
       [&] { s.view.SetAllowEmptyPicture(true), s.view.SetBitmap(nullptr); }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    s.window.PaintCycle();
    TBitmap expected;
    expected.Assign(&s.window.Surface());
    ASSERT_EQ(BufferedPaint(s.view, expected, s.view.BoundsRect()), "");
    s.view.Repaint();
    ASSERT_TRUE(SameBytes(s.window.Surface(), expected));
  }
}

}  // namespace
}  // namespace qx
