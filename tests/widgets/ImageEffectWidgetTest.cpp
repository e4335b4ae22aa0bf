#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <memory>
#include <random>
#include <string>

#include "qximageview/ImageEffectWidget.h"
#include "qximageview/platform/controls/Controls.h"
#include "qximageview/platform/controls/MemoryHost.h"
#include "qximageview/platform/graphics/Bitmap.h"
#include "tests/CaseNames.h"
#include "tests/view/ViewTestSupport.h"
#include "tests/widgets/WidgetTestPictures.h"

namespace qx {
namespace {

using test::PrintTo;
using testing_support::MakePicture;
using testing_support::PictureColor;

// The view as the control itself shows it: headless, on a window of the widget's size, given
// the same picture the same way.
struct ReferenceView {
  ReferenceView(int w, int h, const TBitmap* picture, bool autoSize = true) {
    window.SetBounds(0, 0, w, h);
    view = new TQXImageEffectView(&window);
    view->SetParent(&window);
    view->SetBounds(0, 0, w, h);
    view->SetAutoSize(autoSize);
    view->SetBitmap(picture);
  }
  const TBitmap& Frame() {
    host.RunPaintCycle();
    return window.Surface();
  }

  TWinControl window{nullptr};
  TMemoryHost host{window};
  TQXImageEffectView* view = nullptr;  // owned by the window
};

QImage Grab(QWidget& widget) {
  return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The first pixel where the widget's picture and the frame differ; empty when they are equal.
std::string FirstDifference(const QImage& grabbed, const TBitmap& frame) {
  if (grabbed.width() != frame.Width() || grabbed.height() != frame.Height()) {
    return "size " + std::to_string(grabbed.width()) + "x" + std::to_string(grabbed.height()) +
           " vs " + std::to_string(frame.Width()) + "x" + std::to_string(frame.Height());
  }
  for (int y = 0; y < grabbed.height(); ++y)
    for (int x = 0; x < grabbed.width(); ++x) {
      const QRgb g = grabbed.pixel(x, y);
      const TColor f = frame.PixelColor(x, y);
      if (qRed(g) != GetRValue(f) || qGreen(g) != GetGValue(f) || qBlue(g) != GetBValue(f)) {
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " +
               std::to_string(g & 0xFFFFFF) + " vs " + std::to_string(f);
      }
    }
  return "";
}

QRect ToQ(const TRect& r) {
  return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

// A widget shown on the offscreen screen, with its errors caught by a spy (so no message box).
class WidgetTest : public ::testing::Test {
 protected:
  void Show(int w, int h) {
    widget.resize(w, h);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QCoreApplication::processEvents();
  }
  // The widget takes its events itself.
  QWidget* Host() { return &widget; }

  ImageEffectWidget widget;
  QSignalSpy errors{&widget, &ImageEffectWidget::errorOccurred};
};

// ---- What the widget shows -----------------------------------------------------------------

struct FrameCase {
  const char* name;
  int w, h;
  bool autoSize;
};

class WidgetFrameTest : public WidgetTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(WidgetFrameTest, PixelsEqualTheViewsFrameForTheSameSizeAndPicture) {
  const FrameCase& c = GetParam();
  Show(c.w, c.h);
  widget.setAutoSize(c.autoSize);
  widget.setImage(PictureImage());
  const std::unique_ptr<TBitmap> picture = MakePicture();
  ReferenceView reference(c.w, c.h, picture.get(), c.autoSize);
  EXPECT_EQ(FirstDifference(Grab(widget), reference.Frame()), "");

  // And after a zoom, the same way.
  widget.zoomToRect(QRect(20, 30, 60, 40));
  reference.view->ZoomToRect(TRect{20, 30, 80, 70});
  reference.view->Invalidate();
  EXPECT_EQ(FirstDifference(Grab(widget), reference.Frame()), "");
  EXPECT_EQ(errors.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WidgetFrameTest,
                         ::testing::Values(FrameCase{"DemoSize", 201, 305, true},
                                           FrameCase{"LargerThanThePicture", 400, 480, true},
                                           FrameCase{"FittedWithoutAutoSize", 260, 180, false}),
                         test::CaseName());

TEST_F(WidgetTest, FillsItsSizeInLayoutsAndSplittersAndFollowsEachResize) {
  QSplitter splitter;
  auto* left = new QWidget;
  splitter.addWidget(left);
  auto* holder = new QWidget;
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* inLayout = new ImageEffectWidget;
  QSignalSpy layoutErrors(inLayout, &ImageEffectWidget::errorOccurred);
  layout->addWidget(inLayout);
  splitter.addWidget(holder);
  inLayout->setImage(PictureImage());
  splitter.resize(500, 300);
  splitter.setSizes({200, 300});
  splitter.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&splitter));
  for (const int leftWidth : {200, 120, 350}) {
    splitter.setSizes({leftWidth, 500 - leftWidth - splitter.handleWidth()});
    QCoreApplication::processEvents();
    const QSize size = inLayout->size();
    ASSERT_GT(size.width(), 0);
    EXPECT_EQ(inLayout->view().Width(), size.width());
    EXPECT_EQ(inLayout->view().Height(), size.height());
    EXPECT_EQ(inLayout->pictureArea(), QRect(0, 0, size.width() - 7, size.height() - 7));
    EXPECT_EQ(inLayout->view().ViewRect(), TRect(0, 0, size.width() - 7, size.height() - 7));
    const std::unique_ptr<TBitmap> picture = MakePicture();
    ReferenceView reference(size.width(), size.height(), picture.get());
    EXPECT_EQ(FirstDifference(Grab(*inLayout), reference.Frame()), "") << leftWidth;
  }
  EXPECT_EQ(layoutErrors.count(), 0);
}

TEST(WidgetNeverShown, GrabShowsTheViewsFrameInEitherOrderOfResizeAndSetImage) {
  const std::unique_ptr<TBitmap> picture = MakePicture();
  for (const bool resizeFirst : {true, false}) {
    ImageEffectWidget widget;
    QSignalSpy errors(&widget, &ImageEffectWidget::errorOccurred);
    if (resizeFirst) widget.resize(230, 170);
    widget.setImage(PictureImage());
    if (!resizeFirst) widget.resize(230, 170);
    ReferenceView reference(230, 170, picture.get());
    EXPECT_EQ(FirstDifference(Grab(widget), reference.Frame()), "") << resizeFirst;
    EXPECT_EQ(errors.count(), 0);
  }
}

TEST_F(WidgetTest, PictureAreaFollowsAResizeBeforeThePaint) {
  widget.resize(300, 200);
  EXPECT_EQ(widget.pictureArea(), QRect(0, 0, 293, 193));
  widget.setShowBorder(false);
  EXPECT_EQ(widget.pictureArea(), QRect(0, 0, 300, 200));
}

TEST_F(WidgetTest, ANullImageEmptiesTheWidgetWithoutAnError) {
  Show(120, 90);
  widget.setImage(PictureImage());
  widget.setAutoSize(false);
  widget.setImage(QImage());
  EXPECT_TRUE(widget.image().isNull());
  EXPECT_EQ(widget.displaySize(), QSize(0, 0));
  const QImage grabbed = Grab(widget);
  // The picture area is white; the frame's corner square still shows.
  EXPECT_EQ(grabbed.pixel(10, 10), qRgb(255, 255, 255));
  EXPECT_EQ(grabbed.pixel(116, 86), qRgb(192, 192, 192));
  widget.fitToView();
  widget.zoomToRect(QRect(5, 5, 20, 20));
  EXPECT_EQ(errors.count(), 0);
}

// ---- Zoom: the slot, a real band and the control agree -------------------------------------

TEST_F(WidgetTest, ZoomToRectAndARightButtonBandGiveTheControlsZoom) {
  Show(240, 260);
  widget.setImage(PictureImage());
  ImageEffectWidget banded;
  QSignalSpy bandErrors(&banded, &ImageEffectWidget::errorOccurred);
  banded.resize(240, 260);
  banded.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&banded));
  banded.setImage(PictureImage());
  const std::unique_ptr<TBitmap> picture = MakePicture();
  ReferenceView reference(240, 260, picture.get());
  reference.Frame();

  const QRect band(30, 40, 90, 70);
  widget.zoomToRect(band);
  QWidget* host = &banded;
  QTest::mousePress(host, Qt::RightButton, Qt::NoModifier, band.topLeft());
  QTest::mouseMove(host, band.center());
  QTest::mouseMove(host, band.topLeft() + QPoint(band.width(), band.height()));
  QTest::mouseRelease(host, Qt::RightButton, Qt::NoModifier,
                      band.topLeft() + QPoint(band.width(), band.height()));
  reference.view->ZoomToRect(TRect{30, 40, 120, 110});

  const QSize expectedSize(reference.view->DisplayBitmap().Width(),
                           reference.view->DisplayBitmap().Height());
  const QPoint expectedScroll(reference.view->ScrollPos().X, reference.view->ScrollPos().Y);
  EXPECT_EQ(widget.displaySize(), expectedSize);
  EXPECT_EQ(widget.scrollPos(), expectedScroll);
  EXPECT_EQ(banded.displaySize(), expectedSize);
  EXPECT_EQ(banded.scrollPos(), expectedScroll);
  EXPECT_EQ(banded.view().MouseMode(), mmNone);
  EXPECT_EQ(errors.count() + bandErrors.count(), 0);
}

// ---- Signals -------------------------------------------------------------------------------

// Spies on every change signal of a widget.
struct SignalCounts {
  explicit SignalCounts(ImageEffectWidget& w)
      : view(&w, &ImageEffectWidget::viewChanged),
        selection(&w, &ImageEffectWidget::selectionChanged),
        autoSize(&w, &ImageEffectWidget::autoSizeChanged),
        showBorder(&w, &ImageEffectWidget::showBorderChanged),
        keepAspect(&w, &ImageEffectWidget::keepAspectChanged),
        borderWidth(&w, &ImageEffectWidget::borderWidthChanged),
        cropMode(&w, &ImageEffectWidget::cropModeChanged),
        forceRepaint(&w, &ImageEffectWidget::forceRepaintChanged),
        dblClkEnable(&w, &ImageEffectWidget::dblClkEnableChanged),
        useOriginal(&w, &ImageEffectWidget::useOriginalBitmapChanged) {}
  void Clear() {
    for (QSignalSpy* s : All()) s->clear();
  }
  int Total() {
    int n = 0;
    for (QSignalSpy* s : All()) n += static_cast<int>(s->count());
    return n;
  }
  std::vector<QSignalSpy*> All() {
    return {&view,        &selection, &autoSize,     &showBorder,   &keepAspect,
            &borderWidth, &cropMode,  &forceRepaint, &dblClkEnable, &useOriginal};
  }
  QSignalSpy view, selection, autoSize, showBorder, keepAspect, borderWidth, cropMode, forceRepaint,
      dblClkEnable, useOriginal;
};

TEST_F(WidgetTest, ViewChangedOncePerZoomFitResetAndPanStepAndNotWhenNothingChanges) {
  Show(200, 220);
  SignalCounts spies(widget);
  widget.setImage(PictureImage());
  EXPECT_EQ(spies.view.count(), 1) << "setImage";
  QCoreApplication::processEvents();  // the paint
  spies.Clear();

  widget.reset();  // already at the reset state
  EXPECT_EQ(spies.Total(), 0) << "reset of a reset view";

  widget.zoomToRect(QRect(10, 10, 100, 100));
  EXPECT_EQ(spies.view.count(), 1) << "zoomToRect";
  widget.fitToView();
  EXPECT_EQ(spies.view.count(), 2) << "fitToView";
  widget.reset();
  EXPECT_EQ(spies.view.count(), 3) << "reset";
  QCoreApplication::processEvents();
  spies.Clear();

  // A pan: each step that moves the picture is one change; a press and a step that is
  // dropped (it would leave the picture) are none.
  QWidget* host = Host();
  QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  EXPECT_EQ(spies.Total(), 0) << "press";
  QTest::mouseMove(host, QPoint(110, 112));
  EXPECT_EQ(spies.view.count(), 1) << "step";
  QTest::mouseMove(host, QPoint(120, 124));
  EXPECT_EQ(spies.view.count(), 2) << "second step";
  const QPoint scrolled = widget.scrollPos();
  EXPECT_GT(scrolled.x(), 0);
  QTest::mouseMove(host, QPoint(5, 124));  // far left of the picture's start: dropped
  EXPECT_EQ(widget.scrollPos().x(), scrolled.x());
  EXPECT_EQ(spies.view.count(), 2) << "dropped step";
  QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, QPoint(5, 124));
  QCoreApplication::processEvents();
  EXPECT_EQ(spies.view.count(), 2) << "release";

  // A band shorter than the threshold zooms nothing.
  spies.Clear();
  QTest::mousePress(host, Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
  QTest::mouseMove(host, QPoint(52, 90));
  QTest::mouseRelease(host, Qt::RightButton, Qt::NoModifier, QPoint(52, 90));
  QCoreApplication::processEvents();
  EXPECT_EQ(spies.Total(), 0) << "short band";
  EXPECT_EQ(errors.count(), 0);
}

TEST_F(WidgetTest, SelectionChangedWhenACropBandEndsAndWhenTheShownSelectionIsErased) {
  Show(200, 220);
  widget.setImage(PictureImage());
  widget.setCropMode(true);
  QCoreApplication::processEvents();
  SignalCounts spies(widget);
  QWidget* host = Host();
  QTest::mousePress(host, Qt::RightButton, Qt::NoModifier, QPoint(60, 50));
  QTest::mouseMove(host, QPoint(40, 90));
  QTest::mouseMove(host, QPoint(20, 120));
  EXPECT_EQ(spies.Total(), 0) << "band in progress";
  QTest::mouseRelease(host, Qt::RightButton, Qt::NoModifier, QPoint(20, 120));
  ASSERT_EQ(spies.selection.count(), 1);
  const QRect expected(20, 50, 40, 70);
  EXPECT_EQ(spies.selection.at(0).at(0).toRect(), expected);
  EXPECT_EQ(widget.selection(), expected);
  EXPECT_EQ(spies.view.count(), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(spies.selection.count(), 1) << "nothing repaints the view after the band";

  // A press anywhere on the view erases the shown selection, once.
  QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  ASSERT_EQ(spies.selection.count(), 2);
  EXPECT_TRUE(spies.selection.at(1).at(0).toRect().isNull());
  EXPECT_TRUE(widget.selection().isNull());

  // A paint erases it too.
  QTest::mousePress(host, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
  QTest::mouseMove(host, QPoint(60, 60));
  QTest::mouseRelease(host, Qt::RightButton, Qt::NoModifier, QPoint(60, 60));
  ASSERT_EQ(spies.selection.count(), 3);
  widget.update();
  widget.resize(190, 210);
  QCoreApplication::processEvents();
  ASSERT_EQ(spies.selection.count(), 4);
  EXPECT_TRUE(spies.selection.at(3).at(0).toRect().isNull());
  EXPECT_EQ(errors.count(), 0);
}

TEST_F(WidgetTest, PropertyNotificationsOnlyOnRealChange) {
  SignalCounts spies(widget);
  // The view's defaults; setting them again changes nothing.
  EXPECT_TRUE(widget.autoSize());
  EXPECT_TRUE(widget.showBorder());
  EXPECT_TRUE(widget.keepAspect());
  EXPECT_EQ(widget.borderWidth(), 7);
  EXPECT_FALSE(widget.cropMode());
  EXPECT_TRUE(widget.forceRepaint());
  EXPECT_FALSE(widget.dblClkEnable());
  EXPECT_TRUE(widget.useOriginalBitmap());
  widget.setAutoSize(true);
  widget.setShowBorder(true);
  widget.setKeepAspect(true);
  widget.setBorderWidth(7);
  widget.setCropMode(false);
  widget.setForceRepaint(true);
  widget.setDblClkEnable(false);
  widget.setUseOriginalBitmap(true);
  EXPECT_EQ(spies.Total(), 0);

  widget.setShowBorder(false);
  widget.setBorderWidth(9);
  widget.setCropMode(true);
  widget.setForceRepaint(false);
  widget.setDblClkEnable(true);
  widget.setUseOriginalBitmap(false);
  widget.setKeepAspect(false);
  widget.setKeepAspect(true);
  for (QSignalSpy* s : {&spies.showBorder, &spies.borderWidth, &spies.cropMode, &spies.forceRepaint,
                        &spies.dblClkEnable, &spies.useOriginal}) {
    EXPECT_EQ(s->count(), 1);
  }
  EXPECT_EQ(spies.showBorder.at(0).at(0).toBool(), false);
  EXPECT_EQ(spies.borderWidth.at(0).at(0).toInt(), 9);
  EXPECT_EQ(spies.cropMode.at(0).at(0).toBool(), true);
  EXPECT_EQ(spies.keepAspect.count(), 2);

  // AutoSize off also turns KeepAspect off and fits: three changes, each signalled once.
  widget.setImage(PictureImage());
  spies.Clear();
  widget.setAutoSize(false);
  EXPECT_EQ(spies.autoSize.count(), 1);
  EXPECT_EQ(spies.keepAspect.count(), 1);
  EXPECT_FALSE(widget.keepAspect());
  EXPECT_EQ(spies.view.count(), 1);
  EXPECT_EQ(spies.Total(), 3);
  EXPECT_EQ(errors.count(), 0);
}

// ---- Pictures in ----------------------------------------------------------------------------

struct FormatCase {
  const char* name;
  QImage::Format format;
};

class WidgetFormatTest : public WidgetTest, public ::testing::WithParamInterface<FormatCase> {};

// The conversion to RGB888, where a picture with alpha is first composed over white as QPainter
// composes it.
QImage OverWhite(const QImage& source) {
  if (!source.hasAlphaChannel()) return source.convertToFormat(QImage::Format_RGB888);
  QImage over(source.size(), QImage::Format_RGB32);
  over.fill(Qt::white);
  QPainter painter(&over);
  painter.drawImage(0, 0, source);
  painter.end();
  return over.convertToFormat(QImage::Format_RGB888);
}

TEST_P(WidgetFormatTest, SetImageGivesThePixelsOfTheConversionToRgb888) {
  // Odd sizes, so that rows carry padding in every format; alpha varies.
  std::mt19937 random(11);
  for (const QSize size : {QSize(13, 7), QSize(1, 1), QSize(70, 33)}) {
    QImage argb(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) argb.setPixel(x, y, random());
    const QImage source = argb.convertToFormat(GetParam().format);
    ASSERT_EQ(source.format(), GetParam().format);
    const QImage expected = OverWhite(source);
    widget.setImage(source);
    EXPECT_EQ(widget.image().format(), QImage::Format_RGB888);
    EXPECT_EQ(widget.image(), expected);
    const TBitmap& original = *widget.view().GetBitmap();
    ASSERT_EQ(original.PixelFormat(), pf24bit);
    ASSERT_EQ(QSize(original.Width(), original.Height()), size);
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) {
        const QRgb e = expected.pixel(x, y);
        ASSERT_EQ(original.PixelColor(x, y), RGB(qRed(e), qGreen(e), qBlue(e))) << x << "," << y;
      }
    EXPECT_EQ(widget.displaySize(), size) << "the view was reset";
  }
  EXPECT_EQ(errors.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, WidgetFormatTest,
                         ::testing::Values(FormatCase{"RGB32", QImage::Format_RGB32},
                                           FormatCase{"ARGB32", QImage::Format_ARGB32},
                                           FormatCase{"ARGB32_Premultiplied",
                                                      QImage::Format_ARGB32_Premultiplied},
                                           FormatCase{"RGB888", QImage::Format_RGB888},
                                           FormatCase{"Indexed8", QImage::Format_Indexed8},
                                           FormatCase{"Grayscale8", QImage::Format_Grayscale8},
                                           FormatCase{"RGB16", QImage::Format_RGB16},
                                           FormatCase{"Mono", QImage::Format_Mono},
                                           FormatCase{"MonoLSB", QImage::Format_MonoLSB},
                                           FormatCase{"RGBA64", QImage::Format_RGBA64}),
                         test::CaseName());

// A frame larger than the caches painted straight into an image with alpha (as into X11's
// backing store) is made opaque in parts at once: every pixel, the parts' edges included, is
// opaque and is the frame painted into RGB32.
TEST_F(WidgetTest, ALargeFramePaintedIntoAnImageWithAlphaIsOpaqueEverywhere) {
  QImage picture(900, 700, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y, qRgb(x & 255, y & 255, (x ^ y) & 255));
  widget.setImage(picture);
  Show(1300, 900);  // over a megapixel
  auto render = [this](QImage::Format format) {
    QImage image(widget.size(), format);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
  };
  const QImage plain = render(QImage::Format_RGB32);
  const QImage withAlpha = render(QImage::Format_ARGB32_Premultiplied);
  int wrong = 0;
  for (int y = 0; y < plain.height(); ++y)
    for (int x = 0; x < plain.width(); ++x) {
      const QRgb p = withAlpha.pixel(x, y);
      if ((qAlpha(p) != 255 || (p & 0xFFFFFF) != (plain.pixel(x, y) & 0xFFFFFF)) && wrong++ < 3)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << p << " against "
                      << plain.pixel(x, y);
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(errors.count(), 0);
}

TEST_F(WidgetTest, ALargePictureIsConvertedInStripsIntact) {
  // Taller than one conversion strip, with a stride that is not a multiple of the width.
  QImage source(1001, 1200, QImage::Format_RGB32);
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x) source.setPixel(x, y, qRgb(x & 255, y & 255, 7));
  widget.setImage(source);
  EXPECT_EQ(widget.image(), source.convertToFormat(QImage::Format_RGB888));
}

// The same picture at a finer resolution takes the place of a coarse one without a jump: the
// display size, the scroll and the history stay, and the way back to natural size is the new
// picture's natural size.
TEST_F(WidgetTest, RefineImageKeepsTheViewOnScreenAndTheHistory) {
  Show(300, 200);
  QImage whole(800, 600, QImage::Format_RGB888);
  for (int y = 0; y < whole.height(); ++y)
    for (int x = 0; x < whole.width(); ++x)
      whole.setPixel(x, y, qRgb(x * 255 / 800, y * 255 / 600, 90));
  const QImage coarse = whole.scaled(200, 150, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  widget.setImage(coarse);
  widget.setView(QSize(400, 300), QPoint(50, 40));
  const QImage before = Grab(widget);
  ASSERT_TRUE(widget.canGoBack());
  QSignalSpy resets(&widget, &ImageEffectWidget::viewReset);

  widget.refineImage(whole);
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(widget.imageSize(), QSize(800, 600));
  EXPECT_EQ(widget.displaySize(), QSize(400, 300));
  EXPECT_EQ(widget.scrollPos(), QPoint(50, 40));
  EXPECT_EQ(widget.zoom(), QSizeF(0.5, 0.5));
  EXPECT_LE(LargestChannelDifference(Grab(widget), before), 12);
  EXPECT_TRUE(widget.canGoBack());
  EXPECT_FALSE(widget.canGoForward());
  EXPECT_TRUE(errors.isEmpty());
  widget.back();
  EXPECT_EQ(widget.displaySize(), QSize(800, 600));
  EXPECT_EQ(widget.scrollPos(), QPoint(0, 0));
  EXPECT_FALSE(widget.canGoBack());
  widget.forward();
  EXPECT_EQ(widget.displaySize(), QSize(400, 300));
  EXPECT_EQ(widget.scrollPos(), QPoint(50, 40));

  // A null image empties the view as setImage does.
  widget.refineImage(QImage());
  EXPECT_EQ(widget.imageSize(), QSize(0, 0));
}

// A scroll position past the picture's ends is held where the view's own pan stops: a grab
// pan dragged far past each end comes to rest at the same place.
TEST_F(WidgetTest, SetViewHoldsTheScrollWhereThePanStops) {
  Show(300, 200);
  widget.setImage(PictureImage());
  widget.setPanMode(ImageEffectWidget::GrabPan);
  struct Case {
    const char* name;
    QSize display;
    QPoint scroll;
    QPoint drag;  // a drag that pans far the same way
  };
  const Case cases[] = {
      {"past the right and bottom ends", {600, 450}, {5000, 4000}, {-2000, -2000}},
      {"before the start", {600, 450}, {-30, -7}, {2000, 2000}},
      {"past the right end only", {600, 450}, {5000, 60}, {-2000, 0}},
      {"a display smaller than the area", {120, 90}, {50, 40}, {-2000, -2000}},
  };
  const QRect area = widget.pictureArea();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    widget.setView(c.display, c.scroll);
    const QPoint held = widget.scrollPos();
    EXPECT_EQ(widget.displaySize(), c.display);
    EXPECT_GE(held.x(), 0);
    EXPECT_GE(held.y(), 0);
    EXPECT_LE(held.x(), std::max(0, c.display.width() - area.width()));
    EXPECT_LE(held.y(), std::max(0, c.display.height() - area.height()));
    // The pan from inside the range, the same way, stops at the same place.
    widget.setView(c.display, QPoint(1, 1));
    const QPoint from = area.center();
    QTest::mousePress(Host(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(Host(), from + c.drag / 2);
    QTest::mouseMove(Host(), from + c.drag);
    QTest::mouseRelease(Host(), Qt::LeftButton, Qt::NoModifier, from + c.drag);
    const QPoint panned = widget.scrollPos();
    // Along the axes the drag pans; the frame too where it pans both.
    if (c.drag.x() != 0) {
      EXPECT_EQ(held.x(), panned.x());
    }
    if (c.drag.y() != 0) {
      EXPECT_EQ(held.y(), panned.y());
    }
    if (c.drag.x() != 0 && c.drag.y() != 0) {
      const QImage pannedFrame = Grab(widget);
      widget.setView(c.display, c.scroll);
      EXPECT_EQ(Grab(widget), pannedFrame);
    }
  }
  EXPECT_TRUE(errors.isEmpty());
}

// A picture of the same size takes the original's place under the same view: display, scroll,
// zoom and history stay, the frame shows the new pixels as a setImage with the same view would,
// viewChanged is emitted (the pixels shown changed) and viewReset is not. A picture of another
// size is taken as setImage takes it: a reset, with its signals, and the history cleared.
TEST_F(WidgetTest, ReplaceImageKeepsTheViewForAPictureOfTheSameSize) {
  Show(300, 200);
  const auto picture = [](int w, int h, int seed) {
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        image.setPixel(x, y,
                       qRgb((x * 7 + seed) & 0xFF, (y * 5 + 3 * seed) & 0xFF, (x ^ y) & 0xFF));
    return image;
  };
  struct Case {
    const char* name;
    QSize display;
    QPoint scroll;
  };
  for (const Case& c : {Case{"zoomed and scrolled", {500, 370}, {40, 30}},
                        Case{"at natural size, scrolled", {400, 300}, {25, 17}},
                        Case{"at natural size from the corner", {400, 300}, {0, 0}}}) {
    SCOPED_TRACE(c.name);
    widget.setImage(picture(400, 300, 1));
    widget.setView(QSize(200, 150), QPoint(0, 0));  // a step before
    widget.setView(c.display, c.scroll);
    const bool back = widget.canGoBack();
    QSignalSpy changed(&widget, &ImageEffectWidget::viewChanged);
    QSignalSpy resets(&widget, &ImageEffectWidget::viewReset);
    const QImage next = picture(400, 300, 77);
    widget.replaceImage(next);
    EXPECT_EQ(widget.image(), next.convertToFormat(QImage::Format_RGB888));
    EXPECT_EQ(widget.displaySize(), c.display);
    EXPECT_EQ(widget.scrollPos(), c.scroll);
    EXPECT_EQ(widget.zoom(), QSizeF(c.display.width() / 400.0, c.display.height() / 300.0));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(widget.canGoBack(), back);
    EXPECT_FALSE(widget.canGoForward());
    // One step back is the step before, as it was before the replacement.
    widget.back();
    EXPECT_EQ(widget.displaySize(), QSize(200, 150));
    widget.forward();
    EXPECT_EQ(widget.displaySize(), c.display);
    EXPECT_EQ(widget.scrollPos(), c.scroll);
    const QImage shown = Grab(widget);
    ImageEffectWidget fresh;
    fresh.resize(widget.size());
    fresh.setImage(next);
    fresh.setView(c.display, c.scroll);
    EXPECT_EQ(shown, Grab(fresh));
  }

  // Another size: as setImage.
  widget.setView(QSize(500, 370), QPoint(40, 30));
  QSignalSpy changed(&widget, &ImageEffectWidget::viewChanged);
  QSignalSpy resets(&widget, &ImageEffectWidget::viewReset);
  widget.replaceImage(picture(250, 120, 5));
  EXPECT_EQ(widget.imageSize(), QSize(250, 120));
  EXPECT_EQ(widget.displaySize(), QSize(250, 120));
  EXPECT_EQ(widget.scrollPos(), QPoint(0, 0));
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_FALSE(widget.canGoBack());
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(WidgetTest, APictureBeyondTheMemoryLimitIsAnErrorAndTheOldPictureStays) {
  widget.setImage(PictureImage(20, 10));
  const int64_t limit = TBitmap::MemoryLimit();
  TBitmap::SetMemoryLimit(100 * 100 * 3);
  widget.setImage(QImage(400, 300, QImage::Format_RGB32));
  TBitmap::SetMemoryLimit(limit);
  ASSERT_EQ(errors.count(), 1);
  EXPECT_EQ(widget.image(), PictureImage(20, 10));
  EXPECT_EQ(widget.displaySize(), QSize(20, 10));
}

// ---- Errors and the application-wide cursor ------------------------------------------------

TEST_F(WidgetTest, AnErrorReachesErrorOccurredAndTheWidgetGoesOnWorking) {
  Show(100, 120);
  widget.setImage(PictureImage());
  QCoreApplication::processEvents();
  QWidget* host = Host();
  // A pan, then the widget shrinks to its border's width: the next step divides by zero.
  QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
  widget.resize(7, 120);
  QTest::mouseMove(host, QPoint(45, 48));
  ASSERT_EQ(errors.count(), 1);
  EXPECT_EQ(errors.at(0).at(0).toString(), "Floating point division by zero");
  // The gesture was cancelled, as the application's handler does: no pan, no capture.
  EXPECT_EQ(widget.view().MouseMode(), mmNone);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, QPoint(45, 48));

  // A zoom of a zero-size rectangle is the control's error too.
  widget.resize(100, 120);
  QCoreApplication::processEvents();
  widget.zoomToRect(QRect(10, 10, 0, 20));
  ASSERT_EQ(errors.count(), 2);
  EXPECT_EQ(errors.at(1).at(0).toString(), "Floating point division by zero");

  widget.zoomToRect(QRect(10, 10, 40, 40));
  const std::unique_ptr<TBitmap> picture = MakePicture();
  ReferenceView reference(100, 120, picture.get());
  reference.view->ZoomToRect(TRect{10, 10, 50, 50});
  reference.view->Invalidate();
  EXPECT_EQ(FirstDifference(Grab(widget), reference.Frame()), "");
  EXPECT_EQ(errors.count(), 2);
}

TEST(WidgetWithNothingConnected, ShowsAnErrorInAMessageBoxAndGoesOnWorking) {
  ImageEffectWidget widget;
  widget.resize(100, 120);
  widget.setImage(PictureImage());
  QString shown;
  // Closes the message box as soon as it is there, keeping its text.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->done(QMessageBox::Ok);
    }
  });
  closer.start(10);
  widget.zoomToRect(QRect(10, 10, 0, 20));
  closer.stop();
  EXPECT_EQ(shown, "Floating point division by zero");
  widget.zoomToRect(QRect(10, 10, 40, 40));
  EXPECT_GT(widget.displaySize().width(), testing_support::kPictureW);
}

TEST_F(WidgetTest, APanShowsTheHandCursorWithoutAnApplicationObject) {
  Show(150, 150);
  widget.setImage(PictureImage());
  QWidget* host = Host();
  QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
  QTest::mouseMove(host, QPoint(60, 60));
  QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(WidgetTest, TheSelectionIsReportedAsLeftTopWidthHeight) {
  Show(150, 150);
  widget.setImage(PictureImage());
  widget.setCropMode(true);
  QCoreApplication::processEvents();
  QWidget* host = Host();
  QTest::mousePress(host, Qt::RightButton, Qt::NoModifier, QPoint(10, 20));
  QTest::mouseMove(host, QPoint(50, 70));
  // Past the picture area: the control clamps the release to its edges.
  QTest::mouseRelease(host, Qt::RightButton, Qt::NoModifier, QPoint(149, 149));
  EXPECT_EQ(widget.selection(), ToQ(widget.view().SelectRect()));
  EXPECT_EQ(widget.selection(), QRect(10, 20, 133, 123));
}

}  // namespace
}  // namespace qx
