// The widget in device pixels, run once per device pixel ratio (QT_SCALE_FACTOR 1, 1.25, 1.5 and
// 2, each its own ctest entry): every device pixel of the frame shows the original's pixel that
// pixelAt names there, bands and the pointer take device pixels, and the mapping API follows
// every zoom, compounded or not, as the control's own nearest-neighbour rule does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "qximageview/ImageEffectWidget.h"
#include "qximageview/platform/qt/QtHost.h"
#include "tests/widgets/WidgetTestPictures.h"

namespace qx {
namespace {

using testing_support::PictureColor;

// Destination index i of a stretch from s to d pixels takes the source pixel under its centre.
int Nearest(int64_t i, int64_t d, int64_t s) {
  return d == s ? static_cast<int>(i) : static_cast<int>((2 * i + 1) * s / (2 * d));
}

// The original index through a chain of sides, the original's first.
int ThroughChain(int64_t i, const std::vector<int>& sides) {
  for (size_t k = sides.size() - 1; k > 0; --k) i = Nearest(i, sides[k], sides[k - 1]);
  return static_cast<int>(i);
}

QRgb Rgb(TColor c) {
  return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

class DevicePixels : public ::testing::Test {
 protected:
  void SetUp() override {
    widget.resize(201, 305);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    widget.setImage(PictureImage());
    Settle();
    ratio = widget.devicePixelRatioF();
    ASSERT_DOUBLE_EQ(widget.devicePixelScale(), ratio);
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  // The logical position of a device pixel's centre.
  QPointF Centre(int i, int j) const { return QPointF((i + 0.5) / ratio, (j + 0.5) / ratio); }
  int Device(double logical) const { return static_cast<int>(std::floor(logical * ratio)); }

  void Mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPointF at) {
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
  }
  void Drag(Qt::MouseButton button, QPointF from, QPointF to) {
    Mouse(QEvent::MouseButtonPress, button, button, from);
    Mouse(QEvent::MouseMove, Qt::NoButton, button, (from + to) / 2);
    Mouse(QEvent::MouseMove, Qt::NoButton, button, to);
    Mouse(QEvent::MouseButtonRelease, button, Qt::NoButton, to);
    Settle();
  }

  // Every device pixel of the grabbed frame: the original's pixel at pixelAt there, or a frame
  // colour where pixelAt names none; the picture covering at least `pictured` of them (by
  // default half the frame).
  void ExpectFrameShowsPixelAt(const char* what, int64_t leastPictured = -1) {
    SCOPED_TRACE(what);
    const QImage frame = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(frame.width(), std::lround(201 * ratio));
    ASSERT_EQ(frame.height(), std::lround(305 * ratio));
    int pictured = 0, failures = 0;
    for (int j = 0; j < frame.height(); ++j)
      for (int i = 0; i < frame.width(); ++i) {
        const QPoint p = widget.pixelAt(Centre(i, j));
        const QRgb got = frame.pixel(i, j) & 0xFFFFFF;
        bool ok;
        if (p == QPoint(-1, -1)) {
          ok = got == 0xFFFFFFu || got == (qRgb(192, 192, 192) & 0xFFFFFF) || got == 0 ||
               got == (widget.backgroundColor().rgb() & 0xFFFFFF);
        } else {
          ++pictured;
          ok = got == (Rgb(PictureColor(p.x(), p.y())) & 0xFFFFFF);
        }
        if (!ok && failures++ < 5)
          ADD_FAILURE() << "device pixel " << i << "," << j << " shows " << std::hex << got
                        << " where pixelAt names " << std::dec << p.x() << "," << p.y();
      }
    EXPECT_GE(pictured,
              leastPictured >= 0 ? leastPictured : int64_t{frame.width()} * frame.height() / 2 + 1);
    EXPECT_EQ(failures, 0);
  }

  ImageEffectWidget widget;
  QSignalSpy errors{&widget, &ImageEffectWidget::errorOccurred};
  double ratio = 1;
};

TEST_F(DevicePixels, EveryDevicePixelShowsTheOriginalsPixelAtPixelAt) {
  // At 100 % each picture pixel is one device pixel.
  for (const QPoint d : {QPoint(0, 0), QPoint(21, 127), QPoint(100, 37)}) {
    EXPECT_EQ(widget.pixelAt(Centre(d.x(), d.y())), d);
  }
  EXPECT_EQ(widget.zoom(), QSizeF(1, 1));
  ExpectFrameShowsPixelAt("100 %");

  // A band zoom with the right button, between half pixels, then a pan with the left.
  Drag(Qt::RightButton, QPointF(20.5, 30.5), QPointF(97.5, 127.5));
  ASSERT_GT(widget.displaySize().width(), 315) << "the band zoomed in";
  ExpectFrameShowsPixelAt("after a band zoom");
  const QPoint scrolled = widget.scrollPos();
  Drag(Qt::LeftButton, QPointF(100, 100), QPointF(80.5, 90.5));
  EXPECT_NE(widget.scrollPos(), scrolled);
  ExpectFrameShowsPixelAt("after a pan");
  EXPECT_EQ(errors.count(), 0);
}

TEST_F(DevicePixels, TheBorderIsWholeDevicePixelsAtAboutItsLogicalWidth) {
  const int border = static_cast<int>(std::lround(7 * ratio));
  EXPECT_EQ(widget.view().BorderWidth(), border);
  EXPECT_EQ(widget.view().Width(), std::lround(201 * ratio));
  const QRectF area = widget.pictureAreaF();
  EXPECT_DOUBLE_EQ(area.width() * ratio, std::lround(201 * ratio) - border);
  // The strip's outline and white, and the corner square's outline and silver, crisp on
  // device pixels.
  const QImage frame = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int inner = frame.width() - border;
  EXPECT_EQ(frame.pixel(inner, 10) & 0xFFFFFF, 0u) << "the strip's outline";
  EXPECT_EQ(frame.pixel(inner + 1, 10) & 0xFFFFFF, 0xFFFFFFu) << "the strip";
  const QRgb last = inner - 1 < 315 ? Rgb(PictureColor(inner - 1, 10)) : qRgb(255, 255, 255);
  EXPECT_EQ(frame.pixel(inner - 1, 10) & 0xFFFFFF, last & 0xFFFFFF) << "the picture area's last";
  EXPECT_EQ(frame.pixel(frame.width() - 1, frame.height() - 1) & 0xFFFFFF, 0u);
  EXPECT_EQ(frame.pixel(frame.width() - 2, frame.height() - 2) & 0xFFFFFF,
            qRgb(192, 192, 192) & 0xFFFFFF);
  // The horizontal thumb two lines (of max(1, round(ratio)) device pixels) below the strip's
  // top: white, then its outline, then silver.
  const int line = std::max(1, static_cast<int>(std::lround(ratio)));
  const int lower = frame.height() - border;
  EXPECT_EQ(frame.pixel(10, lower + 2 * line - 1) & 0xFFFFFF, 0xFFFFFFu) << "above the thumb";
  EXPECT_EQ(frame.pixel(10, lower + 2 * line) & 0xFFFFFF, 0u) << "the thumb's outline";
  EXPECT_EQ(frame.pixel(10, lower + 2 * line + 1) & 0xFFFFFF, qRgb(192, 192, 192) & 0xFFFFFF)
      << "the thumb";
  EXPECT_EQ(frame.pixel(10, frame.height() - 2 * line - 1) & 0xFFFFFF, 0u)
      << "the thumb's lower outline";
  EXPECT_EQ(frame.pixel(10, frame.height() - 2 * line) & 0xFFFFFF, 0xFFFFFFu) << "below it";
}

// The band's dotted line and its erase: the line is max(1, round(ratio)) device pixels, inside
// the band, its dots squares of that side; erasing the band (Escape) or the selection (a press)
// restores every device pixel.
TEST_F(DevicePixels, TheBandIsAboutOneLogicalPixelWideAndItsEraseRestoresEveryPixel) {
  const int line = std::max(1, static_cast<int>(std::lround(ratio)));
  EXPECT_EQ(widget.view().LineWidth(), line);
  auto grab = [this] { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); };
  const QImage plain = grab();
  const QPointF from(20.5, 30.5), to(90.25, 120.75);
  const QRect band(QPoint(Device(from.x()), Device(from.y())),
                   QPoint(Device(to.x()) - 1, Device(to.y()) - 1));
  // What the band changed: only its ring, `line` deep; every row of the top side, and along
  // it runs of `line` changed and unchanged pixels.
  auto expectBand = [&](const QImage& shot, const char* what) {
    SCOPED_TRACE(what);
    int outside = 0;
    for (int j = 0; j < shot.height(); ++j)
      for (int i = 0; i < shot.width(); ++i) {
        const QRect inner = band.adjusted(line, line, -line, -line);
        if (shot.pixel(i, j) != plain.pixel(i, j) && (!band.contains(i, j) || inner.contains(i, j)))
          ++outside;
      }
    EXPECT_EQ(outside, 0) << "pixels changed off the band's line";
    for (int j = band.top(); j < band.top() + line; ++j) {
      int changed = 0;
      for (int i = band.left(); i <= band.right(); ++i)
        changed += shot.pixel(i, j) != plain.pixel(i, j);
      EXPECT_GT(changed, band.width() / 3) << "row " << j << " of the top side";
    }
    std::vector<int> runs{0};
    bool last = shot.pixel(band.left(), band.top()) != plain.pixel(band.left(), band.top());
    for (int i = band.left(); i <= band.right(); ++i) {
      const bool changed = shot.pixel(i, band.top()) != plain.pixel(i, band.top());
      if (changed != last) runs.push_back(0);
      ++runs.back();
      last = changed;
    }
    ASSERT_GT(runs.size(), 4u);
    for (size_t k = 1; k + 1 < runs.size(); ++k) EXPECT_EQ(runs[k], line) << "run " << k;
  };

  Mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, from);
  Mouse(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, (from + to) / 2);
  Mouse(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, to);
  expectBand(grab(), "the zoom band");
  QTest::keyClick(&widget, Qt::Key_Escape);
  Mouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, to);
  Settle();
  EXPECT_EQ(grab(), plain) << "Escape erased the band";

  widget.setCropMode(true);
  Drag(Qt::RightButton, from, to);
  expectBand(grab(), "the crop selection");
  Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPointF(150, 200));
  Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPointF(150, 200));
  Settle();
  EXPECT_EQ(grab(), plain) << "a press erased the selection";
  EXPECT_EQ(errors.count(), 0);
}

TEST_F(DevicePixels, ACropBandBetweenHalfPixelsSelectsExactlyThePixelsUnderIt) {
  widget.setCropMode(true);
  QSignalSpy selections(&widget, &ImageEffectWidget::selectionChanged);
  const QPointF from(20.5, 30.5), to(70.5, 80.5);
  Drag(Qt::RightButton, from, to);
  ASSERT_EQ(selections.count(), 1);
  // The device pixels under the band: [floor(from x ratio), floor(to x ratio)) on each axis,
  // one picture pixel each at 100 %.
  const QRect expected(QPoint(Device(from.x()), Device(from.y())),
                       QPoint(Device(to.x()) - 1, Device(to.y()) - 1));
  EXPECT_EQ(widget.selectionInPicture(), expected);
  EXPECT_NEAR(widget.selectionF().left(), Device(from.x()) / ratio, 1e-9);

  // At 200 % the same band selects the picture pixels its device pixels show.
  widget.zoomToRect(QRect(0, 0, widget.pictureArea().width() / 2, 100));
  Settle();
  const QSize display = widget.displaySize();
  const QPoint scroll = widget.scrollPos();
  Drag(Qt::RightButton, from, to);
  const int left = Device(from.x()) + scroll.x(), top = Device(from.y()) + scroll.y();
  const int right = Device(to.x()) + scroll.x(), bottom = Device(to.y()) + scroll.y();
  EXPECT_EQ(widget.selectionInPicture(),
            QRect(QPoint(Nearest(left, display.width(), 315), Nearest(top, display.height(), 415)),
                  QPoint(Nearest(right - 1, display.width(), 315),
                         Nearest(bottom - 1, display.height(), 415))));
  EXPECT_EQ(errors.count(), 0);
}

TEST_F(DevicePixels, TheMappingFollowsCompoundedZoomsAsTheViewsOwnMaps) {
  widget.setUseOriginalBitmap(false);
  widget.setKeepAspect(false);
  std::vector<int> widths{315}, heights{415};
  const QRect a = widget.pictureArea();
  // Factors that do not divide each other, up and down, so that one stretch from the original
  // to the last size would name other pixels.
  for (const QRect band : {QRect(10, 10, a.width() * 6 / 10, a.height() / 2),
                           QRect(0, 0, a.width() * 13 / 10, a.height() * 11 / 10),
                           QRect(5, 8, a.width() * 4 / 10, a.height() * 3 / 10)}) {
    widget.zoomToRect(band);
    Settle();
    widths.push_back(widget.displaySize().width());
    heights.push_back(widget.displaySize().height());
    const QPoint scroll = widget.scrollPos();
    const int areaW = static_cast<int>(std::lround(widget.pictureAreaF().width() * ratio));
    const int areaH = static_cast<int>(std::lround(widget.pictureAreaF().height() * ratio));
    int failures = 0;
    for (int j = 0; j < areaH; j += 3)
      for (int i = 0; i < areaW; i += 3) {
        const int64_t dx = int64_t{i} + scroll.x(), dy = int64_t{j} + scroll.y();
        const QPoint want = dx < widths.back() && dy < heights.back()
                                ? QPoint(ThroughChain(dx, widths), ThroughChain(dy, heights))
                                : QPoint(-1, -1);
        const QPoint got = widget.pixelAt(Centre(i, j));
        if (got != want && failures++ < 5)
          ADD_FAILURE() << "device " << i << "," << j << ": " << got.x() << "," << got.y()
                        << " instead of " << want.x() << "," << want.y();
      }
    EXPECT_EQ(failures, 0);
  }
  bool differsFromOneStretch = false;
  for (int x = 0; x < widths.back() && !differsFromOneStretch; ++x)
    differsFromOneStretch = ThroughChain(x, widths) != Nearest(x, widths.back(), 315);
  EXPECT_TRUE(differsFromOneStretch) << "the case does not tell the chain from one stretch";

  // The continuous maps: the display's scale, inverse of each other.
  const QSizeF zoom = widget.zoom();
  EXPECT_DOUBLE_EQ(zoom.width(), widths.back() / 315.0);
  EXPECT_DOUBLE_EQ(zoom.height(), heights.back() / 415.0);
  const QPointF p(33.25, 47.75);
  const QPointF inPicture = widget.mapToPicture(p);
  EXPECT_NEAR((inPicture.x() * zoom.width() - widget.scrollPos().x()) / ratio, p.x(), 1e-9);
  const QPointF back = widget.mapFromPicture(inPicture);
  EXPECT_NEAR(back.x(), p.x(), 1e-9);
  EXPECT_NEAR(back.y(), p.y(), 1e-9);

  // A reset that fits at once starts the chain again, and is signalled.
  QSignalSpy resets(&widget, &ImageEffectWidget::viewReset);
  widget.setAutoSize(false);
  widget.reset();
  EXPECT_EQ(resets.count(), 1);
  const QSize fitted = widget.displaySize();
  const QPoint c = widget.pixelAt(Centre(100, 50));
  EXPECT_EQ(c, QPoint(Nearest(100, fitted.width(), 315), Nearest(50, fitted.height(), 415)));
  // A double-click and a press on the corner square are resets too.
  Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPointF(20, 20));
  Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPointF(20, 20));
  Mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, QPointF(20, 20));
  Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPointF(20, 20));
  EXPECT_EQ(resets.count(), 2);
  Settle();
  Mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, QPointF(199.5, 303.5));
  Mouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, QPointF(199.5, 303.5));
  EXPECT_EQ(resets.count(), 3);
  EXPECT_EQ(widget.pixelAt(QPointF(199.5, 303.5)), QPoint(-1, -1)) << "the corner square";
  EXPECT_EQ(errors.count(), 0);
}

TEST_F(DevicePixels, AnEventSentToTheWidgetKeepsItsOwnPosition) {
  for (const QPointF at : {QPointF(20.5, 30.25), QPointF(13.67, 7.33)}) {
    QMouseEvent move(QEvent::MouseMove, at, widget.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    EXPECT_EQ(widget.pointerPosition(move), at);
    QWheelEvent wheel(at, widget.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    EXPECT_EQ(widget.pointerPosition(wheel), at);
  }
}

TEST_F(DevicePixels, AGrabPanKeepsThePicturePointUnderThePointerAndStopsAtTheEdges) {
  widget.setPanMode(ImageEffectWidget::GrabPan);
  widget.zoomToRect(QRect(0, 0, 60, 60));
  Settle();
  const QPointF from(120.25, 150.75), to(90.5, 110);
  Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, from);
  const QPoint under = widget.pixelAt(from);
  const QPoint scroll = widget.scrollPos();
  Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, to);
  EXPECT_EQ(widget.scrollPos(),
            scroll + QPoint(Device(from.x()) - Device(to.x()), Device(from.y()) - Device(to.y())));
  EXPECT_EQ(widget.pixelAt(to), under);
  // Far past the left and top edges: held at 0.
  Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPointF(180, 190));
  EXPECT_EQ(widget.scrollPos(), QPoint(0, 0));
  Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, to);
  EXPECT_EQ(widget.pixelAt(to), under) << "back where the picture point is";
  Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);
  EXPECT_EQ(errors.count(), 0);
}

TEST_F(DevicePixels, TheWheelsAnchorAndAPinchsCentreStayUnderThePointer) {
  // Zoomed in first, so that the pan range leaves the anchor room at every ratio.
  widget.zoomToRect(QRect(0, 0, 60, 60));
  const QSize zoomed = widget.displaySize();
  const QPointF at(60.5, 80.5);
  const QPoint under = widget.pixelAt(at);
  QWheelEvent wheel(at, widget.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&widget, &wheel);
  EXPECT_NEAR(widget.displaySize().width(), zoomed.width() * 1.25, 1);
  EXPECT_EQ(widget.pixelAt(at), under);

  // A pinch zooms about its centre by its own factor.
  const QPointF centre(100.5, 40.5);
  const QPoint pinched = widget.pixelAt(centre);
  const QSize before = widget.displaySize();
  QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2,
                            centre, centre, widget.mapToGlobal(centre), 0.5, QPointF());
  QApplication::sendEvent(&widget, &pinch);
  EXPECT_NEAR(widget.displaySize().width(), before.width() * 1.5, 1);
  EXPECT_EQ(widget.pixelAt(centre), pinched);

  // With wheelZoomNeedsCtrl, a touchpad's scroll pans with the fingers, held in the pan range.
  widget.setWheelZoomNeedsCtrl(true);
  const QPoint scroll = widget.scrollPos();
  const int mostX = widget.displaySize().width() - static_cast<int>(std::lround(201 * ratio)) +
                    widget.view().BorderWidth();
  const int mostY = widget.displaySize().height() - static_cast<int>(std::lround(305 * ratio)) +
                    widget.view().BorderWidth();
  ASSERT_GT(mostX, scroll.x());
  QWheelEvent swipe(at, widget.mapToGlobal(at), QPoint(-10, -6), QPoint(-120, -72), Qt::NoButton,
                    Qt::NoModifier, Qt::ScrollUpdate, false);
  QApplication::sendEvent(&widget, &swipe);
  EXPECT_TRUE(swipe.isAccepted());
  EXPECT_EQ(widget.scrollPos(),
            QPoint(std::min<int>(mostX, scroll.x() + static_cast<int>(std::lround(10 * ratio))),
                   std::min<int>(mostY, scroll.y() + static_cast<int>(std::lround(6 * ratio)))));
  EXPECT_EQ(errors.count(), 0);
}

// The frame painted straight into Qt's image (the backing store, a grab, a render into an image
// with alpha, as X11's backing store is) and the frame Qt copies from the surface (a render into
// a 24-bit image, or reaching past the image's edge) are the same device pixels, in each state a
// gesture leaves, a band being drawn included; straight into an image with alpha, every pixel of
// the frame is opaque.
TEST_F(DevicePixels, StraightIntoQtsImageAndThroughTheSurfaceTheFrameIsTheSame) {
  const auto& host = static_cast<const TQtHost&>(*widget.view().Parent()->Host());
  const int w = widget.view().Width(), h = widget.view().Height();
  // A render at the ratio into a fresh frame-sized image of the format, the widget's top-left at
  // offset (logical), as device pixels from the widget's top-left.
  auto render = [&](QImage::Format format, int offset) {
    const int shift = static_cast<int>(std::lround(offset * ratio));
    QImage image(w, h, format);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    widget.render(&image, QPoint(offset, offset));
    if (image.hasAlphaChannel()) {
      int clear = 0;
      for (int y = shift; y < h; ++y)
        for (int x = shift; x < w; ++x)
          if (qAlpha(image.pixel(x, y)) != 255 && clear++ < 3)
            ADD_FAILURE() << "device pixel " << x << "," << y << " has alpha "
                          << qAlpha(image.pixel(x, y));
    }
    return image.copy(shift, shift, w, h).convertToFormat(QImage::Format_RGB32);
  };
  struct TTarget {
    const char* name;
    bool direct;
    std::function<QImage()> frame;
  };
  const std::vector<TTarget> targets{
      {"the backing store", true,
       [&] {
         widget.repaint();
         const auto* image = dynamic_cast<const QImage*>(widget.backingStore()->paintDevice());
         return image ? image->copy(0, 0, w, h).convertToFormat(QImage::Format_RGB32) : QImage();
       }},
      {"a grab", true,
       [&] { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }},
      {"a render with premultiplied alpha", true,
       [&] { return render(QImage::Format_ARGB32_Premultiplied, 0); }},
      {"a render with alpha", true, [&] { return render(QImage::Format_ARGB32, 0); }},
      {"a render with alpha past the edge", false,
       [&] { return render(QImage::Format_ARGB32_Premultiplied, 4); }},
      {"a render into 24 bits", false, [&] { return render(QImage::Format_RGB888, 0); }},
      {"a render past the edge", false, [&] { return render(QImage::Format_RGB32, 4); }},
  };
  auto expectSameFrames = [&](const char* state) {
    SCOPED_TRACE(state);
    Settle();
    QImage reference;
    for (const TTarget& target : targets) {
      SCOPED_TRACE(target.name);
      const QImage frame = target.frame();
      EXPECT_EQ(host.PaintedDirectly(), target.direct);
      ASSERT_EQ(frame.size(), QSize(w, h));
      if (reference.isNull()) {
        reference = frame;
        continue;
      }
      // Past the edge, the part of the frame that the image holds.
      const int cut = std::string(target.name).find("past the edge") != std::string::npos
                          ? static_cast<int>(std::lround(4 * ratio))
                          : 0;
      int differences = 0;
      for (int y = 0; y < h - cut; ++y)
        for (int x = 0; x < w - cut; ++x)
          if (((frame.pixel(x, y) ^ reference.pixel(x, y)) & 0xFFFFFF) != 0 && differences++ < 3)
            ADD_FAILURE() << "device pixel " << x << "," << y << ": " << std::hex
                          << frame.pixel(x, y) << " against " << reference.pixel(x, y);
      EXPECT_EQ(differences, 0);
    }
  };
  expectSameFrames("100 %");
  Drag(Qt::RightButton, QPointF(20.5, 30.5), QPointF(97.5, 127.5));
  expectSameFrames("after a band zoom");
  Drag(Qt::LeftButton, QPointF(100, 100), QPointF(80.5, 90.5));
  expectSameFrames("after a pan");
  widget.setPixelGrid(true);
  for (int i = 0; i < 3; ++i) widget.zoomIn();
  ASSERT_GE(widget.zoom().width(), 8);
  expectSameFrames("with the pixel grid");
  Mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, QPointF(30, 30));
  Mouse(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, QPointF(90.5, 120.5));
  expectSameFrames("while a zoom band is drawn");
  Mouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, QPointF(90.5, 120.5));
  widget.reset();
  widget.setCropMode(true);
  Settle();  // a paint takes the selection away
  Drag(Qt::RightButton, QPointF(30, 30), QPointF(90.5, 120.5));
  ASSERT_FALSE(widget.selection().isNull());
  expectSameFrames("with a crop selection");
  EXPECT_EQ(errors.count(), 0);
}

// Run on the offscreen platform with two screens of ratios 1 and 2 (TwoScreens.json); skipped
// elsewhere.
// Centred on a background, at sizes narrower, shorter or both than the picture area: the display
// bitmap sits in the middle in whole device pixels, every device pixel shows what pixelAt
// names there (the background elsewhere), and a band between picture pixels' centres, placed
// through mapFromPicture, selects exactly those pixels.
TEST_F(DevicePixels, CentredPicturesAreShownAndCroppedWhereTheMappingSays) {
  widget.setAlignment(Qt::AlignCenter);
  widget.setBackgroundColor(QColor(64, 64, 64));
  widget.setCropMode(true);
  for (const QSize size : {QSize(60, 40), QSize(150, 500), QSize(400, 37), QSize(1, 1)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    widget.setImage(PictureImage(size.width(), size.height()));
    Settle();
    const QRectF area = widget.pictureAreaF();
    const int areaW = static_cast<int>(std::lround(area.width() * ratio));
    const int areaH = static_cast<int>(std::lround(area.height() * ratio));
    const QPointF origin = widget.mapFromPicture(QPointF(0, 0)) - area.topLeft();
    // Along an axis the picture does not fill, half the room left on each side.
    const auto offset = [](int room) { return room > 0 ? room / 2 : 0; };
    EXPECT_NEAR(origin.x() * ratio, offset(areaW - size.width()), 1e-6);
    EXPECT_NEAR(origin.y() * ratio, offset(areaH - size.height()), 1e-6);
    ExpectFrameShowsPixelAt(
        "centred", int64_t{std::min(size.width(), areaW)} * std::min(size.height(), areaH));

    const QPoint a(0, 0), b(std::min(size.width(), 30), std::min(size.height(), 20));
    const auto centre = [this](QPoint p) {
      return widget.mapFromPicture(QPointF(p) + QPointF(0.5, 0.5));
    };
    // The band's end is the pixel after the last one selected (a band of a few device pixels
    // is a click, and selects nothing).
    if (b.x() - a.x() < 5 || b.y() - a.y() < 5) continue;
    Drag(Qt::RightButton, centre(a), centre(b));
    EXPECT_EQ(widget.selectionInPicture(), QRect(a, b - QPoint(1, 1)));
  }
  EXPECT_EQ(errors.count(), 0);
}

TEST(ScreenChange, AMoveToAScreenOfAnotherRatioRendersAnewAtThatRatio) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.size() < 2 || screens[0]->devicePixelRatio() == screens[1]->devicePixelRatio())
    GTEST_SKIP() << "needs two screens of different device pixel ratios";
  ImageEffectWidget widget;
  QSignalSpy errors(&widget, &ImageEffectWidget::errorOccurred);
  widget.setImage(PictureImage());
  widget.resize(201, 305);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  for (QScreen* screen : {screens[1], screens[0], screens[1]}) {
    widget.windowHandle()->setScreen(screen);
    widget.move(screen->geometry().topLeft() + QPoint(10, 10));
    QTest::qWait(20);
    const double ratio = screen->devicePixelRatio();
    ASSERT_EQ(widget.devicePixelRatioF(), ratio) << screen->name().toStdString();
    EXPECT_EQ(widget.devicePixelScale(), ratio);
    EXPECT_EQ(widget.view().Width(), std::lround(201 * ratio));
    EXPECT_EQ(widget.view().BorderWidth(), std::lround(7 * ratio));
    // Still 100 %: one picture pixel per device pixel at the new ratio.
    const QImage frame = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(frame.width(), std::lround(201 * ratio));
    for (const QPoint d : {QPoint(21, 127), QPoint(150, 3)}) {
      EXPECT_EQ(widget.pixelAt(QPointF((d.x() + 0.5) / ratio, (d.y() + 0.5) / ratio)), d);
      EXPECT_EQ(frame.pixel(d) & 0xFFFFFF, Rgb(PictureColor(d.x(), d.y())) & 0xFFFFFF);
    }
  }
  EXPECT_EQ(errors.count(), 0);
}

}  // namespace
}  // namespace qx
