// The viewer's window on the offscreen platform, driven through its actions and Qt mouse
// events: pictures open at natural size, bad files leave the picture shown, the folder's order,
// the pointer's readout and the crop, compared with the original's pixels.
#include <gtest/gtest.h>
#include <qximageview/ImageEffectWidget.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorSpace>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTransform>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "qximageview/platform/graphics/Bitmap.h"
#include "tests/FullFolder.h"
#include "tests/viewer/PictureFiles.h"
#include "viewer/AnimationPlayer.h"
#include "viewer/FileNames.h"
#include "viewer/PictureFile.h"
#include "viewer/ViewerWindow.h"

namespace qx::viewer {
namespace {

using test::PatternPicture;

// Nearest-neighbour source index of destination index i, from s to d pixels.
int Nearest(int i, int d, int s) {
  return d == s ? i : static_cast<int>((2 * int64_t{i} + 1) * s / (2 * int64_t{d}));
}

class Viewer : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<ViewerWindow>();
    window->resize(800, 600);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Settle();
  }

  ImageEffectWidget& widget() { return window->imageWidget(); }
  // The widget takes the mouse itself.
  QWidget* host() { return &widget(); }
  // Events handled, and the reads under way (the picture to show and those read ahead) ended.
  void Settle() {
    (void)QTest::qWaitFor(
        [this] {
          return !window || (!window->isLoading() && window->loader().prefetching().isEmpty());
        },
        10000);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  // Opens the file and waits for it: whether it is shown.
  bool Open(const QString& path) {
    bool ok = false;
    const QMetaObject::Connection done =
        QObject::connect(window.get(), &ViewerWindow::loadFinished,
                         [&ok](const QString&, bool shown) { ok = shown; });
    window->openFile(path);
    Settle();
    QObject::disconnect(done);
    return ok;
  }
  QString Save(const QString& name, const QImage& image) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
  }
  QString Write(const QString& name, const QByteArray& bytes) {
    return test::WriteFile(dir, name, bytes);
  }

  // The tests place the pointer and read the frame in device pixels, the widget's own (its
  // display bitmap's and its grab's), so that each runs alike at every device pixel ratio; an
  // event is sent at the middle of the device pixel, as a pointer over it lies.
  double Ratio() { return widget().devicePixelScale(); }
  QPointF Logical(QPoint device) { return (QPointF(device) + QPointF(0.5, 0.5)) / Ratio(); }
  // The picture area, in device pixels.
  QRect Area() {
    const TRect a = widget().view().Layout().PictureArea;
    return QRect(a.Left, a.Top, a.Right - a.Left, a.Bottom - a.Top);
  }
  void Mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint at) {
    const QPointF local = Logical(at);
    QMouseEvent event(type, local, widget().mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(host(), &event);
  }
  void Drag(Qt::MouseButton button, QPoint from, QPoint to) {
    Mouse(QEvent::MouseButtonPress, button, button, from);
    Mouse(QEvent::MouseMove, Qt::NoButton, button, (from + to) / 2);
    Mouse(QEvent::MouseMove, Qt::NoButton, button, to);
    Mouse(QEvent::MouseButtonRelease, button, Qt::NoButton, to);
    Settle();
  }
  // Where the display bitmap's corner lies in the widget: the picture's corner, which every zoom
  // keeps there. Centred, it is inside the picture area along an axis the picture does not
  // fill; scrolled, it is before the area's corner.
  QPoint DisplayOrigin() {
    const QPointF corner = widget().mapFromPicture(QPointF(0, 0)) * Ratio();
    return QPoint(static_cast<int>(std::lround(corner.x())),
                  static_cast<int>(std::lround(corner.y())));
  }
  // The widget point over the display bitmap's pixel (x, y).
  QPoint OnDisplay(int x, int y) { return DisplayOrigin() + QPoint(x, y); }
  // The first widget point of the picture area that shows the display bitmap.
  QPoint FirstShown() {
    const QPoint origin = DisplayOrigin(), area = Area().topLeft();
    return QPoint(std::max(origin.x(), area.x()), std::max(origin.y(), area.y()));
  }
  // The picture at 200 %, the display pixel at corner (of the picture at natural size) at the
  // picture area's corner as far as the pan's range allows: one zoom of the original.
  void Zoom200(QPoint corner) {
    widget().setView(widget().imageSize() * 2, corner * 2);
    Settle();
  }
  // The readout the pointer at a widget point gives.
  QString ReadoutAt(QPoint at) {
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, at);
    return window->pointerText();
  }
  static QString Expected(const QImage& picture, int x, int y) {
    const QColor c = picture.pixelColor(x, y);
    return QStringLiteral("x %1, y %2  #%3")
        .arg(x)
        .arg(y)
        .arg(QString::asprintf("%02X%02X%02X", c.red(), c.green(), c.blue()));
  }

  QTemporaryDir dir;
  std::unique_ptr<ViewerWindow> window;
};

TEST_F(Viewer, APictureOpensAtNaturalSizeAndIsNamed) {
  const QImage picture = PatternPicture(300, 200);
  const QString path = Save("first.png", picture);
  ASSERT_TRUE(Open(path));
  Settle();
  EXPECT_EQ(widget().displaySize(), QSize(300, 200));
  EXPECT_EQ(widget().scrollPos(), QPoint(0, 0));
  EXPECT_EQ(widget().image(), picture.convertToFormat(QImage::Format_RGB888));
  EXPECT_TRUE(window->windowTitle().startsWith("first.png")) << window->windowTitle().toStdString();
  EXPECT_EQ(window->fileText(), "first.png");
  EXPECT_EQ(window->sizeText(), QString::fromUtf8("300 × 200"));
  EXPECT_EQ(window->zoomText(), "100%");
  EXPECT_EQ(window->message(), QString());
}

TEST_F(Viewer, StartedWithABadFileItShowsTheMessageOverAnEmptyView) {
  const QString bad = Write("broken.png", "not a picture at all");
  EXPECT_FALSE(Open(bad));
  Settle();
  EXPECT_EQ(window->message(), LoadPicture(bad).Error);
  EXPECT_TRUE(widget().image().isNull());
  EXPECT_EQ(window->windowTitle(), "qximageview");
  EXPECT_TRUE(window->isVisible());
  // The bar in its colours, which it takes with its first message: its border and its ground
  // beside the text.
  auto* bar = window->findChild<QWidget*>(QStringLiteral("messageBar"));
  ASSERT_NE(bar, nullptr);
  const QImage shown = bar->grab().toImage();
  const qreal ratio = shown.devicePixelRatio();
  const int middle = shown.height() / 2;
  EXPECT_EQ(QColor(shown.pixel(0, middle)), QColor(0xd9534f));
  EXPECT_EQ(QColor(shown.pixel(qRound(4 * ratio), middle)), QColor(0xfbe3e4));
}

TEST_F(Viewer, WithNoPictureEveryActionIsHarmless) {
  EXPECT_EQ(window->fileText(), "No picture");
  for (QAction* action :
       {window->fitAction(), window->actualSizeAction(), window->keepAspectAction(),
        window->cropModeAction(), window->compoundAction(), window->nextAction(),
        window->previousAction(), window->fitAction()}) {
    action->trigger();
    Settle();
  }
  Drag(Qt::RightButton, {10, 10}, {80, 80});
  Drag(Qt::LeftButton, {80, 80}, {10, 10});
  EXPECT_EQ(ReadoutAt({20, 20}), QString());
  EXPECT_TRUE(window->selectionInPicture().IsEmpty());
  EXPECT_FALSE(window->saveSelectionAction()->isEnabled());
  EXPECT_EQ(window->message(), QString());
  EXPECT_TRUE(widget().image().isNull());
}

TEST_F(Viewer, ABadFileLeavesThePictureShown) {
  const QImage picture = PatternPicture(120, 90);
  const QString good = Save("good.png", picture);
  ASSERT_TRUE(Open(good));
  QByteArray png;
  {
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    png = file.readAll();
  }
  const QString bad[] = {dir.filePath("missing.png"), dir.path(), Write("empty.png", {}),
                         Write("words.png", "words"), Write("cut.png", png.left(png.size() / 2))};
  for (const QString& path : bad) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_FALSE(Open(path));
    Settle();
    EXPECT_EQ(window->message(), LoadPicture(path).Error);
    EXPECT_TRUE(window->message().contains(QDir::toNativeSeparators(path)));
    EXPECT_EQ(window->currentFile(), good);
    EXPECT_EQ(widget().image(), picture.convertToFormat(QImage::Format_RGB888));
    EXPECT_EQ(window->fileText(), "good.png");
  }
  // The next picture that opens clears the message.
  ASSERT_TRUE(Open(good));
  EXPECT_EQ(window->message(), QString());
}

TEST_F(Viewer, PageDownAndPageUpGoThroughTheFolderInNameOrder) {
  const QString a = Save("pic1.png", PatternPicture(10, 10));
  const QString b = Save("pic2.bmp", PatternPicture(20, 10));
  const QString broken = Write("pic3.png", "broken");
  const QString c = Save("pic10.png", PatternPicture(30, 10));
  Write("pic4.txt", "not a picture");
  ASSERT_TRUE(Open(a));
  auto press = [&](Qt::Key key) {
    QTest::keyClick(window.get(), key);
    Settle();
  };
  press(Qt::Key_PageDown);
  EXPECT_EQ(window->currentFile(), b);
  EXPECT_EQ(widget().displaySize(), QSize(20, 10));
  // The broken one gets its message, the picture stays, and the next step goes on past it.
  press(Qt::Key_PageDown);
  EXPECT_EQ(window->currentFile(), b);
  EXPECT_TRUE(window->message().contains("pic3.png"));
  press(Qt::Key_PageDown);
  EXPECT_EQ(window->currentFile(), c);
  EXPECT_FALSE(window->showNext());  // the folder's end
  EXPECT_EQ(window->currentFile(), c);
  press(Qt::Key_PageUp);
  EXPECT_EQ(window->currentFile(), c);  // pic3 again, still broken
  press(Qt::Key_PageUp);
  EXPECT_EQ(window->currentFile(), b);
  window->previousAction()->trigger();
  Settle();
  EXPECT_EQ(window->currentFile(), a);
  EXPECT_FALSE(window->showPrevious());
  (void)broken;
}

TEST_F(Viewer, TheReadoutNamesTheOriginalsPixelAtEveryZoom) {
  const QImage picture = PatternPicture(315, 415);
  ASSERT_TRUE(Open(Save("p.png", picture)));
  Settle();
  const QRect area = Area();
  ASSERT_GT(area.width(), 100);
  const QPoint points[] = {{0, 0}, {1, 0}, {37, 58}, {99, 101}, {150, 203}};

  // The sizes the display bitmap went through since the last reset, the original's first.
  std::vector<int> widths{315}, heights{415};
  auto zoomed = [&](bool compounding) {
    Settle();
    if (!compounding) widths.resize(1), heights.resize(1);
    widths.push_back(widget().displaySize().width());
    heights.push_back(widget().displaySize().height());
  };
  // The points are taken from the first one of the area that shows the picture.
  auto check = [&](const char* what) {
    SCOPED_TRACE(what);
    const QSize display = widget().displaySize();
    const QPoint origin = DisplayOrigin();
    const QRect shown = Area();
    for (const QPoint offset : points) {
      const QPoint p = FirstShown() + offset;
      const int dx = p.x() - origin.x(), dy = p.y() - origin.y();
      if (dx >= display.width() || dy >= display.height() || !shown.contains(p)) continue;
      int ox = dx, oy = dy;
      for (size_t k = widths.size() - 1; k > 0; --k) {
        ox = Nearest(ox, widths[k], widths[k - 1]);
        oy = Nearest(oy, heights[k], heights[k - 1]);
      }
      EXPECT_EQ(ReadoutAt(p), Expected(picture, ox, oy)) << p.x() << "," << p.y();
    }
  };
  check("natural size");
  EXPECT_EQ(ReadoutAt(OnDisplay(37, 58)), Expected(picture, 37, 58));
  // Centred: the area beside the picture shows none of it.
  ASSERT_GT(DisplayOrigin().x(), area.left());
  EXPECT_EQ(ReadoutAt(DisplayOrigin() - QPoint(1, 0)), QString());
  EXPECT_EQ(ReadoutAt(DisplayOrigin() + QPoint(315, 0)), QString());

  Zoom200({50, 60});
  zoomed(false);
  EXPECT_EQ(window->zoomText(), "200%");
  check("200 %");
  EXPECT_EQ(ReadoutAt(OnDisplay(137, 178)), Expected(picture, 137 / 2, 178 / 2));
  // The enlargement is held lazily, and reading it out, painting it included, keeps it so.
  EXPECT_NE(widget().view().DisplayBitmap().ReadAccess().RowMap, nullptr);

  window->keepAspectAction()->setChecked(false);
  const QRect a = widget().pictureArea();
  widget().zoomToRect(
      QRect(a.topLeft() + QPoint(10, 10), QSize(a.width() * 2 / 5, a.height() * 7 / 10)));
  zoomed(false);
  EXPECT_TRUE(window->zoomText().contains(QString::fromUtf8("×")))
      << window->zoomText().toStdString();
  check("unequal factors");

  // Zooms that compound: the readout follows every stretch.
  window->compoundAction()->setChecked(true);
  widget().zoomToRect(QRect(a.topLeft(), QSize(a.width() * 13 / 10, a.height() * 11 / 10)));
  zoomed(true);
  widget().zoomToRect(
      QRect(a.topLeft() + QPoint(5, 8), QSize(a.width() * 6 / 10, a.height() * 8 / 10)));
  zoomed(true);
  check("compounding");

  // A double-click resets to natural size.
  Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {20, 20});
  Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {20, 20});
  Mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, {20, 20});
  Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {20, 20});
  Settle();
  EXPECT_EQ(widget().displaySize(), QSize(315, 415));
  EXPECT_EQ(ReadoutAt(OnDisplay(37, 58)), Expected(picture, 37, 58));
  // Off the picture: nothing.
  EXPECT_EQ(ReadoutAt({area.right() + 3, 10}), QString());
}

TEST_F(Viewer, FitAndActualSize) {
  ASSERT_TRUE(Open(Save("wide.png", PatternPicture(1600, 400))));
  Settle();
  window->fitAction()->trigger();
  Settle();
  const QRect area = Area();
  const QSize fitted = widget().displaySize();
  // Whole, with its aspect kept: as wide as the picture area.
  EXPECT_EQ(fitted.width(), area.width());
  EXPECT_NEAR(fitted.height(), fitted.width() / 4.0, 1.0);
  // A fitted picture follows the window's size.
  window->resize(window->width() - 200, window->height());
  Settle();
  EXPECT_EQ(widget().displaySize().width(), Area().width());
  EXPECT_LT(widget().displaySize().width(), fitted.width());
  window->actualSizeAction()->trigger();
  Settle();
  EXPECT_EQ(widget().displaySize(), QSize(1600, 400));
  EXPECT_FALSE(window->fitAction()->isChecked());
}

TEST_F(Viewer, TheCropHoldsTheOriginalsPixelsUnderTheSelection) {
  const QImage picture = PatternPicture(315, 415).convertToFormat(QImage::Format_RGB888);
  ASSERT_TRUE(Open(Save("p.png", picture)));
  Settle();
  EXPECT_FALSE(window->saveSelectionAction()->isEnabled());
  EXPECT_FALSE(window->copySelectionAction()->isEnabled());
  window->cropModeAction()->setChecked(true);
  EXPECT_TRUE(widget().cropMode());

  auto selectAndCheck = [&](const char* what, QPoint from, QPoint to, QRect expected) {
    SCOPED_TRACE(what);
    Drag(Qt::RightButton, from, to);
    const TRect s = window->selectionInPicture();
    EXPECT_EQ(QRect(s.Left, s.Top, s.Right - s.Left, s.Bottom - s.Top), expected);
    EXPECT_TRUE(window->saveSelectionAction()->isEnabled());
    EXPECT_TRUE(window->copySelectionAction()->isEnabled());
    EXPECT_FALSE(window->selectionText().isEmpty());
    const QString path = dir.filePath(QStringLiteral("crop-%1.png").arg(what));
    ASSERT_TRUE(window->saveSelection(path)) << window->message().toStdString();
    // The pixels, tagged sRGB (which QImage's comparison includes).
    QImage under = picture.copy(expected);
    under.setColorSpace(QColorSpace::SRgb);
    const QImage back = QImage(path).convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(back.colorSpace(), QColorSpace(QColorSpace::SRgb));
    EXPECT_EQ(back, under);
    window->copySelection();
    EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB888), under);
  };
  selectAndCheck("natural", OnDisplay(10, 20), OnDisplay(60, 70), QRect(10, 20, 50, 50));
  // A band drawn right to left, at 200 %.
  Zoom200({50, 60});
  ASSERT_EQ(window->zoomText(), "200%");
  selectAndCheck("zoomed", OnDisplay(171, 191), OnDisplay(110, 140), QRect(55, 70, 31, 26));
  // A pan, then a selection reaching past the picture area and the picture: clipped to both.
  // The window made smaller than the picture at 200 % at every ratio, so that it pans.
  window->resize(300, 300);
  Settle();
  const QRect area = Area();
  ASSERT_LT(area.width(), 630);
  ASSERT_LT(area.height(), 830);
  const QPoint before = DisplayOrigin();
  Drag(Qt::LeftButton, area.topLeft() + QPoint(120, 120), area.topLeft() + QPoint(70, 90));
  const QPoint o = DisplayOrigin();
  ASSERT_NE(o, before);
  const QPoint far(area.right() + 40, area.bottom() + 40);
  const QPoint first = FirstShown() + QPoint(30, 40) - o;  // in display pixels
  const int lastX = std::min(area.right() - o.x(), 629),
            lastY = std::min(area.bottom() - o.y(), 829);
  selectAndCheck("panned", o + first, far,
                 QRect(first.x() / 2, first.y() / 2, lastX / 2 - first.x() / 2 + 1,
                       lastY / 2 - first.y() / 2 + 1));

  // A repaint erases the shown selection: nothing to save then.
  widget().reset();
  Settle();
  EXPECT_TRUE(window->selectionInPicture().IsEmpty());
  EXPECT_FALSE(window->saveSelectionAction()->isEnabled());
  EXPECT_FALSE(window->saveSelection(dir.filePath("none.png")));
  EXPECT_FALSE(QFile::exists(dir.filePath("none.png")));
}

TEST_F(Viewer, AFailingWriterIsReported) {
  ASSERT_TRUE(Open(Save("p.png", PatternPicture(100, 100))));
  Settle();
  window->cropModeAction()->setChecked(true);
  Drag(Qt::RightButton, OnDisplay(10, 10), OnDisplay(50, 50));
  ASSERT_FALSE(window->selectionInPicture().IsEmpty());
  const QString nowhere = dir.filePath("no-folder/crop.png");
  EXPECT_FALSE(window->saveSelection(nowhere));
  EXPECT_TRUE(window->message().startsWith("Cannot save")) << window->message().toStdString();
  EXPECT_FALSE(window->saveSelection(dir.filePath("crop.gif")));
  EXPECT_TRUE(window->message().contains(".png, .jpg or .bmp"));
}

TEST_F(Viewer, AFileDroppedOnTheWindowOpens) {
  const QString path = Save("dropped.png", PatternPicture(64, 32));
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(path)});
  const QPoint at = window->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &drop);
  Settle();
  EXPECT_EQ(window->currentFile(), path);
  EXPECT_EQ(widget().displaySize(), QSize(64, 32));
}

TEST_F(Viewer, AFailedSaveKeepsTheSelectionAndTheOldFile) {
  ASSERT_TRUE(Open(Save("p.png", PatternPicture(300, 200))));
  Settle();
  window->cropModeAction()->setChecked(true);
  Drag(Qt::RightButton, OnDisplay(10, 10), OnDisplay(250, 150));
  const TRect selection = window->selectionInPicture();
  ASSERT_FALSE(selection.IsEmpty());
  qx::test::FullFolder full;
  const QString old = full.Path(QStringLiteral("p-crop.png"));
  ASSERT_TRUE(PatternPicture(7, 7).save(old));
  QFile oldFile(old);
  ASSERT_TRUE(oldFile.open(QIODevice::ReadOnly));
  const QByteArray before = oldFile.readAll();
  oldFile.close();
  full.Fill();
  EXPECT_FALSE(window->saveSelection(old));
  Settle();
  EXPECT_TRUE(window->message().endsWith(QString::fromLatin1(full.Reason())))
      << window->message().toStdString();
  ASSERT_TRUE(oldFile.open(QIODevice::ReadOnly));
  EXPECT_EQ(oldFile.readAll(), before);
  oldFile.close();
  EXPECT_EQ(full.Names(), QStringList{QStringLiteral("p-crop.png")});
  // The selection is still there to save once there is room.
  EXPECT_EQ(window->selectionInPicture(), selection);
  EXPECT_TRUE(window->saveSelectionAction()->isEnabled());
  full.Release();
  EXPECT_TRUE(window->saveSelection(old)) << window->message().toStdString();
  EXPECT_EQ(QImage(old).size(), QSize(selection.Width(), selection.Height()));
}

TEST_F(Viewer, ADropIsTakenAsACopyNeverAMove) {
  const QString good = Save("dropped.png", PatternPicture(64, 32));
  const QString bad = Write("bad.png", "not a picture");
  struct Case {
    const char* name;
    QString path;
    bool opens;
  };
  for (const Case& c : {Case{"a picture", good, true}, Case{"a file it cannot show", bad, false}}) {
    SCOPED_TRACE(c.name);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(c.path)});
    const QPoint at = window->rect().center();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(Qt::MoveAction);  // what the source proposes
    QApplication::sendEvent(window.get(), &drop);
    Settle();
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    EXPECT_EQ(window->currentFile(), good);
    EXPECT_EQ(window->message().isEmpty(), c.opens);
    EXPECT_TRUE(QFile::exists(c.path));
  }
  // A source that offers only a move is refused: nothing it drops is taken.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(good)});
  QDragEnterEvent moveOnly(window->rect().center(), Qt::MoveAction, &data, Qt::LeftButton,
                           Qt::NoModifier);
  QApplication::sendEvent(window.get(), &moveOnly);
  EXPECT_FALSE(moveOnly.isAccepted());
}

TEST_F(Viewer, ANameThatIsNotUtf8OpensByDropAndIsReachedByPageDown) {
  const QByteArray folder = QFile::encodeName(dir.path());
  Save("a.png", PatternPicture(10, 10));
  Save("plain.png", PatternPicture(30, 20));
  ASSERT_EQ(::rename((folder + "/plain.png").constData(), (folder + "/caf\xe9.png").constData()),
            0);
  const QString name = DecodeFileName(folder + "/caf\xe9.png");
  ASSERT_TRUE(Open(dir.filePath("a.png")));
  ASSERT_TRUE(window->showNext()) << window->message().toStdString();
  Settle();
  EXPECT_EQ(window->currentFile(), name);
  EXPECT_EQ(widget().displaySize(), QSize(30, 20));
  EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("caf") + QChar::ReplacementCharacter +
                                               ".png"))
      << window->windowTitle().toStdString();
  ASSERT_TRUE(window->showPrevious());
  Settle();
  // A drop names the file by its percent-encoded bytes.
  QMimeData data;
  data.setUrls({QUrl::fromEncoded("file://" + folder.toPercentEncoding("/") + "/caf%E9.png")});
  QDragEnterEvent enter(window->rect().center(), Qt::CopyAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
  QApplication::sendEvent(window.get(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(window->rect().center()), Qt::CopyAction, &data, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(window.get(), &drop);
  Settle();
  EXPECT_EQ(window->currentFile(), name) << window->message().toStdString();
  // QTemporaryDir removes by QString names, which this one does not survive.
  ::unlink((folder + "/caf\xe9.png").constData());
}

}  // namespace
}  // namespace qx::viewer

namespace qx::viewer {
namespace {

using test::PatternPicture;

class ViewerConventions : public Viewer {};

// A picture larger than the window opens shrunk to fit, a smaller one at natural size; Fit
// enlarges small ones only when asked to.
TEST_F(ViewerConventions, PicturesOpenShrunkToFitOrAtNaturalSize) {
  struct Case {
    const char* Name;
    QSize Picture;
    bool Fit, Enlarge;
    bool Fills;  // one side as long as the picture area's; else natural size
  };
  const Case cases[] = {{"large opens shrunk", {2400, 600}, false, false, true},
                        {"small opens at 100 %", {120, 90}, false, false, false},
                        {"small under Fit stays at 100 %", {120, 90}, true, false, false},
                        {"small under Fit and Enlarge fills", {120, 90}, true, true, true},
                        {"tall opens shrunk", {200, 3000}, false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    window->fitAction()->setChecked(c.Fit);
    window->enlargeAction()->setChecked(c.Enlarge);
    ASSERT_TRUE(Open(Save(QStringLiteral("%1.png").arg(c.Name),
                          PatternPicture(c.Picture.width(), c.Picture.height()))));
    const QSize shown = widget().displaySize();
    const QRect area = Area();
    if (c.Fills) {
      EXPECT_TRUE(shown.width() == area.width() || shown.height() == area.height())
          << shown.width() << "x" << shown.height();
      EXPECT_LE(shown.width(), area.width());
      EXPECT_LE(shown.height(), area.height());
      // The aspect kept to the pixel.
      EXPECT_NEAR(double(shown.width()) / shown.height(),
                  double(c.Picture.width()) / c.Picture.height(),
                  double(c.Picture.width()) / c.Picture.height() * 2.0 /
                      std::min(shown.width(), shown.height()));
    } else {
      EXPECT_EQ(shown, c.Picture);
    }
    EXPECT_FALSE(window->zoomText().contains(QString::fromUtf8("×")));
    // Centred on both axes, to the pixel.
    const QPoint offset = DisplayOrigin() - area.topLeft();
    EXPECT_NEAR(offset.x(), (area.width() - shown.width()) / 2.0, 1.0);
    EXPECT_NEAR(offset.y(), (area.height() - shown.height()) / 2.0, 1.0);
  }
}

// Fit is one step of the history, the fitted view: going back returns to the view before it.
TEST_F(ViewerConventions, FitLeavesExactlyOneHistoryStep) {
  ASSERT_TRUE(Open(Save("wide.png", PatternPicture(2000, 500))));
  window->actualSizeAction()->trigger();
  Settle();
  ASSERT_EQ(widget().displaySize(), QSize(2000, 500));
  window->fitAction()->trigger();
  Settle();
  const QSize fitted = widget().displaySize();
  ASSERT_LT(fitted.width(), 2000);
  QTest::keyClick(&widget(), Qt::Key_Left, Qt::AltModifier);
  Settle();
  EXPECT_EQ(widget().displaySize(), QSize(2000, 500));
  QTest::keyClick(&widget(), Qt::Key_Right, Qt::AltModifier);
  Settle();
  EXPECT_EQ(widget().displaySize(), fitted);
  EXPECT_FALSE(widget().canGoForward());

  // A small picture, enlarged by Fit: one step from natural size, and none before it.
  window->enlargeAction()->setChecked(true);
  window->fitAction()->setChecked(false);
  ASSERT_TRUE(Open(Save("small.png", PatternPicture(100, 50))));
  ASSERT_EQ(widget().displaySize(), QSize(100, 50));
  window->fitAction()->trigger();
  Settle();
  EXPECT_GT(widget().displaySize().width(), 100);
  QTest::keyClick(&widget(), Qt::Key_Left, Qt::AltModifier);
  Settle();
  EXPECT_EQ(widget().displaySize(), QSize(100, 50));
  EXPECT_FALSE(widget().canGoBack());
}

TEST_F(ViewerConventions, ZoomInAndOutAndThePixelGridFromTheMenu) {
  ASSERT_TRUE(Open(Save("p.png", PatternPicture(400, 300))));
  window->zoomInAction()->trigger();
  Settle();
  EXPECT_EQ(widget().displaySize(), QSize(800, 600));
  EXPECT_EQ(window->zoomText(), "200%");
  QTest::keyClick(window.get(), Qt::Key_Plus);
  Settle();
  EXPECT_EQ(widget().displaySize(), QSize(1600, 1200));
  QTest::keyClick(window.get(), Qt::Key_Plus);
  Settle();
  EXPECT_EQ(widget().displaySize(), QSize(3200, 2400));
  // Half, still above the fit of the whole picture at every ratio.
  window->zoomOutAction()->trigger();
  Settle();
  EXPECT_EQ(widget().displaySize(), QSize(1600, 1200));
  EXPECT_FALSE(widget().pixelGrid());
  window->pixelGridAction()->trigger();
  EXPECT_TRUE(widget().pixelGrid());
}

// A left drag moves the picture with the hand: the pixel grabbed stays under the pointer, the
// scroll following the pointer's way in device pixels, one for one.
TEST_F(ViewerConventions, ALeftDragMovesThePictureWithTheHand) {
  ASSERT_TRUE(Open(Save("p.png", PatternPicture(400, 300))));
  for (int i = 0; i < 3; ++i) window->zoomInAction()->trigger();
  Settle();
  ASSERT_EQ(widget().displaySize(), QSize(3200, 2400));  // room to pan every way
  struct Case {
    const char* name;
    QPoint from, to;
  };
  const Case cases[] = {{"up and left", {200, 200}, {150, 170}},
                        {"down and right", {150, 170}, {230, 210}},
                        {"straight down", {200, 100}, {200, 140}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QPoint grabbed = widget().pixelAt(Logical(c.from));
    const QPoint scroll = widget().scrollPos();
    Drag(Qt::LeftButton, c.from, c.to);
    EXPECT_EQ(widget().pixelAt(Logical(c.to)), grabbed);
    EXPECT_EQ(widget().scrollPos() - scroll, c.from - c.to);
    EXPECT_EQ(widget().displaySize(), QSize(3200, 2400));  // a pan, never a zoom
  }
}

// Each of the view's settings is an item of the View menu with its key, and the key pressed in
// the window sets what the item sets.
TEST_F(ViewerConventions, TheViewMenuHasEverySettingWithItsKey) {
  const QImage picture = PatternPicture(400, 300);
  ASSERT_TRUE(Open(Save("p.png", picture)));
  QMenu* view = nullptr;
  for (QAction* item : window->menuBar()->actions())
    if (item->text().remove(u'&') == QStringLiteral("View")) view = item->menu();
  ASSERT_NE(view, nullptr);
  struct Case {
    QAction* action;
    QKeySequence key;
    std::function<bool()> on;  // what the window or the widget shows of the setting
  };
  const Case cases[] = {
      {window->pixelGridAction(), QKeySequence(Qt::Key_G), [this] { return widget().pixelGrid(); }},
      {window->smoothZoomOutAction(), QKeySequence(Qt::Key_S),
       [this] { return widget().smoothZoomOut(); }},
      {window->enlargeAction(), QKeySequence(Qt::Key_E),
       [this] { return window->enlargeAction()->isChecked(); }},
      {window->keepZoomAction(), QKeySequence(Qt::Key_K),
       [this] { return window->keepZoomAction()->isChecked(); }},
      {window->fitAction(), QKeySequence(Qt::Key_F),
       [this] { return window->fitAction()->isChecked(); }},
      {window->fullScreenAction(), QKeySequence(Qt::Key_F11),
       [this] { return window->isFullScreen(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action->text().toStdString());
    EXPECT_TRUE(view->actions().contains(c.action));
    EXPECT_TRUE(c.action->isCheckable());
    EXPECT_EQ(c.action->shortcut(), c.key);
    const bool before = c.on();
    EXPECT_EQ(c.action->isChecked(), before);
    QTest::keySequence(window.get(), c.key);
    Settle();
    EXPECT_NE(c.on(), before);
    EXPECT_EQ(c.action->isChecked(), !before);
    QTest::keySequence(window.get(), c.key);
    Settle();
    EXPECT_EQ(c.on(), before);
  }
  for (QAction* action :
       {window->zoomInAction(), window->zoomOutAction(), window->actualSizeAction()}) {
    EXPECT_TRUE(view->actions().contains(action)) << action->text().toStdString();
    EXPECT_FALSE(action->shortcut().isEmpty()) << action->text().toStdString();
  }
  // Smooth zoom-out is what the picture shown reduced looks like: averaged, or every fourth
  // pixel picked.
  widget().setView(QSize(100, 75), QPoint(0, 0));
  Settle();
  ASSERT_EQ(widget().displaySize(), QSize(100, 75));
  ASSERT_TRUE(widget().smoothZoomOut());
  const QImage smooth = widget().grab().toImage();
  QTest::keyClick(window.get(), Qt::Key_S);
  Settle();
  EXPECT_FALSE(widget().smoothZoomOut());
  EXPECT_NE(widget().grab().toImage(), smooth);
}

// Quarter turns and mirrors move the pixels exactly; the crop is taken from the edited picture,
// and the edit lasts until another picture opens.
TEST_F(ViewerConventions, RotationAndFlipAreExactAndTheCropFollowsThem) {
  const QImage picture = PatternPicture(60, 40).convertToFormat(QImage::Format_RGB888);
  const QString path = Save("p.png", picture);
  ASSERT_TRUE(Open(path));
  struct Step {
    const char* Name;
    QAction* Action;
    QTransform Transform;
  };
  QImage expected = picture;
  const Step steps[] = {
      {"right", window->rotateRightAction(), QTransform().rotate(90)},
      {"right again", window->rotateRightAction(), QTransform().rotate(90)},
      {"left", window->rotateLeftAction(), QTransform().rotate(-90)},
      {"flip horizontally", window->flipHorizontalAction(), QTransform().scale(-1, 1)},
      {"flip vertically", window->flipVerticalAction(), QTransform().scale(1, -1)}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Name);
    step.Action->trigger();
    Settle();
    expected = expected.transformed(step.Transform);
    EXPECT_EQ(widget().image(), expected);
    EXPECT_EQ(window->sizeText(),
              QStringLiteral("%1 \u00d7 %2").arg(expected.width()).arg(expected.height()));
  }
  // Exactly: by hand, the pixel at (x, y) of a right turn is the original's (y, h - 1 - x).
  const QImage turned = picture.transformed(QTransform().rotate(90));
  EXPECT_EQ(turned.pixel(0, 0), picture.pixel(0, 39));
  EXPECT_EQ(turned.pixel(39, 59), picture.pixel(59, 0));

  window->cropModeAction()->setChecked(true);
  Drag(Qt::RightButton, OnDisplay(5, 6), OnDisplay(25, 36));
  const TRect s = window->selectionInPicture();
  ASSERT_EQ(QRect(s.Left, s.Top, s.Width(), s.Height()), QRect(5, 6, 20, 30));
  QImage under = expected.copy(5, 6, 20, 30);
  under.setColorSpace(QColorSpace::SRgb);
  EXPECT_EQ(window->selectionPixels(), under);

  // Opened again, the file shows as it is.
  ASSERT_TRUE(Open(path));
  EXPECT_EQ(widget().image(), picture);
}

TEST_F(ViewerConventions, KeepZoomBetweenPicturesKeepsTheZoomAndThePosition) {
  const QString a = Save("a.png", PatternPicture(400, 300));
  const QString b = Save("b.png", PatternPicture(300, 400));
  ASSERT_TRUE(Open(a));
  window->keepZoomAction()->setChecked(true);
  Zoom200({20, 30});
  const QPoint scroll = widget().scrollPos();
  ASSERT_EQ(widget().displaySize(), QSize(800, 600));
  QTest::keyClick(window.get(), Qt::Key_PageDown);
  Settle();
  ASSERT_EQ(window->currentFile(), b);
  EXPECT_EQ(widget().displaySize(), QSize(600, 800));
  // Held within the new picture's pan range: it is narrower than the picture area.
  ASSERT_LT(600, Area().width());
  EXPECT_EQ(widget().scrollPos(), QPoint(0, scroll.y()));
  EXPECT_EQ(window->zoomText(), "200%");
  // Off, the next picture opens as usual.
  window->keepZoomAction()->setChecked(false);
  QTest::keyClick(window.get(), Qt::Key_PageUp);
  Settle();
  EXPECT_EQ(widget().displaySize(), QSize(400, 300));
}

TEST_F(ViewerConventions, FullScreenWithF11AndBackWithEscape) {
  ASSERT_TRUE(Open(Save("p.png", PatternPicture(100, 80))));
  QTest::keyClick(window.get(), Qt::Key_F11);
  Settle();
  EXPECT_TRUE(window->isFullScreen());
  EXPECT_TRUE(window->fullScreenAction()->isChecked());
  EXPECT_FALSE(window->menuBar()->isVisible());
  // The shortcuts still work with the menu bar hidden.
  QTest::keyClick(window.get(), Qt::Key_Plus);
  Settle();
  EXPECT_EQ(widget().displaySize(), QSize(200, 160));
  QTest::keyClick(&widget(), Qt::Key_Escape);
  Settle();
  EXPECT_FALSE(window->isFullScreen());
  EXPECT_FALSE(window->fullScreenAction()->isChecked());
  EXPECT_TRUE(window->menuBar()->isVisible());
}

// Around a picture smaller than the window, the area is the viewer's neutral grey, and the
// picture's own pixels begin where the mapping says.
TEST_F(ViewerConventions, ASmallPictureSitsInTheMiddleOnANeutralGrey) {
  const QImage picture = PatternPicture(120, 90).convertToFormat(QImage::Format_RGB888);
  ASSERT_TRUE(Open(Save("small.png", picture)));
  const QColor grey(64, 64, 64);
  EXPECT_EQ(widget().backgroundColor(), grey);
  EXPECT_EQ(widget().alignment(), Qt::AlignCenter);
  const QImage frame = widget().grab().toImage().convertToFormat(QImage::Format_RGB888);
  ASSERT_EQ(frame.size(), QSize(widget().view().Width(), widget().view().Height()));
  const QRect area = Area();
  const QPoint origin = DisplayOrigin();
  ASSERT_GT(origin.x(), area.left() + 1);
  ASSERT_GT(origin.y(), area.top() + 1);
  for (const QPoint at : {area.topLeft(), origin - QPoint(1, 1), origin + QPoint(120, 90),
                          QPoint(origin.x() + 60, area.bottom())})
    EXPECT_EQ(frame.pixelColor(at), grey) << at.x() << "," << at.y();
  for (const QPoint p : {QPoint(0, 0), QPoint(119, 89), QPoint(61, 37)})
    EXPECT_EQ(frame.pixelColor(origin + p), picture.pixelColor(p)) << p.x() << "," << p.y();
}

// The profile field names a file's colour profile other than sRGB, or says that one was not
// understood (its values then shown as they are, and no error); a crop holds the values shown,
// tagged with their colour space.
TEST_F(ViewerConventions, TheStatusBarNamesTheProfileAndTheCropIsTaggedWithItsColours) {
  const QImage plain = PatternPicture(40, 30).convertToFormat(QImage::Format_RGB888);
  auto tagged = [&plain](const QColorSpace& space) {
    QImage out = plain;
    out.setColorSpace(space);
    return out;
  };
  const QColorSpace adobe(QColorSpace::AdobeRgb);
  // Made from primaries and a tone curve, as PNG's cHRM and gAMA are: no name of its own.
  const QColorSpace p3(QColorSpace::Primaries::DciP3D65, QColorSpace::TransferFunction::Gamma,
                       2.2f);
  const QString notUnderstood = QStringLiteral("Colour profile not understood; shown as sRGB");
  struct Case {
    const char* Name;
    QByteArray Bytes;
    QString Profile;    // the field's text
    QColorSpace Space;  // what the file's values are in; invalid: as they are
  };
  const Case cases[] = {
      {"adobe.png", test::Encoded(tagged(adobe), "png"), adobe.description(), adobe},
      {"adobe.jpg", test::Encoded(tagged(adobe), "jpeg", 100), adobe.description(), adobe},
      {"p3.png", test::Encoded(tagged(p3), "png"), "Display P3 primaries", p3},
      {"srgb.png", test::Encoded(tagged(QColorSpace(QColorSpace::SRgb)), "png"), "", {}},
      {"none.png", test::Encoded(plain, "png"), "", {}},
      {"damaged.png",
       test::WithPngProfile(test::Encoded(plain, "png"), test::UnparsableProfile()),
       notUnderstood,
       {}},
      {"damaged.jpg",
       test::WithJpegProfile(test::Encoded(plain, "jpeg", 100), test::UnparsableProfile()),
       notUnderstood,
       {}},
  };
  ASSERT_FALSE(adobe.description().isEmpty());
  window->cropModeAction()->setChecked(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString path = Write(c.Name, c.Bytes);
    ASSERT_TRUE(Open(path));
    EXPECT_EQ(window->message(), QString());
    EXPECT_EQ(window->profileText(), c.Profile);
    // Shown: the file's values converted to sRGB when it has a space, else as they are.
    QImage shown = QImage(path).convertToFormat(QImage::Format_RGB888);
    if (c.Space.isValid()) shown.convertToColorSpace(QColorSpace::SRgb);
    shown.setColorSpace(QColorSpace());
    EXPECT_EQ(widget().image(), shown);

    Drag(Qt::RightButton, OnDisplay(2, 3), OnDisplay(14, 11));
    const QString crop = dir.filePath(QStringLiteral("crop-%1.png").arg(c.Name));
    ASSERT_TRUE(window->saveSelection(crop)) << window->message().toStdString();
    const QImage back = QImage(crop).convertToFormat(QImage::Format_RGB888);
    EXPECT_TRUE(back.colorSpace() == QColorSpace(QColorSpace::SRgb));
    QImage under = shown.copy(2, 3, 12, 8);
    under.setColorSpace(QColorSpace::SRgb);
    EXPECT_EQ(back, under);
    // A JPEG crop carries the tag as well.
    const QString jpeg = dir.filePath(QStringLiteral("crop-%1.jpg").arg(c.Name));
    ASSERT_TRUE(window->saveSelection(jpeg)) << window->message().toStdString();
    EXPECT_TRUE(QImage(jpeg).colorSpace() == QColorSpace(QColorSpace::SRgb));
  }

  // With the widget's colour management off, the file's values with the file's own space.
  widget().setColorManaged(false);
  ASSERT_TRUE(Open(Write("adobe-off.png", test::Encoded(tagged(adobe), "png"))));
  EXPECT_EQ(window->profileText(), adobe.description() + QStringLiteral(", shown unconverted"));
  EXPECT_EQ(widget().image(), plain);
  Drag(Qt::RightButton, OnDisplay(2, 3), OnDisplay(14, 11));
  const QString crop = dir.filePath(QStringLiteral("crop-off.png"));
  ASSERT_TRUE(window->saveSelection(crop)) << window->message().toStdString();
  const QImage back = QImage(crop).convertToFormat(QImage::Format_RGB888);
  EXPECT_EQ(back.colorSpace().primaries(), QColorSpace::Primaries::AdobeRgb);
  QImage under = plain.copy(2, 3, 12, 8);
  under.setColorSpace(back.colorSpace());
  EXPECT_EQ(back, under);
}

// The status bar's fields keep their places whatever their texts: a wider zoom or a readout
// moves nothing.
TEST_F(ViewerConventions, StatusBarFieldsKeepTheirPlaces) {
  ASSERT_TRUE(Open(Save("p.png", PatternPicture(315, 415))));
  auto places = [this] {
    std::vector<QRect> out;
    for (QLabel* label : window->statusBar()->findChildren<QLabel*>())
      if (label->isVisible()) out.push_back(label->geometry());
    return out;
  };
  const std::vector<QRect> before = places();
  ASSERT_GE(before.size(), 5u);
  window->keepAspectAction()->setChecked(false);
  const QRect a = widget().pictureArea();
  widget().zoomToRect(
      QRect(a.topLeft() + QPoint(10, 10), QSize(a.width() * 2 / 5, a.height() * 7 / 10)));
  Settle();
  ASSERT_TRUE(window->zoomText().contains(QString::fromUtf8("×")));
  ReadoutAt(FirstShown() + QPoint(40, 50));
  window->cropModeAction()->setChecked(true);
  Drag(Qt::RightButton, FirstShown() + QPoint(10, 10), FirstShown() + QPoint(90, 90));
  ASSERT_FALSE(window->selectionText().isEmpty());
  EXPECT_EQ(places(), before);
}

// An animated GIF of solid frames, each a colour of a four-entry palette with its delay in
// hundredths of a second, looping for ever.
QByteArray AnimatedGif(int width, int height, const std::vector<std::pair<int, int>>& frames) {
  QByteArray out = test::GifHeader(width, height, 2);  // a global table of 4 colours
  auto u16 = [&out](int v) { test::AppendLittle16(out, v); };
  for (const QRgb c : {qRgb(200, 30, 40), qRgb(20, 180, 60), qRgb(30, 50, 220), qRgb(0, 0, 0)}) {
    out.append(static_cast<char>(qRed(c)));
    out.append(static_cast<char>(qGreen(c)));
    out.append(static_cast<char>(qBlue(c)));
  }
  out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  for (const auto& [colour, delay] : frames) {
    out.append("\x21\xF9\x04\x04", 4);  // graphic control: do not dispose
    u16(delay);
    out.append('\0');
    out.append('\0');
    out.append(',');
    u16(0);
    u16(0);
    u16(width);
    u16(height);
    out.append('\0');
    out.append('\x02');  // code size 2: clear 4, end 5, 3-bit codes while a clear comes often
    std::vector<int> codes;
    for (int i = 0; i < width * height; ++i) {
      if (i % 2 == 0) codes.push_back(4);
      codes.push_back(colour);
    }
    codes.push_back(5);
    out.append(test::GifSubBlocks(test::GifCodes(3, codes)));
  }
  out.append(';');
  return out;
}

// The frames of an animated GIF replace the picture in order and at their delays, without
// resetting the view; pause holds the frame.
TEST_F(ViewerConventions, AnAnimatedGifPlaysItsFramesInOrderWithTheirDelays) {
  const QString path = Write("anim.gif", AnimatedGif(40, 30, {{0, 5}, {1, 12}, {2, 3}}));
  ASSERT_TRUE(Open(path));
  EXPECT_EQ(widget().image().pixelColor(3, 3), QColor(200, 30, 40));
  Zoom200({10, 10});
  const QSize zoomed = widget().displaySize();
  const QPoint scroll = widget().scrollPos();
  struct TShown {
    int Index, Delay;
    QColor Colour;
    qint64 At;
  };
  std::vector<TShown> shown;
  QElapsedTimer clock;
  clock.start();
  QObject::connect(
      &window->animation(), &AnimationPlayer::frameReady, [&](int index, const QImage&, int delay) {
        // What the widget holds once the frame is shown.
        QTimer::singleShot(0, [&, index, delay] {
          shown.push_back(TShown{index, delay, widget().image().pixelColor(3, 3), clock.elapsed()});
        });
      });
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() >= 4; }, 5000));
  const QColor colours[] = {QColor(200, 30, 40), QColor(20, 180, 60), QColor(30, 50, 220)};
  const int delays[] = {50, 120, 30};
  // Watching starts after the open and the zoom, by when a loaded machine may have shown
  // more than the first frame: the order is checked from whichever frame came first.
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const int index = static_cast<int>((shown[0].Index + i) % 3);
    EXPECT_EQ(shown[i].Index, index);
    EXPECT_EQ(shown[i].Delay, delays[index]);
    EXPECT_EQ(shown[i].Colour, colours[index]);
    // Each frame stays its own delay, give or take the timer's slack.
    if (i > 0) {
      EXPECT_GE(shown[i].At - shown[i - 1].At, delays[shown[i - 1].Index] - 10);
    }
  }
  EXPECT_EQ(widget().displaySize(), zoomed);
  EXPECT_EQ(widget().scrollPos(), scroll);

  window->pauseAction()->trigger();
  // A frame shown just before the pause is recorded one turn of the loop later.
  QCoreApplication::processEvents();
  const QImage held = widget().image();
  const size_t count = shown.size();
  QTest::qWait(300);
  EXPECT_EQ(shown.size(), count);
  EXPECT_EQ(widget().image(), held);
  window->pauseAction()->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() > count; }, 2000));
}

}  // namespace
}  // namespace qx::viewer
