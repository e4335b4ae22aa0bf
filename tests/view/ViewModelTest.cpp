#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Colors.h"
#include "qximageview/platform/graphics/Exceptions.h"
#include "qximageview/view/QX_ImageEffectView.h"
#include "tests/CaseNames.h"
#include "tests/view/ViewTestSupport.h"

namespace qx {
namespace {

using test::PrintTo;
using testing_support::MakePicture;
using testing_support::PictureColor;
using testing_support::ViewOnWindow;

std::vector<TColor> Pixels(const TBitmap& b) {
  std::vector<TColor> out;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) out.push_back(b.PixelColor(x, y));
  return out;
}

// Runs f, which must raise E with the given message.
template <typename E>
void ExpectError(const std::function<void()>& f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no error raised";
  } catch (const E& e) {
    EXPECT_EQ(e.Message(), message);
  }
}

TEST(NewView, StartsWithItsDefaults) {
  TQXImageEffectView view(nullptr);
  EXPECT_EQ(view.Width(), 100);
  EXPECT_EQ(view.Height(), 150);
  EXPECT_EQ(view.ImageRect(), (TRect{0, 0, 100, 150}));
  EXPECT_EQ(view.ViewRect(), TRect{});
  EXPECT_EQ(view.ScrollPos(), TPoint{});
  EXPECT_EQ(view.SelectRect(), TRect{});
  EXPECT_EQ(view.StartPos(), TPoint{});
  EXPECT_EQ(view.LastPos(), TPoint{});
  EXPECT_EQ(view.MouseMode(), mmNone);
  EXPECT_TRUE(view.AutoSize());
  EXPECT_TRUE(view.ShowBorder());
  EXPECT_TRUE(view.KeepAspect());
  EXPECT_TRUE(view.ForceRepaint());
  EXPECT_FALSE(view.CropMode());
  EXPECT_FALSE(view.DblClkEnable());
  EXPECT_TRUE(view.UseOriginalBitmap());
  EXPECT_EQ(view.BorderWidth(), 7);
  EXPECT_EQ(view.Version(), "Version: 0.1.20");
  EXPECT_TRUE(view.ControlStyle().Contains(csOpaque));
  EXPECT_EQ(view.Canvas().Brush().Color(), clBlack);

  const TBitmap& display = view.DisplayBitmap();
  ASSERT_EQ(display.Width(), 100);
  ASSERT_EQ(display.Height(), 150);
  EXPECT_EQ(Pixels(display), std::vector<TColor>(100 * 150, clWhite));

  EXPECT_TRUE(view.Effect().OriginalBitmap->Empty());
  EXPECT_TRUE(view.Effect().WorkBitmap->Empty());
  EXPECT_TRUE(view.Effect().UseOriginalBitmap);
}

// The demo's control, 201 x 305 with a 7-pixel border, showing the 315 x 415 picture at
// natural size.
class DemoView : public ::testing::Test {
 protected:
  void SetUp() override {
    view.SetWidth(201);
    view.SetHeight(305);
    view.SetBorderWidth(7);
    picture = MakePicture();
    view.SetBitmap(picture.get());
  }
  void ExpectDisplaySize(int32_t w, int32_t h) {
    EXPECT_EQ(view.DisplayBitmap().Width(), w);
    EXPECT_EQ(view.DisplayBitmap().Height(), h);
    EXPECT_EQ(view.ImageRect(), (TRect{0, 0, w, h}));
  }
  TQXImageEffectView view{nullptr};
  std::unique_ptr<TBitmap> picture;
};

TEST_F(DemoView, ResetShowsTheOriginalAtNaturalSize) {
  ExpectDisplaySize(315, 415);
  EXPECT_EQ(view.ScrollPos(), TPoint{});
  EXPECT_EQ(Pixels(view.DisplayBitmap()), Pixels(*picture));
  EXPECT_EQ(Pixels(*view.Effect().WorkBitmap), Pixels(*picture));
}

TEST_F(DemoView, GetBitmapIsTheEnginesOriginalAndSetBitmapTakesACopy) {
  EXPECT_EQ(view.GetBitmap(), view.Effect().OriginalBitmap.get());
  EXPECT_EQ(view.Bitmap(), view.Effect().OriginalBitmap.get());
  picture->SetPixelColor(0, 0, clRed);
  EXPECT_EQ(view.GetBitmap()->PixelColor(0, 0), PictureColor(0, 0));
  EXPECT_EQ(view.DisplayBitmap().PixelColor(0, 0), PictureColor(0, 0));
}

// The form loader's way in: through the reader, without a reset.
TEST(LoadedView, PictureWrittenThroughTheReaderShowsOnlyAfterAReset) {
  TQXImageEffectView view(nullptr);
  auto picture = MakePicture();
  view.GetBitmap()->Assign(picture.get());
  EXPECT_EQ(view.DisplayBitmap().Width(), 100);
  EXPECT_EQ(view.DisplayBitmap().Height(), 150);
  EXPECT_EQ(view.ImageRect(), (TRect{0, 0, 100, 150}));
  view.DblClick();
  EXPECT_EQ(Pixels(view.DisplayBitmap()), Pixels(*picture));
  EXPECT_EQ(view.ImageRect(), (TRect{0, 0, 315, 415}));
}

struct ZoomCase {
  const char* name;
  TRect band;
  TPoint scroll;
};

class DemoZoom : public DemoView, public ::testing::WithParamInterface<ZoomCase> {};

// Factor 2 on both axes (the smaller of 2.0 and about 3.072), scrolled to R's first corner
// as given, not normalised.
TEST_P(DemoZoom, BandFillsThePictureArea) {
  const ZoomCase c = GetParam();
  view.ZoomToRect(c.band);
  ExpectDisplaySize(630, 830);
  EXPECT_EQ(view.ScrollPos(), c.scroll);
  const TBitmap& display = view.DisplayBitmap();
  for (int32_t y = 0; y < display.Height(); ++y)
    for (int32_t x = 0; x < display.Width(); ++x)
      ASSERT_EQ(display.PixelColor(x, y), PictureColor(x / 2, y / 2)) << x << ", " << y;
  EXPECT_EQ(Pixels(*view.Effect().WorkBitmap), Pixels(display));
  EXPECT_EQ(Pixels(*view.GetBitmap()), Pixels(*picture));
}

INSTANTIATE_TEST_SUITE_P(
    Bands, DemoZoom,
    ::testing::Values(ZoomCase{"LeftToRight", {50, 60, 147, 157}, {100, 120}},
                      ZoomCase{"RightToLeft", {147, 157, 50, 60}, {294, 314}},
                      ZoomCase{"RightToLeftTopDown", {147, 60, 50, 157}, {294, 120}}),
    test::CaseName());

TEST_F(DemoView, AutoSizeFalseFitsWithoutAspectAndKeepAspectWaitsForTheReset) {
  view.SetAutoSize(false);
  EXPECT_FALSE(view.AutoSize());
  EXPECT_FALSE(view.KeepAspect());
  ExpectDisplaySize(194, 298);
  EXPECT_EQ(view.ScrollPos(), TPoint{});

  view.SetKeepAspect(true);
  ExpectDisplaySize(194, 298);

  view.DblClick();
  ExpectDisplaySize(194, 256);
  EXPECT_EQ(view.ScrollPos(), TPoint{});
}

// The fit maps the current extent onto the picture area, but its factors apply to the
// original: after a 630 x 1275 zoom they are 194 / 630 and 298 / 1275, giving 97 x 97.
TEST_F(DemoView, AutoSizeFalseWhenAlreadyFalseFitsAgain) {
  view.SetAutoSize(false);
  view.ZoomToRect(TRect{50, 60, 147, 157});
  ExpectDisplaySize(630, 1275);
  EXPECT_EQ(view.ScrollPos(), (TPoint{100, 184}));
  view.SetAutoSize(false);
  ExpectDisplaySize(97, 97);
  EXPECT_EQ(view.ScrollPos(), TPoint{});
}

TEST_F(DemoView, AutoSizeTrueKeepsTheCurrentSizeUntilTheNextReset) {
  view.SetAutoSize(false);
  view.SetAutoSize(true);
  EXPECT_TRUE(view.AutoSize());
  ExpectDisplaySize(194, 298);
  view.DblClick();
  ExpectDisplaySize(315, 415);
  EXPECT_EQ(Pixels(view.DisplayBitmap()), Pixels(*picture));
}

// ShowBorder does not enter the zoom arithmetic: the border is subtracted anyway.
TEST_F(DemoView, HiddenBorderStillCountsInTheZoom) {
  view.SetShowBorder(false);
  view.ZoomToRect(TRect{50, 60, 147, 157});
  ExpectDisplaySize(630, 830);
  EXPECT_EQ(view.ScrollPos(), (TPoint{100, 120}));
}

struct TwoZooms {
  const char* name;
  bool useOriginal;
  int32_t secondW, secondH;
};

class DemoTwoZooms : public DemoView, public ::testing::WithParamInterface<TwoZooms> {};

TEST_P(DemoTwoZooms, SecondZoomStartsFromTheChosenPicture) {
  const TwoZooms c = GetParam();
  view.SetUseOriginalBitmap(c.useOriginal);
  EXPECT_EQ(view.GetUseOriginalBitmap(), c.useOriginal);
  view.ZoomToRect(TRect{10, 10, 107, 107});
  ExpectDisplaySize(630, 830);
  view.ZoomToRect(TRect{10, 10, 107, 107});
  ExpectDisplaySize(c.secondW, c.secondH);
  EXPECT_EQ(view.ScrollPos(), (TPoint{20, 20}));
  EXPECT_EQ(view.GetBitmap()->Width(), 315);
}

INSTANTIATE_TEST_SUITE_P(UseOriginalBitmap, DemoTwoZooms,
                         ::testing::Values(TwoZooms{"True", true, 630, 830},
                                           TwoZooms{"False", false, 1260, 1660}),
                         test::CaseName());

struct DegenerateBand {
  const char* name;
  TRect band;
};

class DemoDegenerateBand : public DemoView, public ::testing::WithParamInterface<DegenerateBand> {};

TEST_P(DemoDegenerateBand, RaisesDivisionByZeroAndChangesNothing) {
  view.SetUseOriginalBitmap(false);
  view.ZoomToRect(TRect{50, 60, 147, 157});
  const std::vector<TColor> display = Pixels(view.DisplayBitmap());
  const std::vector<TColor> work = Pixels(*view.Effect().WorkBitmap);
  ExpectError<EZeroDivide>([&] { view.ZoomToRect(GetParam().band); },
                           "Floating point division by zero");
  ExpectDisplaySize(630, 830);
  EXPECT_EQ(view.ScrollPos(), (TPoint{100, 120}));
  EXPECT_EQ(Pixels(view.DisplayBitmap()), display);
  EXPECT_EQ(view.Effect().WorkBitmap->Width(), 630);
  EXPECT_EQ(Pixels(*view.Effect().WorkBitmap), work);
}

INSTANTIATE_TEST_SUITE_P(Bands, DemoDegenerateBand,
                         ::testing::Values(DegenerateBand{"ZeroWidth", {50, 60, 50, 157}},
                                           DegenerateBand{"ZeroHeight", {50, 60, 147, 60}},
                                           DegenerateBand{"SinglePoint", {80, 80, 80, 80}}),
                         test::CaseName());

// A control as wide as its border has no picture area across: a zoom scales by 0 and leaves an
// empty display bitmap, which the next reset replaces.
TEST_F(DemoView, AZoomWithABorderAsWideAsTheControlEmptiesTheDisplay) {
  view.SetBorderWidth(201);
  view.ZoomToRect(TRect{10, 10, 60, 60});
  ExpectDisplaySize(0, 0);
  EXPECT_EQ(view.ScrollPos(), TPoint{});
  view.SetBorderWidth(7);
  view.DblClick();
  ExpectDisplaySize(315, 415);
}

struct EmptyPicture {
  const char* name;
  bool nullPicture;
};

class EmptyBitmapReset : public ::testing::TestWithParam<EmptyPicture> {
 protected:
  void SetUp() override {
    auto picture = MakePicture();
    w.view.SetBitmap(picture.get());
    empty = std::make_unique<TBitmap>();
  }
  void SetEmptyBitmap() { w.view.SetBitmap(GetParam().nullPicture ? nullptr : empty.get()); }
  void ExpectEverythingEmpty() {
    EXPECT_TRUE(w.view.GetBitmap()->Empty());
    EXPECT_EQ(w.view.GetBitmap()->Width(), 0);
    EXPECT_TRUE(w.view.Effect().WorkBitmap->Empty());
    EXPECT_EQ(w.view.DisplayBitmap().Width(), 0);
    EXPECT_EQ(w.view.DisplayBitmap().Height(), 0);
    EXPECT_EQ(w.view.ImageRect(), TRect{});
    EXPECT_EQ(w.view.ScrollPos(), TPoint{});
  }
  ViewOnWindow w;
  std::unique_ptr<TBitmap> empty;
};

TEST_P(EmptyBitmapReset, WithAutoSizeTheResetCompletes) {
  w.view.ZoomToRect(TRect{50, 60, 147, 157});
  w.host.RunPaintCycle();
  SetEmptyBitmap();
  ExpectEverythingEmpty();
  EXPECT_TRUE(w.host.PaintPending);
  EXPECT_EQ(w.window.InvalidRect(), w.view.BoundsRect());
}

// Steps before the fit take effect; the invalidation after it does not.
TEST_P(EmptyBitmapReset, WithoutAutoSizeTheFitRaisesInvalidOp) {
  w.view.SetAutoSize(false);
  w.view.ZoomToRect(TRect{50, 60, 147, 157});
  ASSERT_NE(w.view.ScrollPos(), TPoint{});
  w.host.RunPaintCycle();
  ASSERT_FALSE(w.host.PaintPending);
  ExpectError<EInvalidOp>([&] { SetEmptyBitmap(); }, "Invalid floating point operation");
  ExpectEverythingEmpty();
  EXPECT_FALSE(w.host.PaintPending);
  EXPECT_EQ(w.window.InvalidRect(), TRect{});
}

INSTANTIATE_TEST_SUITE_P(Pictures, EmptyBitmapReset,
                         ::testing::Values(EmptyPicture{"EmptyBitmap", false},
                                           EmptyPicture{"NoBitmap", true}),
                         test::CaseName());

// With AllowEmptyPicture (off by default) having no picture is a state: the fit leaves it, a zoom
// does nothing, and the paint draws the frame without the position thumbs.
TEST_P(EmptyBitmapReset, AllowedEmptyPictureFitsZoomsAndPaintsWithoutAnError) {
  EXPECT_FALSE(w.view.AllowEmptyPicture());
  w.view.SetAllowEmptyPicture(true);
  w.view.SetAutoSize(false);
  SetEmptyBitmap();
  ExpectEverythingEmpty();
  w.view.FitToView();
  w.view.ZoomToRect(TRect{5, 5, 40, 40});
  ExpectEverythingEmpty();
  w.host.RunPaintCycle();
  const TBitmap& s = w.window.Surface();
  const int32_t L = ViewOnWindow::kLeft, T = ViewOnWindow::kTop;
  const int32_t W = ViewOnWindow::kW, H = ViewOnWindow::kH;
  EXPECT_EQ(s.PixelColor(L + 10, T + 10), clWhite);         // picture area
  EXPECT_EQ(s.PixelColor(L + W - 4, T + H / 2), clWhite);   // right strip, no thumb
  EXPECT_EQ(s.PixelColor(L + W / 2, T + H - 4), clWhite);   // bottom strip, no thumb
  EXPECT_EQ(s.PixelColor(L + W - 3, T + H - 3), clSilver);  // corner square
  EXPECT_EQ(w.view.ViewRect(), (TRect{0, 0, W - 7, H - 7}));
}

struct WriterCase {
  const char* name;
  std::function<void(TQXImageEffectView&)> act;
  bool invalidates;
  std::function<void(TQXImageEffectView&)> before = nullptr;  // before the paint cycle
};

class Invalidation : public ::testing::TestWithParam<WriterCase> {};

// Writers that invalidate do so also when the value does not change.
TEST_P(Invalidation, MarksTheViewForTheNextPaintCycleOrNot) {
  ViewOnWindow w;
  auto picture = MakePicture();
  w.view.SetBitmap(picture.get());
  if (GetParam().before) GetParam().before(w.view);
  w.host.RunPaintCycle();
  ASSERT_FALSE(w.host.PaintPending);
  ASSERT_EQ(w.window.InvalidRect(), TRect{});
  GetParam().act(w.view);
  EXPECT_EQ(w.host.PaintPending, GetParam().invalidates);
  EXPECT_EQ(w.window.InvalidRect(), GetParam().invalidates ? w.view.BoundsRect() : TRect{});
}

INSTANTIATE_TEST_SUITE_P(
    Writers, Invalidation,
    ::testing::Values(
        WriterCase{"Reset", [](TQXImageEffectView& v) { v.DblClick(); }, true},
        WriterCase{"FittingReset", [](TQXImageEffectView& v) { v.DblClick(); }, true,
                   [](TQXImageEffectView& v) { v.SetAutoSize(false); }},
        WriterCase{"SetBitmap",
                   [](TQXImageEffectView& v) {
                     auto p = MakePicture(20, 30);
                     v.SetBitmap(p.get());
                   },
                   true},
        WriterCase{"ShowBorderUnchanged", [](TQXImageEffectView& v) { v.SetShowBorder(true); },
                   true},
        WriterCase{"ShowBorderOff", [](TQXImageEffectView& v) { v.SetShowBorder(false); }, true},
        WriterCase{"BorderWidthUnchanged", [](TQXImageEffectView& v) { v.SetBorderWidth(7); },
                   true},
        WriterCase{"BorderWidthNegative", [](TQXImageEffectView& v) { v.SetBorderWidth(-3); },
                   true},
        WriterCase{"KeepAspectUnchanged", [](TQXImageEffectView& v) { v.SetKeepAspect(true); },
                   true},
        WriterCase{"KeepAspectOff", [](TQXImageEffectView& v) { v.SetKeepAspect(false); }, true},
        WriterCase{"AutoSizeOff", [](TQXImageEffectView& v) { v.SetAutoSize(false); }, true},
        WriterCase{"AutoSizeOn", [](TQXImageEffectView& v) { v.SetAutoSize(true); }, false},
        WriterCase{"CropModeOn", [](TQXImageEffectView& v) { v.SetCropMode(true); }, false},
        WriterCase{"ForceRepaintOff", [](TQXImageEffectView& v) { v.SetForceRepaint(false); },
                   false},
        WriterCase{"DblClkEnableOn", [](TQXImageEffectView& v) { v.SetDblClkEnable(true); }, false},
        WriterCase{"UseOriginalBitmapOff",
                   [](TQXImageEffectView& v) { v.SetUseOriginalBitmap(false); }, false},
        WriterCase{"Version", [](TQXImageEffectView& v) { v.SetVersion("x"); }, false},
        WriterCase{"ZoomToRect",
                   [](TQXImageEffectView& v) {
                     v.ZoomToRect(TRect{50, 60, 147, 157});
                   },
                   false}),
    test::CaseName());

TEST(ViewReset, FiresNoDoubleClickEventWhateverTheCaller) {
  ViewOnWindow w;
  auto picture = MakePicture();
  w.view.SetBitmap(picture.get());
  int fired = 0;
  w.view.OnDblClick = [&](TComponent*) { ++fired; };

  w.view.ZoomToRect(TRect{50, 60, 147, 157});
  w.view.DblClick();
  EXPECT_EQ(w.view.DisplayBitmap().Width(), 315);

  // A double-click that the window routes to the view, with DblClkEnable at its default False.
  w.view.ZoomToRect(TRect{50, 60, 147, 157});
  const TPoint inside{ViewOnWindow::kLeft + 60, ViewOnWindow::kTop + 70};
  w.window.MousePress(mbLeft, TShiftState{ssLeft}, inside, false);
  w.window.MouseRelease(mbLeft, TShiftState{}, inside);
  w.window.MousePress(mbLeft, TShiftState{ssLeft}, inside, true);
  w.window.MouseRelease(mbLeft, TShiftState{}, inside);
  EXPECT_EQ(w.view.DisplayBitmap().Width(), 315);
  EXPECT_EQ(w.view.ScrollPos(), TPoint{});
  EXPECT_EQ(fired, 0);
}

}  // namespace
}  // namespace qx
