// The widget's properties for photographs: smooth zoom-out, colour management and pictures
// with alpha.

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cstdlib>

#include "qximageview/ImageEffectWidget.h"
#include "qximageview/engine/AreaReduction.h"
#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Canvas.h"
#include "tests/widgets/WidgetTestPictures.h"

#ifdef QX_TEST_LCMS
#include <lcms2.h>
#endif

namespace qx {
namespace {

// The pixels of two bitmaps that differ.
int Differences(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
  int off = 0;
  for (int32_t y = 0; y < a.Height(); ++y)
    for (int32_t x = 0; x < a.Width(); ++x) off += a.PixelColor(x, y) != b.PixelColor(x, y);
  return off;
}

class WidgetPhotoTest : public ::testing::Test {
 protected:
  void Show(int w, int h) {
    widget.resize(w, h);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  }
  ImageEffectWidget widget;
  QSignalSpy errors{&widget, &ImageEffectWidget::errorOccurred};
};

TEST_F(WidgetPhotoTest, SmoothZoomOutSignalsRealChangesAndRemakesTheZoomShown) {
  EXPECT_FALSE(widget.smoothZoomOut());
  Show(200, 160);
  widget.setImage(PictureImage());
  widget.fitToView();
  const QSize fitted = widget.displaySize();
  const QPoint scroll = widget.scrollPos();
  ASSERT_LT(fitted.width(), testing_support::kPictureW);
  const TBitmap& original = *widget.view().Bitmap();
  TBitmap nearest, smooth;
  ResizeAndStretchDraw(nearest, fitted.width(), fitted.height(), original);
  reduction::Reduce(original, smooth, fitted.width(), fitted.height(), true, true);
  EXPECT_EQ(Differences(widget.view().DisplayBitmap(), nearest), 0);

  QSignalSpy changed(&widget, &ImageEffectWidget::smoothZoomOutChanged);
  QSignalSpy viewChanged(&widget, &ImageEffectWidget::viewChanged);
  widget.setSmoothZoomOut(true);
  widget.setSmoothZoomOut(true);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_TRUE(changed.at(0).at(0).toBool());
  EXPECT_EQ(widget.displaySize(), fitted);
  EXPECT_EQ(widget.scrollPos(), scroll);
  EXPECT_EQ(Differences(widget.view().DisplayBitmap(), smooth), 0);
  EXPECT_EQ(viewChanged.count(), 1);  // other pixels shown
  EXPECT_FALSE(widget.canGoForward());

  // Every later zoom out is smooth too, and a zoom in stays nearest.
  widget.reset();
  widget.fitToView();
  EXPECT_EQ(Differences(widget.view().DisplayBitmap(), smooth), 0);
  widget.zoomToRect(QRect(10, 10, 40, 40));
  TBitmap enlarged;
  ResizeAndStretchDraw(enlarged, widget.displaySize().width(), widget.displaySize().height(),
                       original);
  EXPECT_EQ(Differences(widget.view().DisplayBitmap(), enlarged), 0);

  widget.reset();
  widget.fitToView();
  widget.setSmoothZoomOut(false);
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(Differences(widget.view().DisplayBitmap(), nearest), 0);
  EXPECT_EQ(errors.count(), 0);
}

// A picture whose every channel takes many values, 24 bits, tagged with a colour space.
QImage Tagged(const QColorSpace& space, int w = 37, int h = 23) {
  QImage image(w, h, QImage::Format_RGB888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, qRgb(x * 7 % 256, y * 11 % 256, (x * y) % 256));
  image.setColorSpace(space);
  return image;
}

// The largest difference of any channel; pictures of other sizes differ by more than any.
int WorstChannel(const QImage& a, const QImage& b) {
  return a.size() == b.size() ? LargestChannelDifference(a, b) : 1000;
}

// sRGB with its red and green primaries swapped: the file's red is the screen's green.
QColorSpace SwappedPrimaries() {
  return QColorSpace(QPointF(0.3127, 0.3290), QPointF(0.30, 0.60), QPointF(0.64, 0.33),
                     QPointF(0.15, 0.06), QColorSpace::TransferFunction::SRgb);
}

TEST_F(WidgetPhotoTest, APictureTaggedWithSwappedPrimariesShowsThemSwapped) {
  ASSERT_TRUE(widget.colorManaged());
  QImage image(3, 1, QImage::Format_RGB888);
  image.setPixel(0, 0, qRgb(255, 0, 0));
  image.setPixel(1, 0, qRgb(0, 255, 0));
  image.setPixel(2, 0, qRgb(0, 0, 255));
  image.setColorSpace(SwappedPrimaries());
  ASSERT_TRUE(image.colorSpace().isValid());
  widget.setImage(image);
  const QImage shown = widget.image();
  struct Expected {
    const char* name;
    QRgb color;
  };
  const Expected expected[] = {
      {"red shown green", qRgb(0, 255, 0)},
      {"green shown red", qRgb(255, 0, 0)},
      {"blue stays", qRgb(0, 0, 255)},
  };
  for (int x = 0; x < 3; ++x) {
    SCOPED_TRACE(expected[x].name);
    const QRgb got = shown.pixel(x, 0), want = expected[x].color;
    EXPECT_LE(std::abs(qRed(got) - qRed(want)), 2);
    EXPECT_LE(std::abs(qGreen(got) - qGreen(want)), 2);
    EXPECT_LE(std::abs(qBlue(got) - qBlue(want)), 2);
  }
  EXPECT_TRUE(widget.pictureColorConverted());
  EXPECT_EQ(widget.pictureColorSpace(), SwappedPrimaries());
  EXPECT_EQ(errors.count(), 0);
}

// Spaces that leave the values as they are: none, sRGB itself, a profile Qt cannot parse, and
// any space with colour management off.
TEST_F(WidgetPhotoTest, ValuesStayWithoutAConvertibleSpaceOrWithManagementOff) {
  struct Case {
    const char* name;
    QColorSpace space;
    bool managed;
  };
  const Case cases[] = {
      {"no colour space", QColorSpace(), true},
      {"sRGB", QColorSpace(QColorSpace::SRgb), true},
      {"an unparsable profile", QColorSpace::fromIccProfile(QByteArray("not a profile at all")),
       true},
      {"Adobe RGB, management off", QColorSpace(QColorSpace::AdobeRgb), false},
  };
  QSignalSpy managedChanged(&widget, &ImageEffectWidget::colorManagedChanged);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    widget.setColorManaged(c.managed);
    const QImage image = Tagged(c.space);
    widget.setImage(image);
    EXPECT_EQ(WorstChannel(widget.image(), image), 0);
    EXPECT_FALSE(widget.pictureColorConverted());
  }
  EXPECT_EQ(managedChanged.count(), 1);
  EXPECT_EQ(errors.count(), 0);
}

// Adobe RGB's colours against littleCMS's conversion of the same profile.
TEST_F(WidgetPhotoTest, AnAdobeRgbPictureMatchesAnIndependentConversion) {
#ifndef QX_TEST_LCMS
  GTEST_SKIP() << "littleCMS (liblcms2-dev) is not installed";
#else
  const QColorSpace adobe(QColorSpace::AdobeRgb);
  const QImage image = Tagged(adobe, 64, 64);
  widget.setImage(image);
  ASSERT_TRUE(widget.pictureColorConverted());
  const QByteArray icc = adobe.iccProfile();
  cmsHPROFILE from =
      cmsOpenProfileFromMem(icc.constData(), static_cast<cmsUInt32Number>(icc.size()));
  ASSERT_NE(from, nullptr);
  cmsHPROFILE to = cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform =
      cmsCreateTransform(from, TYPE_RGB_8, to, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  ASSERT_NE(transform, nullptr);
  QImage expected = image.copy();
  expected.setColorSpace(QColorSpace());
  for (int y = 0; y < expected.height(); ++y)
    cmsDoTransform(transform, image.constScanLine(y), expected.scanLine(y),
                   static_cast<cmsUInt32Number>(expected.width()));
  cmsDeleteTransform(transform);
  cmsCloseProfile(to);
  cmsCloseProfile(from);
  EXPECT_LE(WorstChannel(widget.image(), expected), 2);
  // The conversion did something: saturated colours move by far more than that.
  EXPECT_GT(WorstChannel(image, expected), 20);
  EXPECT_EQ(errors.count(), 0);
#endif
}

// Alpha is composed over white as QPainter composes it, whatever the colour management.
TEST_F(WidgetPhotoTest, APictureWithAlphaIsComposedOverTheBackground) {
  QImage image(29, 17, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, qRgba(200, x * 9 % 256, 40, (x * 17 + y * 5) % 256));
  QImage expected(image.size(), QImage::Format_RGB32);
  expected.fill(Qt::white);
  QPainter painter(&expected);
  painter.drawImage(0, 0, image);
  painter.end();
  widget.setImage(image);
  EXPECT_EQ(WorstChannel(widget.image(), expected), 0);
  // Half-transparent black over white is mid grey, not black.
  QImage half(1, 1, QImage::Format_ARGB32);
  half.fill(qRgba(0, 0, 0, 128));
  widget.setImage(half);
  EXPECT_NEAR(qRed(widget.image().pixel(0, 0)), 127, 1);
  EXPECT_EQ(errors.count(), 0);
}

// alignment and backgroundColor: Qt-style setters, the view's placement, and the colour a later
// picture with alpha is composed over.
TEST_F(WidgetPhotoTest, AlignmentAndBackgroundReachTheViewAndSignalRealChanges) {
  EXPECT_EQ(widget.alignment(), Qt::AlignLeft | Qt::AlignTop);
  EXPECT_EQ(widget.backgroundColor(), QColor(Qt::white));
  QSignalSpy aligned(&widget, &ImageEffectWidget::alignmentChanged);
  QSignalSpy coloured(&widget, &ImageEffectWidget::backgroundColorChanged);
  widget.setAlignment(Qt::AlignCenter);
  widget.setAlignment(Qt::AlignCenter);
  EXPECT_EQ(aligned.count(), 1);
  EXPECT_EQ(widget.view().HorizontalAlignment(), paCenter);
  EXPECT_EQ(widget.view().VerticalAlignment(), paCenter);
  widget.setAlignment(Qt::AlignRight | Qt::AlignBottom);
  EXPECT_EQ(widget.view().HorizontalAlignment(), paEnd);
  EXPECT_EQ(widget.view().VerticalAlignment(), paEnd);

  widget.setBackgroundColor(QColor(30, 40, 50));
  widget.setBackgroundColor(QColor(30, 40, 50));
  EXPECT_EQ(coloured.count(), 1);
  EXPECT_EQ(widget.view().BackgroundColor(), RGB(30, 40, 50));
  widget.setBackgroundColor(QColor());
  EXPECT_EQ(errors.count(), 1);
  EXPECT_EQ(widget.backgroundColor(), QColor(30, 40, 50));

  QImage half(1, 1, QImage::Format_ARGB32);
  half.fill(qRgba(255, 255, 255, 0));
  widget.setImage(half);
  EXPECT_EQ(widget.image().pixel(0, 0), qRgb(30, 40, 50)) << "transparent shows the background";
}

}  // namespace
}  // namespace qx
