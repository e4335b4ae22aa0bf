// Pictures prepared off the window's thread: the widget shows exactly what setImage of the
// QImage shows, shares the prepared pixels instead of copying them, takes a smooth zoom-out made
// ahead for the zoom it was made for, and refuses one made with other colour settings. Run once
// per device pixel ratio.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorSpace>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <string>
#include <thread>
#include <vector>

#include "qximageview/ImageEffectWidget.h"
#include "qximageview/PreparedImage.h"
#include "tests/MemoryLimitScope.h"
#include "tests/widgets/WidgetTestPictures.h"

namespace qx {
namespace {

// A picture with alpha: a gradient of colours whose alpha runs from clear to opaque.
QImage WithAlpha(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, qRgba(x * 9 % 256, y * 5 % 256, 200, (x + y) * 255 / (w + h - 2)));
  return image;
}

QImage Tagged(QImage image, const QColorSpace& space) {
  image.setColorSpace(space);
  return image;
}

QImage Indexed(int w, int h) {
  return PictureImage(w, h).convertToFormat(QImage::Format_Indexed8);
}

struct TPictureCase {
  std::string name;
  QImage image;
};

std::vector<TPictureCase> Pictures() {
  const int w = testing_support::kPictureW, h = testing_support::kPictureH;
  return {
      {"opaque sRGB", PictureImage()},
      {"with alpha", WithAlpha(w, h)},
      {"Adobe RGB", Tagged(PictureImage(), QColorSpace(QColorSpace::AdobeRgb))},
      {"Display P3 with alpha", Tagged(WithAlpha(w, h), QColorSpace(QColorSpace::DisplayP3))},
      {"indexed", Indexed(w, h)},
  };
}

struct TSettings {
  bool colorManaged;
  QColor background;
};

class PreparedPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (ImageEffectWidget* w : {&direct, &prepared}) {
      w->resize(201, 165);
      w->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
  }
  void Apply(const TSettings& s) {
    for (ImageEffectWidget* w : {&direct, &prepared}) {
      w->setColorManaged(s.colorManaged);
      w->setBackgroundColor(s.background);
    }
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  // What each widget shows: the frame as it is drawn, in device pixels.
  static QImage Frame(ImageEffectWidget& w) {
    Settle();
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  void ExpectSameFrames(const std::string& what) {
    EXPECT_EQ(prepared.image(), direct.image()) << what;
    EXPECT_EQ(prepared.displaySize(), direct.displaySize()) << what;
    EXPECT_EQ(prepared.scrollPos(), direct.scrollPos()) << what;
    EXPECT_EQ(Frame(prepared), Frame(direct)) << what;
    EXPECT_EQ(prepared.pictureColorSpace(), direct.pictureColorSpace()) << what;
    EXPECT_EQ(prepared.pictureColorConverted(), direct.pictureColorConverted()) << what;
  }

  ImageEffectWidget direct;
  ImageEffectWidget prepared;
  QSignalSpy directErrors{&direct, &ImageEffectWidget::errorOccurred};
  QSignalSpy preparedErrors{&prepared, &ImageEffectWidget::errorOccurred};
};

TEST_F(PreparedPicture, ShowsWhatSetImageShowsForEveryKindOfPictureAndSetting) {
  const std::vector<TSettings> settings = {
      {true, Qt::white}, {false, Qt::white}, {true, QColor(30, 140, 90)}};
  for (const TSettings& s : settings) {
    Apply(s);
    for (const TPictureCase& c : Pictures()) {
      const std::string what = c.name + ", colour management " + (s.colorManaged ? "on" : "off") +
                               ", background " + s.background.name().toStdString();
      const PreparedImage picture(c.image, s.colorManaged, s.background);
      ASSERT_FALSE(picture.isNull()) << what;
      EXPECT_EQ(picture.size(), c.image.size()) << what;
      direct.setImage(c.image);
      prepared.setImage(picture);
      ExpectSameFrames(what);
      // A zoom and a pan after it too.
      direct.setView(QSize(83, 52), QPoint(5, 3));
      prepared.setView(QSize(83, 52), QPoint(5, 3));
      ExpectSameFrames(what + ", zoomed");
    }
  }
  // A null one empties the widget as a null QImage does.
  direct.setImage(QImage());
  prepared.setImage(PreparedImage());
  ExpectSameFrames("empty");
  EXPECT_EQ(prepared.imageSize(), QSize(0, 0));
  EXPECT_EQ(directErrors.count(), 0);
  EXPECT_EQ(preparedErrors.count(), 0);
}

TEST_F(PreparedPicture, IsMadeOnAnotherThreadAndSharedNotCopied) {
  const QImage image = Tagged(WithAlpha(300, 200), QColorSpace(QColorSpace::AdobeRgb));
  PreparedImage picture;
  std::thread worker([&] { picture = PreparedImage(image); });
  worker.join();
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.byteCount(), qint64{300 * 3} * 200);
  direct.setImage(image);
  prepared.setImage(picture);
  ExpectSameFrames("made on a worker");
  // Two widgets given the same prepared picture hold one copy of its pixels.
  ImageEffectWidget other;
  other.setImage(picture);
  ASSERT_NE(other.view().Bitmap(), nullptr);
  EXPECT_TRUE(other.view().Bitmap()->SharesPixelsWith(*prepared.view().Bitmap()));
  EXPECT_FALSE(direct.view().Bitmap()->SharesPixelsWith(*prepared.view().Bitmap()));
}

// The zoom made ahead is the display bitmap of that zoom, and the frames are those of the zoom
// computed by the widget; any other zoom is computed as before.
TEST_F(PreparedPicture, TakesTheSmoothZoomMadeAheadForExactlyThatZoom) {
  struct TZoomCase {
    std::string name;
    QSize size;
    bool prepares;
  };
  const int w = testing_support::kPictureW, h = testing_support::kPictureH;
  const std::vector<TZoomCase> cases = {
      {"fitted, both axes", QSize(w * 2 / 5, h * 2 / 5), true},
      {"narrower only", QSize(w / 3, h), true},
      {"shorter, wider", QSize(w + 7, h / 2), true},
      {"natural size", QSize(w, h), false},
      {"enlarged", QSize(w * 2, h * 3), false},
  };
  for (ImageEffectWidget* widget : {&direct, &prepared}) widget->setSmoothZoomOut(true);
  for (const bool compound : {false, true}) {
    for (const TZoomCase& c : cases) {
      const std::string what = c.name + (compound ? ", compounding" : "");
      for (ImageEffectWidget* widget : {&direct, &prepared})
        widget->setUseOriginalBitmap(!compound);
      PreparedImage picture(WithAlpha(w, h));
      EXPECT_TRUE(picture.prepareZoom(c.size)) << what;
      EXPECT_EQ(picture.preparedZoom().isValid(), c.prepares) << what;
      direct.setImage(WithAlpha(w, h));
      prepared.setImage(picture);
      direct.setView(c.size, QPoint(2, 1));
      prepared.setView(c.size, QPoint(2, 1));
      ExpectSameFrames(what);
      EXPECT_EQ(prepared.view().DisplayBitmap().SharesPixelsWith(prepared.view().OfferedZoom()),
                c.prepares)
          << what;
      // Another size is computed, and going back to the prepared one takes it again.
      direct.setView(c.size + QSize(1, 0), QPoint(0, 0));
      prepared.setView(c.size + QSize(1, 0), QPoint(0, 0));
      ExpectSameFrames(what + ", another size");
      EXPECT_FALSE(prepared.view().DisplayBitmap().SharesPixelsWith(prepared.view().OfferedZoom()));
      if (!compound) {
        prepared.back();
        direct.back();
        ExpectSameFrames(what + ", back");
      }
    }
  }
  // A zoom made from other pixels, even equal ones, is not offered.
  TQXImageEffectView::TPreparedZoom stranger;
  TQXImageEffectView::PrepareZoom(*direct.view().Bitmap(), w / 2, h / 2, stranger);
  ASSERT_FALSE(stranger.Display.Empty());
  prepared.view().OfferZoom(stranger);
  EXPECT_FALSE(prepared.view().OfferedZoom().SharesPixelsWith(stranger.Display));
  // Without smooth zoom-out the zoom is the nearest-neighbour one, whatever was prepared.
  for (ImageEffectWidget* widget : {&direct, &prepared}) widget->setSmoothZoomOut(false);
  PreparedImage picture(PictureImage());
  picture.prepareZoom(QSize(w / 2, h / 2));
  direct.setImage(PictureImage());
  prepared.setImage(picture);
  direct.setView(QSize(w / 2, h / 2), QPoint(0, 0));
  prepared.setView(QSize(w / 2, h / 2), QPoint(0, 0));
  ExpectSameFrames("nearest");
  EXPECT_FALSE(prepared.view().DisplayBitmap().SharesPixelsWith(prepared.view().OfferedZoom()));
  EXPECT_EQ(preparedErrors.count(), 0);
}

// A reduced first look replaced by the whole picture, both prepared: as refineImage of the
// QImages, with the whole picture's zoom made ahead taken for the same view.
TEST_F(PreparedPicture, RefinesAsTheQImagesDo) {
  const int w = 2 * testing_support::kPictureW, h = 2 * testing_support::kPictureH;
  const QImage whole = WithAlpha(w, h);
  const QImage reduced = whole.scaled(w / 2, h / 2);
  for (ImageEffectWidget* widget : {&direct, &prepared}) widget->setSmoothZoomOut(true);
  const QSize shown(w / 5, h / 5);
  direct.setImage(reduced);
  prepared.setImage(PreparedImage(reduced));
  direct.setView(shown, QPoint(0, 0));
  prepared.setView(shown, QPoint(0, 0));
  ExpectSameFrames("reduced");
  PreparedImage picture(whole);
  picture.prepareZoom(shown);
  direct.refineImage(whole);
  prepared.refineImage(picture);
  ExpectSameFrames("whole");
  EXPECT_EQ(prepared.imageSize(), QSize(w, h));
  EXPECT_TRUE(prepared.view().DisplayBitmap().SharesPixelsWith(prepared.view().OfferedZoom()));
  EXPECT_EQ(prepared.canGoBack(), direct.canGoBack());
  EXPECT_EQ(preparedErrors.count(), 0);
}

TEST_F(PreparedPicture, RefusesOneMadeWithSettingsThatShapeItsColoursOtherwise) {
  struct TRefusal {
    std::string name;
    QImage image;
    TSettings made, widget;
    QString reason;  // empty: taken, as the settings do not shape it
  };
  const QImage adobe = Tagged(PictureImage(), QColorSpace(QColorSpace::AdobeRgb));
  const QImage alpha = WithAlpha(60, 40);
  const std::vector<TRefusal> cases = {
      {"managed, widget not", adobe, {true, Qt::white}, {false, Qt::white}, "colour management"},
      {"not managed, widget is", adobe, {false, Qt::white}, {true, Qt::white}, "colour management"},
      {"other background", alpha, {true, Qt::black}, {true, Qt::white}, "background"},
      {"sRGB, management differs", PictureImage(), {false, Qt::black}, {true, Qt::white}, ""},
      {"opaque, background differs", adobe, {true, Qt::black}, {true, Qt::white}, ""},
  };
  const QImage shown = PictureImage(50, 30);
  for (const TRefusal& c : cases) {
    Apply(c.widget);
    prepared.setImage(shown);
    preparedErrors.clear();
    prepared.setImage(PreparedImage(c.image, c.made.colorManaged, c.made.background));
    if (c.reason.isEmpty()) {
      EXPECT_EQ(preparedErrors.count(), 0) << c.name;
      direct.setImage(c.image);
      ExpectSameFrames(c.name);
      continue;
    }
    ASSERT_EQ(preparedErrors.count(), 1) << c.name;
    EXPECT_TRUE(preparedErrors.at(0).at(0).toString().contains(c.reason)) << c.name;
    // The picture shown stays.
    EXPECT_EQ(prepared.image(), shown.convertToFormat(QImage::Format_RGB888)) << c.name;
  }
}

TEST_F(PreparedPicture, OneThatCouldNotBeMadeNamesWhyAndChangesNothing) {
  prepared.setImage(PictureImage());
  const QImage before = prepared.image();
  PreparedImage tooLarge;
  {
    // Room for less than the picture's 24-bit copy.
    const test::MemoryLimitScope limit(1000);
    tooLarge = PreparedImage(PictureImage(40, 40));
  }
  PreparedImage invalidBackground(WithAlpha(20, 20), true, QColor());
  for (const PreparedImage* picture : {&tooLarge, &invalidBackground}) {
    EXPECT_TRUE(picture->isNull());
    ASSERT_FALSE(picture->error().isEmpty());
    preparedErrors.clear();
    prepared.setImage(*picture);
    ASSERT_EQ(preparedErrors.count(), 1);
    EXPECT_EQ(preparedErrors.at(0).at(0).toString(), picture->error());
    EXPECT_EQ(prepared.image(), before);
  }
  EXPECT_TRUE(invalidBackground.error().contains("background"));
  // A zoom too large for the limit is not made; the picture stays usable.
  PreparedImage picture(PictureImage());
  {
    const test::MemoryLimitScope limit(picture.byteCount() + 10);
    EXPECT_FALSE(picture.prepareZoom(QSize(testing_support::kPictureW - 1, 4000)));
  }
  EXPECT_FALSE(picture.preparedZoom().isValid());
  preparedErrors.clear();
  prepared.setImage(picture);
  EXPECT_EQ(preparedErrors.count(), 0);
  EXPECT_EQ(prepared.imageSize(), picture.size());
}

}  // namespace
}  // namespace qx
