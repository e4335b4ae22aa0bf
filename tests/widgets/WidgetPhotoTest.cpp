// The widget's properties for photographs: smooth zoom-out.

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "qximageview/ImageEffectWidget.h"
#include "qximageview/engine/AreaReduction.h"
#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Canvas.h"
#include "tests/widgets/WidgetTestPictures.h"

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

}  // namespace
}  // namespace qx
