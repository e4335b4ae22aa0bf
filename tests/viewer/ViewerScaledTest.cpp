// A large JPEG shown reduced is first decoded reduced by the decoder's DCT scaling, shown at once,
// and replaced by the whole picture with the same view on screen; what needs the whole picture's
// pixels (the readout, the crop, 1:1, a rotation) waits for it. The whole read is held by the
// test's decoder until the test lets it go.
#include <gtest/gtest.h>
#include <qximageview/ImageEffectWidget.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImageWriter>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#ifdef QX_TEST_LIBJPEG
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#endif

#include "tests/viewer/PictureFiles.h"
#include "viewer/MemoryBudget.h"
#include "viewer/PictureFile.h"
#include "viewer/ViewerWindow.h"

namespace qx::viewer {
namespace {

using test::PatternPicture;
using test::SmoothPicture;

// Reads as the viewer does; the whole reads (those without ShownAt) wait while held.
class WholeGate {
 public:
  TDecoder Decoder() {
    return [this](const TReadRequest& request) {
      if (!request.ShownAt) {
        std::unique_lock<std::mutex> lock(FMutex);
        FWholeReads.push_back(request.Path);
        FChanged.wait(lock, [&] {
          const bool held = FHeld || FHeldFile == request.Path;
          return !held || (request.Cancel && request.Cancel->load());
        });
      }
      if (!request.ShownAt && FFailWhole) {
        TLoadedPicture failed;
        failed.Error = OpenError(request.Path, QStringLiteral("The disk went away"));
        return failed;
      }
      return LoadPicture(request);
    };
  }
  // Every whole read, or those of one file.
  void Hold(const QString& path = {}) {
    const std::lock_guard<std::mutex> lock(FMutex);
    if (path.isEmpty())
      FHeld = true;
    else
      FHeldFile = path;
  }
  void Release() {
    {
      const std::lock_guard<std::mutex> lock(FMutex);
      FHeld = false;
      FHeldFile.clear();
    }
    FChanged.notify_all();
  }
  // Whole reads fail from now on.
  void FailWhole() { FFailWhole = true; }
  // The whole reads of that file begun so far.
  int WholeReads(const QString& path) {
    const std::lock_guard<std::mutex> lock(FMutex);
    return static_cast<int>(std::count(FWholeReads.begin(), FWholeReads.end(), path));
  }

 private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  bool FHeld = false;
  QString FHeldFile;
  std::atomic<bool> FFailWhole{false};
  std::vector<QString> FWholeReads;
};

// The largest and the mean difference of the channels of two pictures of the same size.
struct TDifference {
  int Largest = 256;
  double Mean = 256;
};
TDifference Difference(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return {};
  const QImage x = a.convertToFormat(QImage::Format_RGB888);
  const QImage y = b.convertToFormat(QImage::Format_RGB888);
  TDifference out{0, 0};
  double sum = 0;
  for (int row = 0; row < x.height(); ++row) {
    const uchar* p = x.constScanLine(row);
    const uchar* q = y.constScanLine(row);
    for (int i = 0; i < x.width() * 3; ++i) {
      const int d = std::abs(p[i] - q[i]);
      out.Largest = std::max(out.Largest, d);
      sum += d;
    }
  }
  out.Mean = sum / (3.0 * x.width() * x.height());
  return out;
}

#ifdef QX_TEST_LIBJPEG
// libjpeg's own decode of the file scaled by 1/n (its DCT scaling), as RGB; null on an error.
QImage LibjpegScaled(const QString& path, int n) {
  struct TErrors {
    jpeg_error_mgr Manager;
    std::jmp_buf Back;
  };
  FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
  if (!file) return QImage();
  jpeg_decompress_struct info{};
  TErrors errors{};
  info.err = jpeg_std_error(&errors.Manager);
  errors.Manager.error_exit = [](j_common_ptr common) {
    std::longjmp(reinterpret_cast<TErrors*>(common->err)->Back, 1);
  };
  QImage out;
  if (setjmp(errors.Back) == 0) {
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(n);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                 QImage::Format_RGB888);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = out.scanLine(static_cast<int>(info.output_scanline));
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
  } else {
    out = QImage();
  }
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return out;
}
#endif

TEST(DecodeReduction, TheSmallestReductionThatStillCoversTheView) {
  struct Case {
    QSize picture, shown;
    int reduction;
  };
  const Case cases[] = {
      {{4000, 3000}, {4000, 3000}, 1},  // shown whole
      {{4000, 3000}, {2001, 1500}, 1},  // more than half
      {{4000, 3000}, {2000, 1500}, 2},  // half exactly
      {{4000, 3000}, {1001, 750}, 2},   // a pixel past a quarter
      {{4000, 3000}, {1000, 750}, 4},
      {{4000, 3000}, {800, 600}, 4},
      {{4000, 3000}, {500, 375}, 8},
      {{4000, 3000}, {10, 10}, 8},    // never more than an eighth
      {{4001, 3001}, {500, 375}, 8},  // an odd size rounds down: 500 x 375 still covers
      {{3999, 3000}, {500, 375}, 4},  // 3999 / 8 = 499 does not
      {{3000, 4000}, {300, 500}, 8},  // portrait; the taller side decides
      {{3000, 4000}, {300, 501}, 4},
      {{4000, 3000}, {}, 1},  // no view
      {{}, {100, 100}, 1},    // no picture size
      {{15, 15}, {1, 1}, 8},  // tiny, still a whole pixel per side
      {{7, 7}, {1, 1}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height() << " at "
                                    << c.shown.width() << "x" << c.shown.height());
    EXPECT_EQ(DecodeReduction(c.picture, c.shown), c.reduction);
  }
}

class ScaledFiles : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir.filePath(name); }
  QString SaveJpeg(const QString& name, const QImage& image,
                   QImageIOHandler::Transformation turn = QImageIOHandler::TransformationNone) {
    QImageWriter writer(Path(name), "jpeg");
    writer.setQuality(95);
    if (turn != QImageIOHandler::TransformationNone) writer.setTransformation(turn);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return writer.fileName();
  }
  QTemporaryDir dir;
};

// The reduced decode is the decoder's own DCT scaling, not a resampled larger decode, for sizes
// that the reduction divides and those it does not; a PNG is read whole whatever the view.
TEST_F(ScaledFiles, AJpegDecodesReducedByDctScalingOthersWhole) {
  for (const QSize size : {QSize(1600, 1200), QSize(1603, 1201)}) {
    const QString path = SaveJpeg(QStringLiteral("p%1.jpg").arg(size.width()),
                                  SmoothPicture(size.width(), size.height()));
    for (const int n : {2, 4, 8}) {
      SCOPED_TRACE(testing::Message() << size.width() << " at 1/" << n);
      TReadRequest request;
      request.Path = path;
      request.ShownAt = [n](QSize picture) { return picture / n / 1.01; };
      const TLoadedPicture reduced = LoadPicture(request);
      ASSERT_TRUE(reduced.Ok()) << reduced.Error.toStdString();
      EXPECT_EQ(reduced.Reduction, n);
      EXPECT_EQ(reduced.ClaimedSize, size);
      ASSERT_EQ(reduced.Image.size(), QSize(size.width() / n, size.height() / n));
#ifdef QX_TEST_LIBJPEG
      // libjpeg's own DCT-scaled output, of the blocks the reduction divides: not a larger
      // decode resampled.
      const QImage dct = LibjpegScaled(path, n);
      ASSERT_FALSE(dct.isNull());
      EXPECT_EQ(
          Difference(reduced.Image, dct.copy(QRect(QPoint(0, 0), reduced.Image.size()))).Largest,
          0);
#endif
      // And near the whole picture, resampled.
      const QImage whole = LoadPicture(path).Image.scaled(
          reduced.Image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      EXPECT_LT(Difference(reduced.Image, whole).Mean, 4.0);
    }
  }
  const QString png = Path("p.png");
  ASSERT_TRUE(SmoothPicture(1600, 1200).save(png));
  TReadRequest request;
  request.Path = png;
  request.ShownAt = [](QSize) { return QSize(100, 75); };
  const TLoadedPicture whole = LoadPicture(request);
  ASSERT_TRUE(whole.Ok());
  EXPECT_EQ(whole.Reduction, 1);
  EXPECT_EQ(whole.Image.size(), QSize(1600, 1200));
}

// The reduction is chosen in the picture's orientation as shown and decoded in the file's.
TEST_F(ScaledFiles, AnExifTurnedJpegDecodesReducedTheRightWayUp) {
  // A picture whose top left quarter is red, stored turned so that EXIF turns it back.
  QImage upright(1200, 1600, QImage::Format_RGB888);
  upright.fill(Qt::blue);
  for (int y = 0; y < 800; ++y)
    for (int x = 0; x < 600; ++x) upright.setPixelColor(x, y, Qt::red);
  const QString path =
      SaveJpeg(QStringLiteral("turned.jpg"), upright.transformed(QTransform().rotate(-90)),
               QImageIOHandler::TransformationRotate90);
  QSize asked;
  TReadRequest request;
  request.Path = path;
  request.ShownAt = [&asked](QSize picture) {
    asked = picture;
    return QSize(150, 200);
  };
  const TLoadedPicture reduced = LoadPicture(request);
  ASSERT_TRUE(reduced.Ok()) << reduced.Error.toStdString();
  EXPECT_EQ(asked, QSize(1200, 1600));
  EXPECT_EQ(reduced.ClaimedSize, QSize(1200, 1600));
  EXPECT_EQ(reduced.Reduction, 8);
  ASSERT_EQ(reduced.Image.size(), QSize(150, 200));
  const auto near = [](QColor c, QColor want) {
    return std::abs(c.red() - want.red()) < 40 && std::abs(c.blue() - want.blue()) < 40;
  };
  EXPECT_TRUE(near(reduced.Image.pixelColor(20, 20), Qt::red));
  EXPECT_TRUE(near(reduced.Image.pixelColor(130, 20), Qt::blue));
  EXPECT_TRUE(near(reduced.Image.pixelColor(20, 180), Qt::blue));
}

class ViewerScaled : public ScaledFiles {
 protected:
  void SetUp() override {
    window = std::make_unique<ViewerWindow>(nullptr, gate.Decoder());
    window->resize(640, 480);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    gate.Release();
    window.reset();
  }
  ImageEffectWidget& widget() { return window->imageWidget(); }
  // Opens the file and waits until its reduced decode is shown, its whole read held.
  void OpenReduced(const QString& path) {
    gate.Hold(path);
    const int before = gate.WholeReads(path);
    window->openFile(path);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isLoading(); }, 10000));
    ASSERT_TRUE(window->showingReduced())
        << window->message().toStdString() << " " << widget().width() << "x" << widget().height()
        << " " << widget().imageSize().width() << "x" << widget().imageSize().height();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.WholeReads(path) > before; }, 10000));
  }
  void ReleaseWhole() {
    gate.Release();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->showingReduced(); }, 10000));
  }
  QImage Frame() { return widget().grab().toImage(); }
  // The picture under a position of the widget, as the status bar reads it out.
  QString PointerAt(QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), widget().mapToGlobal(QPointF(at)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget(), &move);
    return window->pointerText();
  }

  WholeGate gate;
  std::unique_ptr<ViewerWindow> window;
};

// The frame before and after the whole picture replaces the reduced one differs by less than
// the reduction's error, the view on screen and the status bar stay, and the history has the
// one fitted step, whose way back is the whole picture's 1:1.
TEST_F(ViewerScaled, TheWholePictureReplacesTheReducedOneWithTheSameView) {
  const QImage picture = SmoothPicture(4000, 3000);
  struct Case {
    const char* name;
    QImageIOHandler::Transformation stored;  // what EXIF turns it by to show it
  };
  for (const Case& c : {Case{"upright", QImageIOHandler::TransformationNone},
                        Case{"stored turned", QImageIOHandler::TransformationRotate90}}) {
    SCOPED_TRACE(c.name);
    const QImage stored = c.stored == QImageIOHandler::TransformationNone
                              ? picture
                              : picture.transformed(QTransform().rotate(-90));
    const QString path = SaveJpeg(QStringLiteral("%1.jpg").arg(c.name), stored, c.stored);
    OpenReduced(path);
    // The smallest reduction that covers the fitted view.
    const int n = DecodeReduction(QSize(4000, 3000), widget().displaySize());
    EXPECT_GT(n, 1);
    EXPECT_EQ(widget().imageSize(), QSize(4000 / n, 3000 / n));
    EXPECT_EQ(window->sizeText(), QString::fromUtf8("4000 \u00d7 3000"));
    const QSize display = widget().displaySize();
    const QPoint scroll = widget().scrollPos();
    const QRectF area = widget().pictureAreaF();
    const QString zoom = window->zoomText();
    const QImage before = Frame();
    EXPECT_TRUE(widget().canGoBack());

    ReleaseWhole();
    EXPECT_EQ(widget().imageSize(), QSize(4000, 3000));
    EXPECT_LT(Difference(widget().image(), picture).Mean, 3.0);  // the right way up
    EXPECT_EQ(widget().displaySize(), display);
    EXPECT_EQ(widget().scrollPos(), scroll);
    EXPECT_EQ(widget().pictureAreaF(), area);
    EXPECT_EQ(window->zoomText(), zoom);
    EXPECT_EQ(window->sizeText(), QString::fromUtf8("4000 \u00d7 3000"));
    const QImage after = Frame();
    const TDifference change = Difference(before, after);
    EXPECT_LT(change.Mean, 3.0);
    EXPECT_LT(change.Largest, 80);
    // The fitted view is the one step; back is the whole picture at 1:1.
    ASSERT_TRUE(widget().canGoBack());
    widget().back();
    EXPECT_EQ(widget().displaySize(), QSize(4000, 3000));
    EXPECT_FALSE(widget().canGoBack());
  }
}

// Over the reduced picture the readout names the whole picture's pixel and waits for its colour;
// a crop drawn meanwhile is saved from the whole picture's pixels.
TEST_F(ViewerScaled, TheReadoutAndTheCropGiveTheWholePicturesPixels) {
  const QImage picture = PatternPicture(3200, 2400);
  const QString path = Path("pattern.png.jpg");
  {
    // A PNG-like exact picture would not decode reduced: a JPEG of the pattern, read back whole
    // as the reference.
    QImageWriter writer(path, "jpeg");
    writer.setQuality(100);
    ASSERT_TRUE(writer.write(picture));
  }
  const QImage whole = LoadPicture(path).Image.convertToFormat(QImage::Format_RGB888);
  OpenReduced(path);
  const QPoint at = widget().pictureArea().center();
  const QString reducedText = PointerAt(at);
  EXPECT_FALSE(reducedText.contains(u'#')) << reducedText.toStdString();  // no colour yet
  // A crop in crop mode: a right drag across the middle.
  window->cropModeAction()->trigger();
  const QRect band(at - QPoint(40, 30), at + QPoint(40, 30));
  QTest::mousePress(&widget(), Qt::RightButton, Qt::NoModifier, band.topLeft());
  QTest::mouseMove(&widget(), band.center());
  QTest::mouseRelease(&widget(), Qt::RightButton, Qt::NoModifier, band.bottomRight());
  ASSERT_FALSE(window->selectionInPicture().IsEmpty());
  const QString saved = Path("crop.png");
  EXPECT_TRUE(window->saveSelection(saved));
  EXPECT_FALSE(QFile::exists(saved));  // waits for the whole picture

  ReleaseWhole();
  const QString wholeText = PointerAt(at);
  const QPoint pixel = widget().pixelAt(at);
  const QColor colour = whole.pixelColor(pixel);
  const QString hex = QStringLiteral("%1").arg(colour.rgb() & 0xFFFFFF, 6, 16, QChar(u'0'));
  EXPECT_EQ(wholeText,
            QStringLiteral("x %1, y %2  #%3").arg(pixel.x()).arg(pixel.y()).arg(hex.toUpper()));
  // The coordinates given before were the whole picture's, within a reduced pixel.
  const QStringList before =
      reducedText.split(QRegularExpression(QStringLiteral("[^0-9]+")), Qt::SkipEmptyParts);
  ASSERT_EQ(before.size(), 2) << reducedText.toStdString();
  EXPECT_LE(std::abs(before[0].toInt() - pixel.x()), 8);
  EXPECT_LE(std::abs(before[1].toInt() - pixel.y()), 8);

  ASSERT_TRUE(QFile::exists(saved)) << window->message().toStdString();
  const TRect s = window->selectionInPicture();
  const QImage crop = QImage(saved).convertToFormat(QImage::Format_RGB888);
  ASSERT_EQ(crop.size(), QSize(s.Width(), s.Height()));
  const QImage expected = whole.copy(s.Left, s.Top, s.Width(), s.Height());
  EXPECT_EQ(Difference(crop, expected).Largest, 0);
  EXPECT_EQ(Difference(window->selectionPixels(), expected).Largest, 0);
}

// 1:1, the view's own zoom by the wheel and a rotation asked for over the reduced picture wait
// for the whole one and are then made from it, in the order asked; the window answers meanwhile.
TEST_F(ViewerScaled, ZoomsPastTheReducedPictureAndEditsWaitForTheWholeOne) {
  const QString path = SaveJpeg(QStringLiteral("large.jpg"), SmoothPicture(3200, 2400));
  OpenReduced(path);
  const QSize fitted = widget().displaySize();
  window->actualSizeAction()->trigger();
  const QPointF centre = widget().pictureAreaF().center();
  QWheelEvent wheel(centre, widget().mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&widget(), &wheel);
  EXPECT_EQ(widget().displaySize(), fitted);
  EXPECT_TRUE(window->loadingText().contains(QStringLiteral("whole")))
      << window->loadingText().toStdString();
  QTest::qWait(50);  // the window answers: events run
  EXPECT_EQ(widget().displaySize(), fitted);
  ReleaseWhole();
  // 1:1 of the whole picture, then the wheel's zoom in about the centre.
  EXPECT_GT(widget().displaySize().width(), 3200);
  EXPECT_TRUE(window->loadingText().isEmpty());

  // A rotation asked for over the reduced picture turns the whole one.
  OpenReduced(SaveJpeg(QStringLiteral("other.jpg"), SmoothPicture(3200, 2400)));
  window->rotateRightAction()->trigger();
  EXPECT_LT(widget().imageSize().width(), 3200);
  ReleaseWhole();
  EXPECT_EQ(window->sizeText(), QString::fromUtf8("2400 \u00d7 3200"));
  EXPECT_EQ(widget().imageSize(), QSize(2400, 3200));
  EXPECT_TRUE(window->loadingText().isEmpty());
  window->actualSizeAction()->trigger();
  EXPECT_EQ(widget().displaySize(), QSize(2400, 3200));
}

// What a view shows, as the widget reports it and on the screen.
struct TShownView {
  QSize Display;
  QPoint Scroll;
  QSizeF Zoom;
  std::vector<QPoint> Pixels;  // pixelAt over a grid of the picture area
  QImage Frame;
};

// Every zoom of the view asked for over the reduced picture (the gestures, the keys, the menu)
// waits for the whole one, showing the wait, and then gives exactly what the same zoom gives on
// the whole picture: the same display, scroll, zoom(), pixelAt and frame, device pixel by device
// pixel. The positions fall inside logical pixels, where the device pixel under them counts.
TEST_F(ViewerScaled, EveryZoomOverTheReducedPictureIsTheWholePicturesOwn) {
  const QString path = SaveJpeg(QStringLiteral("large.jpg"), PatternPicture(3200, 2400));
  const auto send = [this](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
                           QPointF at) {
    QMouseEvent event(type, at, widget().mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget(), &event);
  };
  const auto click = [send](Qt::MouseButton button, QPointF at) {
    send(QEvent::MouseButtonPress, button, button, at);
    send(QEvent::MouseButtonRelease, button, Qt::NoButton, at);
  };
  const auto band = [this, send](QPointF from, QPointF to) {
    send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, from);
    send(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, (from + to) / 2);
    send(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, to);
    send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, to);
  };
  const auto wheel = [this](QPointF at, int delta) {
    QWheelEvent event(at, widget().mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget(), &event);
  };
  const auto centre = [this] { return widget().pictureAreaF().center(); };
  struct Case {
    const char* name;
    std::function<void()> zoom;
  };
  const Case cases[] = {
      {"a zoom band",
       [&] { band(centre() - QPointF(60.3, 40.6), centre() + QPointF(30.7, 20.2)); }},
      {"a zoom band drawn right to left",
       [&] { band(centre() + QPointF(70.6, 50.3), centre() - QPointF(20.2, 10.7)); }},
      {"the wheel in", [&] { wheel(centre() + QPointF(33.4, -21.7), 120); }},
      {"the wheel in and out",
       [&] {
         wheel(centre() + QPointF(-13.6, 9.3), 360);
         wheel(centre() + QPointF(21.2, -5.4), -120);
       }},
      {"a pinch",
       [&] {
         const QPointF at = centre() + QPointF(17.3, -8.6);
         QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(),
                                   2, at, at, widget().mapToGlobal(at), 0.6, QPointF());
         QApplication::sendEvent(&widget(), &pinch);
       }},
      {"the key +", [&] { QTest::keyClick(&widget(), Qt::Key_Plus); }},
      {"zoom in from the menu", [&] { window->zoomInAction()->trigger(); }},
      {"1:1 from the menu", [&] { window->actualSizeAction()->trigger(); }},
      {"a double-click",
       [&] {
         send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, centre());
         send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, centre());
       }},
      {"a press on the corner square",
       [&] { click(Qt::LeftButton, widget().pictureAreaF().bottomRight() + QPointF(2.5, 2.5)); }},
      {"back to the natural size",
       [&] { QTest::keyClick(&widget(), Qt::Key_Left, Qt::AltModifier); }},
      {"the mouse's back button", [&] { click(Qt::BackButton, centre()); }},
      {"fit in a window made larger",
       [&] {
         window->resize(1100, 820);
         QApplication::processEvents();
         window->fitAction()->trigger();
       }},
  };
  const auto shown = [this] {
    QApplication::processEvents();
    TShownView view{widget().displaySize(), widget().scrollPos(), widget().zoom(), {}, Frame()};
    const QRectF area = widget().pictureAreaF();
    for (int j = 0; j < 6; ++j)
      for (int i = 0; i < 8; ++i)
        view.Pixels.push_back(widget().pixelAt(
            area.topLeft() + QPointF(area.width() * (i + 0.4) / 8, area.height() * (j + 0.6) / 6)));
    return view;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // On the whole picture, fitted as it opens.
    window->fitAction()->setChecked(false);
    window->resize(640, 480);
    QApplication::processEvents();
    window->loader().forgetAll();
    window->openFile(path);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return !window->isLoading() && !window->showingReduced(); }, 10000));
    const QSize fitted = widget().displaySize();
    c.zoom();
    const TShownView whole = shown();
    EXPECT_NE(whole.Display, fitted);  // the case zooms

    // Over the reduced picture, fitted alike.
    window->fitAction()->setChecked(false);
    window->resize(640, 480);
    QApplication::processEvents();
    window->loader().forgetAll();
    OpenReduced(path);
    ASSERT_EQ(widget().displaySize(), fitted);
    c.zoom();
    QTest::qWait(20);  // the window answers meanwhile, and waits
    EXPECT_EQ(widget().displaySize(), fitted);
    EXPECT_TRUE(window->loadingText().contains(QStringLiteral("whole")))
        << window->loadingText().toStdString();
    ReleaseWhole();
    const TShownView after = shown();
    EXPECT_TRUE(window->loadingText().isEmpty());
    EXPECT_EQ(after.Display, whole.Display);
    EXPECT_EQ(after.Scroll, whole.Scroll);
    EXPECT_EQ(after.Zoom, whole.Zoom);
    EXPECT_EQ(after.Pixels, whole.Pixels);
    EXPECT_EQ(Difference(after.Frame, whole.Frame).Largest, 0);
  }
}

// A zoom band released over the reduced picture whose whole picture cannot be read ends without
// zooming, as it ends when Escape is pressed while it waits; the view then takes gestures again.
TEST_F(ViewerScaled, AWaitingZoomBandEndsWithoutZoomingWhenTheWholePictureFailsOrOnEscape) {
  const QString path = SaveJpeg(QStringLiteral("large.jpg"), SmoothPicture(3200, 2400));
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "the whole picture fails");
    window->loader().forgetAll();
    OpenReduced(path);
    const QSize fitted = widget().displaySize();
    const QPoint at = widget().pictureArea().center();
    QTest::mousePress(&widget(), Qt::RightButton, Qt::NoModifier, at - QPoint(50, 40));
    QTest::mouseMove(&widget(), at);
    QTest::mouseRelease(&widget(), Qt::RightButton, Qt::NoModifier, at + QPoint(30, 20));
    EXPECT_EQ(widget().view().MouseMode(), mmZoomBand);  // waits, drawn
    if (escape) {
      QTest::keyClick(&widget(), Qt::Key_Escape);
      ReleaseWhole();
    } else {
      gate.FailWhole();
      gate.Release();
      ASSERT_TRUE(QTest::qWaitFor([this] { return !window->message().isEmpty(); }, 10000));
    }
    EXPECT_EQ(widget().view().MouseMode(), mmNone);
    EXPECT_EQ(widget().displaySize(), fitted);
    // A new band zooms (from the whole picture, or waits no more for one that will not come).
    window->clearMessage();
    QTest::mousePress(&widget(), Qt::RightButton, Qt::NoModifier, at - QPoint(50, 40));
    QTest::mouseMove(&widget(), at);
    QTest::mouseRelease(&widget(), Qt::RightButton, Qt::NoModifier, at + QPoint(30, 20));
    if (escape)
      EXPECT_GT(widget().displaySize().width(), fitted.width());
    else
      EXPECT_TRUE(window->message().contains(QStringLiteral("The disk went away")));
  }
}

// A neighbour is read ahead reduced first, so that Page Down shows it at once even while its whole
// picture is still being read; that read is then taken over, not begun again.
TEST_F(ViewerScaled, ANeighbourReadAheadReducedShowsAtOnceAndItsWholeReadIsTakenOver) {
  const QString first = SaveJpeg(QStringLiteral("a.jpg"), SmoothPicture(3200, 2400));
  const QString second = SaveJpeg(QStringLiteral("b.jpg"), SmoothPicture(2400, 3200));
  gate.Hold(second);
  window->openFile(first);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return !window->isLoading() && !window->showingReduced() && gate.WholeReads(second) == 1;
      },
      10000));
  ASSERT_TRUE(window->loader().kept().contains(second));
  ASSERT_TRUE(window->showNext());
  // At once, from what was read ahead: reduced, the whole picture still held.
  EXPECT_FALSE(window->isLoading());
  EXPECT_EQ(window->currentFile(), second);
  EXPECT_TRUE(window->showingReduced());
  EXPECT_EQ(window->sizeText(), QString::fromUtf8("2400 \u00d7 3200"));
  const QSize display = widget().displaySize();
  ReleaseWhole();
  EXPECT_EQ(widget().imageSize(), QSize(2400, 3200));
  EXPECT_EQ(widget().displaySize(), display);
  EXPECT_EQ(gate.WholeReads(second), 1);
}

// When the whole picture cannot be read the reduced one stays with the reason, and what needs the
// whole picture says so instead of waiting for ever.
TEST_F(ViewerScaled, AWholePictureThatCannotBeReadSaysWhyAndNothingWaitsForIt) {
  const QString path = SaveJpeg(QStringLiteral("large.jpg"), SmoothPicture(3200, 2400));
  OpenReduced(path);
  gate.FailWhole();
  window->actualSizeAction()->trigger();  // waits
  const QSize fitted = widget().displaySize();
  gate.Release();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !window->message().isEmpty(); }, 10000));
  EXPECT_TRUE(window->message().contains(QStringLiteral("The disk went away")))
      << window->message().toStdString();
  EXPECT_TRUE(window->showingReduced());
  EXPECT_EQ(widget().displaySize(), fitted);  // the waiting 1:1 was not made from the reduced one
  EXPECT_TRUE(window->loadingText().isEmpty());
  window->clearMessage();
  window->rotateLeftAction()->trigger();
  EXPECT_TRUE(window->message().contains(QStringLiteral("The disk went away")));
  EXPECT_TRUE(window->loadingText().isEmpty());
}

// Another file that cannot be opened, asked for while the reduced picture waits for its whole
// one, does not leave it reduced: its whole picture is read all the same.
TEST_F(ViewerScaled, AFailedOpenMeanwhileStillBringsTheWholePicture) {
  const QString path = SaveJpeg(QStringLiteral("large.jpg"), SmoothPicture(3200, 2400));
  OpenReduced(path);
  window->openFile(Path("missing.jpg"));
  ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isLoading(); }, 10000));
  EXPECT_FALSE(window->message().isEmpty());
  EXPECT_EQ(window->currentFile(), path);
  ReleaseWhole();
  EXPECT_EQ(widget().imageSize(), QSize(3200, 2400));
}

// With Keep zoom the next picture is decoded for the zoom kept: reduced when that zoom is a half
// or less, at the same zoom and position before and after its whole picture arrives.
TEST_F(ViewerScaled, KeepZoomDecodesTheNextPictureForTheZoomKept) {
  const QString first = SaveJpeg(QStringLiteral("a.jpg"), SmoothPicture(3200, 2400));
  const QString second = SaveJpeg(QStringLiteral("b.jpg"), SmoothPicture(3200, 2400));
  window->openFile(first);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return !window->isLoading() && !window->showingReduced() &&
               window->loader().prefetching().isEmpty();
      },
      10000));
  window->keepZoomAction()->setChecked(true);
  widget().setView(QSize(1600, 1200), QPoint(120, 90));  // 50 %, scrolled
  const QPoint scroll = widget().scrollPos();
  const QString zoom = window->zoomText();
  EXPECT_EQ(zoom, QStringLiteral("50%"));
  // Read ahead for the fitted view before Keep zoom was on: read again.
  window->loader().forgetAll();
  gate.Hold(second);
  window->openFile(second);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isLoading(); }, 10000));
  ASSERT_TRUE(window->showingReduced());
  EXPECT_EQ(widget().imageSize(), QSize(1600, 1200));  // a half covers 50 %
  EXPECT_EQ(widget().displaySize(), QSize(1600, 1200));
  EXPECT_EQ(widget().scrollPos(), scroll);
  EXPECT_EQ(window->zoomText(), zoom);
  ReleaseWhole();
  EXPECT_EQ(widget().imageSize(), QSize(3200, 2400));
  EXPECT_EQ(widget().displaySize(), QSize(1600, 1200));
  EXPECT_EQ(widget().scrollPos(), scroll);
  EXPECT_EQ(window->zoomText(), zoom);
}

// A picture shown at more than half its size, or not a JPEG, is never decoded reduced.
TEST_F(ViewerScaled, APictureShownLargeOrNotAJpegIsReadWhole) {
  struct Case {
    const char* name;
    QSize size;
  };
  ASSERT_TRUE(SmoothPicture(3200, 2400).save(Path("large.png")));
  SaveJpeg(QStringLiteral("small.jpg"), SmoothPicture(800, 600));
  for (const char* name : {"large.png", "small.jpg"}) {
    SCOPED_TRACE(name);
    window->openFile(Path(QString::fromLatin1(name)));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isLoading(); }, 10000));
    EXPECT_FALSE(window->showingReduced());
    EXPECT_EQ(window->message(), QString());
  }
}

}  // namespace
}  // namespace qx::viewer
