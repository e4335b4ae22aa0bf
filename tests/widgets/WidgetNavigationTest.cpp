// The widget's keys, wheel zoom and view history: the states they reach against the control's
// own gestures and zooms, the wheel's anchor, and the limits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <memory>
#include <string>

#include "qximageview/ImageEffectWidget.h"
#include "qximageview/platform/controls/MemoryHost.h"
#include "tests/MemoryLimitScope.h"
#include "tests/view/ViewTestSupport.h"
#include "tests/widgets/WidgetTestPictures.h"

namespace qx {
namespace {

using testing_support::MakePicture;
using testing_support::PictureColor;

constexpr int kW = 201, kH = 305;  // picture area 194 x 298

// The control itself, headless, with the same picture: the gestures' reference.
struct Reference {
  Reference() {
    window.SetBounds(0, 0, kW, kH);
    view = new TQXImageEffectView(&window);
    view->SetParent(&window);
    view->SetBounds(0, 0, kW, kH);
    view->SetBitmap(picture.get());
    host.RunPaintCycle();
  }
  std::unique_ptr<TBitmap> picture = MakePicture();
  TWinControl window{nullptr};
  TMemoryHost host{window};
  TQXImageEffectView* view = nullptr;  // owned by the window
};

// The reset without AutoSize: the picture fitted to the picture area, here keeping its aspect.
void FitWithAspect(TQXImageEffectView& v) {
  v.SetAutoSize(false);
  v.SetKeepAspect(true);
  v.DblClick();
}

struct State {
  QSize size;
  QPoint scroll;
  friend bool operator==(const State&, const State&) = default;
};
std::ostream& operator<<(std::ostream& os, const State& s) {
  return os << s.size.width() << "x" << s.size.height() << " at " << s.scroll.x() << ","
            << s.scroll.y();
}
State Of(const TQXImageEffectView& v) {
  return State{QSize(v.DisplayBitmap().Width(), v.DisplayBitmap().Height()),
               QPoint(v.ScrollPos().X, v.ScrollPos().Y)};
}

class Navigation : public ::testing::Test {
 protected:
  void SetUp() override {
    widget.resize(kW, kH);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    widget.setImage(PictureImage());
    QCoreApplication::processEvents();
  }
  State Now() const { return State{widget.displaySize(), widget.scrollPos()}; }
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(&widget, static_cast<Qt::Key>(key), mods);
  }
  // A wheel event at a widget point; true when the widget took it.
  bool Wheel(QPoint at, int angle, QPoint pixel = QPoint(),
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWheelEvent e(QPointF(at), QPointF(widget.mapToGlobal(at)), pixel, QPoint(0, angle),
                  Qt::NoButton, mods, Qt::NoScrollPhase, false);
    e.setAccepted(false);
    QApplication::sendEvent(&widget, &e);
    return e.isAccepted();
  }
  // The display pixel's colour under a widget point.
  TColor Under(QPoint p) const {
    const TBitmap& d = widget.view().DisplayBitmap();
    const int64_t x = int64_t{widget.scrollPos().x()} + p.x();
    const int64_t y = int64_t{widget.scrollPos().y()} + p.y();
    if (x < 0 || y < 0 || x >= d.Width() || y >= d.Height()) return clNone;
    return d.PixelColor(static_cast<int32_t>(x), static_cast<int32_t>(y));
  }
  QWidget* Host() { return &widget; }

  ImageEffectWidget widget;
  QSignalSpy errors{&widget, &ImageEffectWidget::errorOccurred};
};

TEST_F(Navigation, DefaultsFocusAndAccessibility) {
  EXPECT_TRUE(widget.wheelZoom());
  EXPECT_DOUBLE_EQ(widget.wheelZoomFactor(), 1.25);
  EXPECT_FALSE(widget.wheelZoomNeedsCtrl());
  EXPECT_FALSE(widget.pixelGrid());
  EXPECT_EQ(widget.pixelGridThreshold(), 8);
  EXPECT_EQ(widget.focusPolicy(), Qt::StrongFocus);
  EXPECT_FALSE(widget.accessibleName().isEmpty());
  EXPECT_FALSE(widget.accessibleDescription().isEmpty());
  // A click on the picture gives the widget the focus.
  QTest::mouseClick(Host(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
  EXPECT_TRUE(widget.hasFocus());
}

// ---- Keys --------------------------------------------------------------------------------

TEST_F(Navigation, AnArrowPansAsTheMouseDoesByATenthOfThePictureArea) {
  // At natural size a tenth of 194 is 19 display pixels: what a left drag of 12 pixels makes
  // (12 x 315 / 194 = 19.5, rounded to 19... as the pan step rounds it).
  Reference r;
  r.view->MouseDown(mbLeft, TShiftState{ssLeft}, 50, 50);
  r.view->MouseMove(TShiftState{ssLeft}, 62, 50);
  Key(Qt::Key_Right);
  EXPECT_EQ(Now(), Of(*r.view));
  EXPECT_EQ(widget.scrollPos(), QPoint(19, 0));
  Key(Qt::Key_Down);
  EXPECT_EQ(widget.scrollPos(), QPoint(19, 29));
  Key(Qt::Key_Left);
  Key(Qt::Key_Up);
  EXPECT_EQ(widget.scrollPos(), QPoint(0, 0));
  // A step past the start is dropped, as a pan step past it is.
  Key(Qt::Key_Left);
  EXPECT_EQ(widget.scrollPos(), QPoint(0, 0));
  // Near the far end: 315 - 194 = 121 is the last position; 114 + 19 is past it.
  for (int i = 0; i < 6; ++i) Key(Qt::Key_Right);
  EXPECT_EQ(widget.scrollPos().x(), 114);
  Key(Qt::Key_Right);
  EXPECT_EQ(widget.scrollPos().x(), 114);
}

TEST_F(Navigation, ShiftArrowsMoveByOnePicturePixel) {
  widget.zoomToRect(QRect(0, 0, 24, 37));  // 194 / 24: about 8 times
  const int perPixel = static_cast<int>(std::lround(widget.displaySize().width() / 315.0));
  ASSERT_EQ(perPixel, 8);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(widget.scrollPos(), QPoint(8, 8));
}

TEST_F(Navigation, PlusAndMinusZoomByTwoAboutTheCentre) {
  const QPoint centre(97, 149);
  const TColor before = Under(centre);
  Key(Qt::Key_Plus);
  EXPECT_EQ(widget.displaySize(), QSize(630, 830));
  EXPECT_EQ(Under(centre), before);
  Key(Qt::Key_Plus);
  EXPECT_EQ(widget.displaySize(), QSize(1260, 1660));
  EXPECT_EQ(Under(centre), before);
  Key(Qt::Key_Minus);
  EXPECT_EQ(widget.displaySize(), QSize(630, 830));
  EXPECT_EQ(Under(centre), before);
  Key(Qt::Key_Equal);  // + without Shift on most keyboards
  EXPECT_EQ(widget.displaySize(), QSize(1260, 1660));
  EXPECT_EQ(errors.count(), 0);
}

TEST_F(Navigation, FFitsAsAFitAfterAResetDoesAndZeroOrHomeResets) {
  Reference fitted;
  FitWithAspect(*fitted.view);
  widget.zoomToRect(QRect(10, 10, 40, 40));
  Key(Qt::Key_F);
  EXPECT_EQ(Now(), Of(*fitted.view));
  Key(Qt::Key_F);  // and again, from the fitted state
  EXPECT_EQ(Now(), Of(*fitted.view));

  Reference natural;
  widget.zoomToRect(QRect(10, 10, 40, 40));
  Key(Qt::Key_0);
  EXPECT_EQ(Now(), Of(*natural.view));
  widget.zoomToRect(QRect(10, 10, 40, 40));
  Key(Qt::Key_Home);
  EXPECT_EQ(Now(), Of(*natural.view));
}

TEST_F(Navigation, EscapeEndsABandWithoutZoomingAndErasesIt) {
  const QImage before = widget.grab().toImage();
  QTest::mousePress(Host(), Qt::RightButton, Qt::NoModifier, QPoint(20, 30));
  QMouseEvent move(QEvent::MouseMove, QPointF(90, 100), QPointF(90, 100),
                   QPointF(Host()->mapToGlobal(QPoint(90, 100))), Qt::NoButton, Qt::RightButton,
                   Qt::NoModifier);
  QApplication::sendEvent(Host(), &move);
  ASSERT_EQ(widget.view().MouseMode(), mmZoomBand);
  ASSERT_NE(widget.grab().toImage(), before) << "the band shows";
  Key(Qt::Key_Escape);
  EXPECT_EQ(widget.view().MouseMode(), mmNone);
  EXPECT_FALSE(widget.view().MouseCapture());
  EXPECT_EQ(widget.grab().toImage(), before);
  QTest::mouseRelease(Host(), Qt::RightButton, Qt::NoModifier, QPoint(90, 100));
  EXPECT_EQ(widget.displaySize(), QSize(315, 415)) << "no zoom at the release";
  // Without a band, Escape goes on to the parent.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&widget, &escape);
  EXPECT_FALSE(escape.isAccepted());
}

// ---- Wheel -------------------------------------------------------------------------------

TEST_F(Navigation, TheWheelKeepsThePicturePixelUnderThePointer) {
  widget.zoomToRect(QRect(30, 40, 97, 97));  // twice, scrolled
  for (const QPoint p : {QPoint(97, 149), QPoint(5, 7), QPoint(180, 20), QPoint(60, 280)}) {
    for (int notch : {120, 120, 240, -120, -360}) {
      const TColor before = Under(p);
      ASSERT_TRUE(Wheel(p, notch));
      // Within one screen pixel of rounding.
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx) found = Under(p + QPoint(dx, dy)) == before;
      EXPECT_TRUE(found) << "pointer " << p.x() << "," << p.y() << " notch " << notch << " size "
                         << widget.displaySize().width();
    }
  }
  EXPECT_EQ(errors.count(), 0);
}

TEST_F(Navigation, ANotchZoomsByTheFactorAndPixelDeltasInProportion) {
  ASSERT_TRUE(Wheel(QPoint(10, 10), 120));
  EXPECT_EQ(widget.displaySize(), QSize(394, 519));  // 315 x 1.25 = 393.75
  widget.reset();
  ASSERT_TRUE(Wheel(QPoint(10, 10), 15, QPoint(0, 60)));  // the pixel delta wins
  EXPECT_EQ(widget.displaySize().width(), static_cast<int>(std::lround(315 * std::sqrt(1.25))));
  widget.reset();
  widget.setWheelZoomFactor(2);
  ASSERT_TRUE(Wheel(QPoint(10, 10), 120));
  EXPECT_EQ(widget.displaySize(), QSize(630, 830));
  // A zero delta does nothing.
  const State now = Now();
  QSignalSpy changes(&widget, &ImageEffectWidget::viewChanged);
  EXPECT_TRUE(Wheel(QPoint(10, 10), 0));
  EXPECT_EQ(Now(), now);
  EXPECT_EQ(changes.count(), 0);
  // A factor that is not above 1 is refused.
  widget.setWheelZoomFactor(1);
  widget.setWheelZoomFactor(std::nan(""));
  EXPECT_EQ(widget.wheelZoomFactor(), 2);
  EXPECT_EQ(errors.count(), 2);
}

TEST_F(Navigation, PlainOrCtrlWheelAndOff) {
  widget.setWheelZoomNeedsCtrl(true);
  EXPECT_FALSE(Wheel(QPoint(10, 10), 120)) << "left to the parent";
  EXPECT_EQ(widget.displaySize(), QSize(315, 415));
  EXPECT_TRUE(Wheel(QPoint(10, 10), 120, QPoint(), Qt::ControlModifier));
  EXPECT_EQ(widget.displaySize(), QSize(394, 519));
  widget.setWheelZoom(false);
  EXPECT_FALSE(Wheel(QPoint(10, 10), 120, QPoint(), Qt::ControlModifier));
  EXPECT_EQ(widget.displaySize(), QSize(394, 519));
}

TEST_F(Navigation, ZoomingOutStopsAtTheFit) {
  Reference fitted;
  FitWithAspect(*fitted.view);
  widget.zoomToRect(QRect(0, 0, 40, 40));
  for (int i = 0; i < 30; ++i) Wheel(QPoint(50, 50), -120);
  EXPECT_EQ(widget.displaySize(), QSize(Of(*fitted.view).size));
  EXPECT_EQ(widget.scrollPos(), QPoint(0, 0));
  // At natural size a picture smaller than the area is below the fit already: no change.
  widget.setImage(PictureImage(50, 60));
  Wheel(QPoint(10, 10), -120);
  EXPECT_EQ(widget.displaySize(), QSize(50, 60));
  EXPECT_EQ(errors.count(), 0);
}

TEST_F(Navigation, ZoomingInStopsAtTheMemoryLimitWithTheViewAsItWas) {
  test::MemoryLimitScope limit(int64_t{4} * 2000 * 2000);
  int guard = 0;
  while (errors.count() == 0 && guard++ < 100) {
    const State before = Now();
    Wheel(QPoint(50, 50), 120);
    if (errors.count() > 0) {
      EXPECT_EQ(Now(), before);
    }
  }
  ASSERT_EQ(errors.count(), 1);
  EXPECT_LT(widget.displaySize().width(), 2000 * 2);
}

// ---- History -----------------------------------------------------------------------------

TEST_F(Navigation, BackAndForwardReturnToEarlierSizesAndScrollsExactly) {
  EXPECT_FALSE(widget.canGoBack());
  const State natural = Now();
  widget.zoomToRect(QRect(20, 30, 97, 97));
  const State band = Now();
  Wheel(QPoint(40, 60), 120);
  const State wheel = Now();
  Key(Qt::Key_Right);  // a pan is no step, but the step keeps where it left off
  const State panned = Now();
  Key(Qt::Key_F);
  const State fit = Now();

  widget.back();
  EXPECT_EQ(Now(), panned);
  Key(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(Now(), band);
  widget.back();
  EXPECT_EQ(Now(), natural);
  EXPECT_FALSE(widget.canGoBack());
  widget.back();
  EXPECT_EQ(Now(), natural);
  widget.forward();
  EXPECT_EQ(Now(), band);
  Key(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(Now(), panned);
  // The mouse's buttons.
  QTest::mouseClick(Host(), Qt::ForwardButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(Now(), fit);
  EXPECT_FALSE(widget.canGoForward());
  QTest::mouseClick(Host(), Qt::BackButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(Now(), panned);
  (void)wheel;

  // A new zoom after going back drops the steps ahead.
  widget.back();
  Key(Qt::Key_Plus);
  EXPECT_FALSE(widget.canGoForward());
  widget.back();
  EXPECT_EQ(Now(), band);
  EXPECT_EQ(errors.count(), 0);
}

TEST_F(Navigation, SetImageClearsTheHistory) {
  widget.zoomToRect(QRect(20, 30, 97, 97));
  ASSERT_TRUE(widget.canGoBack());
  widget.setImage(PictureImage(40, 50));
  EXPECT_FALSE(widget.canGoBack());
  EXPECT_FALSE(widget.canGoForward());
  widget.back();
  EXPECT_EQ(widget.displaySize(), QSize(40, 50));
}

}  // namespace
}  // namespace qx
