// The viewer's reads off the window's thread, with a decoder of the test's own that holds each
// read until the test lets it go: the window answers meanwhile and names the file, a newer
// request wins over an older one whatever order they end in, the neighbours are read ahead in
// the order the user moves and within the budget, holding Page Down passes pictures, and the
// folder's changes are followed.
#include <gtest/gtest.h>
#include <qximageview/ImageEffectWidget.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "qximageview/PreparedImage.h"
#include "qximageview/platform/qt/QtConvert.h"
#include "tests/viewer/PictureFiles.h"
#include "viewer/FolderWatch.h"
#include "viewer/MemoryBudget.h"
#include "viewer/PictureFile.h"
#include "viewer/PictureLoader.h"
#include "viewer/ViewerWindow.h"

namespace qx::viewer {
namespace {

using test::PatternPicture;

// Reads files as the viewer does, holding back those whose name is held until released (or
// until the read is cancelled, unless held as a reader that cannot stop), and records what it
// was asked for and on which thread.
class GatedDecoder {
 public:
  TDecoder Decoder() {
    return [this](const TReadRequest& request) { return Decode(request); };
  }
  void Hold(const QString& name, bool stoppable = true) {
    const std::lock_guard<std::mutex> lock(FMutex);
    (stoppable ? FHeld : FStubborn).insert(name);
  }
  void Release(const QString& name) {
    {
      const std::lock_guard<std::mutex> lock(FMutex);
      FHeld.erase(name);
      FStubborn.erase(name);
    }
    FChanged.notify_all();
  }
  void HoldAll() {
    const std::lock_guard<std::mutex> lock(FMutex);
    FHoldAll = true;
  }
  void Release() {
    {
      const std::lock_guard<std::mutex> lock(FMutex);
      FHeld.clear();
      FStubborn.clear();
      FHoldAll = false;
    }
    FChanged.notify_all();
  }
  // The file names asked for, in order, and those whose read saw its cancel.
  std::vector<QString> Asked() const {
    const std::lock_guard<std::mutex> lock(FMutex);
    return FAsked;
  }
  std::vector<QString> Cancelled() const {
    const std::lock_guard<std::mutex> lock(FMutex);
    return FCancelled;
  }
  int Waiting() const {
    const std::lock_guard<std::mutex> lock(FMutex);
    return FWaiting;
  }
  bool RanOnWindowThread() const { return FOnWindowThread; }

 private:
  TLoadedPicture Decode(const TReadRequest& job) {
    const QString name = QFileInfo(job.Path).fileName();
    if (QThread::currentThread() == QApplication::instance()->thread()) FOnWindowThread = true;
    {
      std::unique_lock<std::mutex> lock(FMutex);
      FAsked.push_back(name);
      ++FWaiting;
      while (FStubborn.count(name) || ((FHoldAll || FHeld.count(name)) && !job.Cancel->load()))
        FChanged.wait_for(lock, std::chrono::milliseconds(5));
      --FWaiting;
      if (job.Cancel->load()) {
        FCancelled.push_back(name);
        TLoadedPicture out;
        out.Error = QStringLiteral("cancelled");
        out.Cancelled = true;
        return out;
      }
    }
    if (job.Progress) job.Progress(1, 2);
    return LoadPicture(job);
  }

  mutable std::mutex FMutex;
  std::condition_variable FChanged;
  std::set<QString> FHeld, FStubborn;
  bool FHoldAll = false;
  std::vector<QString> FAsked, FCancelled;
  int FWaiting = 0;
  std::atomic<bool> FOnWindowThread{false};
};

class ViewerLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    budgetLimit = ViewerMemoryBudget().Limit();
    window = std::make_unique<ViewerWindow>(nullptr, decoder.Decoder());
    window->resize(640, 480);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    decoder.Release();
    window.reset();
    ViewerMemoryBudget().SetLimit(budgetLimit);  // the viewer's one budget, the next test's too
  }
  ImageEffectWidget& widget() { return window->imageWidget(); }
  // Waits until the reads end (the one to show and those read ahead).
  void Settle() {
    EXPECT_TRUE(QTest::qWaitFor(
        [this] {
          // The folder is listed in the background: until it is, nothing is read ahead yet.
          const FolderWatch& folder = window->folderWatch();
          return !window->isLoading() && (folder.folder().isEmpty() || folder.ready()) &&
                 window->loader().prefetching().isEmpty();
        },
        10000))
        << window->loadingFile().toStdString() << " "
        << window->loader().prefetching().toStdString() << " " << decoder.Waiting() << " "
        << Names(decoder.Asked()).join(' ').toStdString();
    QApplication::processEvents();
  }
  // Pictures name.png of distinct sizes (width 20 + 10 * i), so that the one shown tells which.
  QStringList Folder(const QStringList& names) {
    QStringList paths;
    int i = 0;
    for (const QString& name : names) {
      const QString path = dir.filePath(name);
      EXPECT_TRUE(PatternPicture(20 + 10 * i++, 16).save(path));
      paths.push_back(path);
    }
    return paths;
  }
  static QStringList Names(const std::vector<QString>& names) {
    return QStringList(names.begin(), names.end());
  }
  void Press(Qt::Key key) { QTest::keyClick(window.get(), key); }

  QTemporaryDir dir;
  int64_t budgetLimit = 0;
  GatedDecoder decoder;
  std::unique_ptr<ViewerWindow> window;
};

TEST_F(ViewerLoading, TheWindowAnswersWhileAPictureIsRead) {
  const QStringList paths = Folder({"slow.png"});
  decoder.Hold("slow.png");
  QElapsedTimer clock;
  clock.start();
  window->openFile(paths[0]);
  // Named at once, with the loading indicator, before the read ends.
  EXPECT_LT(clock.elapsed(), 100);
  EXPECT_TRUE(window->windowTitle().startsWith("slow.png")) << window->windowTitle().toStdString();
  EXPECT_TRUE(window->loadingText().contains("slow.png"));
  EXPECT_TRUE(window->isLoading());
  // The window's thread goes on: its timers fire, its actions work, and after half a second
  // the read shows its progress.
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
  timer.start(20);
  window->keepAspectAction()->trigger();
  EXPECT_FALSE(widget().keepAspect());
  QTest::qWait(700);
  EXPECT_GE(ticks, 10);
  EXPECT_TRUE(window->progressShown());
  EXPECT_TRUE(widget().image().isNull());
  EXPECT_EQ(decoder.Waiting(), 1);

  decoder.Release();
  Settle();
  EXPECT_FALSE(decoder.RanOnWindowThread());
  EXPECT_EQ(window->currentFile(), paths[0]);
  EXPECT_EQ(widget().displaySize(), QSize(20, 16));
  EXPECT_EQ(window->loadingText(), QString());
  EXPECT_FALSE(window->progressShown());
}

TEST_F(ViewerLoading, ASupersededReadNeverReplacesANewerOne) {
  const QStringList paths = Folder({"a.png", "b.png", "c.png"});
  struct Case {
    const char* Name;
    bool OlderStops;  // the older read heeds its cancel; otherwise it ends after the newer
  };
  for (const Case& c : {Case{"older read that cannot stop ends last", false},
                        Case{"older read stops when superseded", true}}) {
    SCOPED_TRACE(c.Name);
    window->openFile(paths[2]);
    Settle();
    window->loader().forgetAll();
    const size_t cancelled = decoder.Cancelled().size();
    decoder.Hold("a.png", c.OlderStops);
    decoder.Hold("b.png");
    window->openFile(paths[0]);
    ASSERT_TRUE(QTest::qWaitFor([this] { return decoder.Waiting() == 1; }, 5000));
    window->openFile(paths[1]);
    if (c.OlderStops) {
      // Asked to stop when the newer came, it ends first, without being shown.
      ASSERT_TRUE(
          QTest::qWaitFor([&] { return decoder.Cancelled().size() == cancelled + 1; }, 5000));
      QTest::qWait(50);
      EXPECT_EQ(window->currentFile(), paths[2]);
      decoder.Release();
      Settle();
    } else {
      decoder.Release("b.png");
      ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isLoading(); }, 5000));
      EXPECT_EQ(window->currentFile(), paths[1]);
      decoder.Release("a.png");
      ASSERT_TRUE(QTest::qWaitFor([this] { return decoder.Waiting() == 0; }, 5000));
      QTest::qWait(50);
    }
    EXPECT_EQ(window->currentFile(), paths[1]);
    EXPECT_EQ(widget().displaySize(), QSize(30, 16));
    EXPECT_TRUE(window->windowTitle().startsWith("b.png"));
    EXPECT_EQ(window->message(), QString());
  }
}

TEST_F(ViewerLoading, TheNeighboursAreReadAheadTheWayTheUserMoves) {
  const QStringList paths = Folder({"p1.png", "p2.png", "p3.png", "p4.png", "p5.png"});
  window->openFile(paths[2]);
  Settle();
  // The shown picture first, then the next, then the previous.
  EXPECT_EQ(Names(decoder.Asked()), QStringList({"p3.png", "p4.png", "p2.png"}));
  // Going back shows the read-ahead picture at once, then reads ahead backwards.
  Press(Qt::Key_PageUp);
  EXPECT_EQ(window->currentFile(), paths[1]);
  EXPECT_EQ(widget().displaySize(), QSize(30, 16));
  Settle();
  EXPECT_EQ(Names(decoder.Asked()), QStringList({"p3.png", "p4.png", "p2.png", "p1.png"}));
  // What is no longer a neighbour is dropped; the way back stays.
  QStringList kept = window->loader().kept();
  kept.sort();
  EXPECT_EQ(kept, QStringList({paths[0], paths[1], paths[2]}));
  Press(Qt::Key_PageUp);
  EXPECT_EQ(window->currentFile(), paths[0]);
  Settle();
  // At the folder's start only the next one is a neighbour, and it is kept already.
  EXPECT_EQ(decoder.Asked().size(), 4u);
}

TEST_F(ViewerLoading, ReadingAheadStaysWithinTheBudget) {
  const QStringList paths = Folder({"p1.png", "p2.png", "p3.png", "p4.png"});
  // What each picture reserves while it is read (decoded, and the view's copy), and what it
  // holds once made ready for the widget: the view's copy alone, which the widget shares.
  std::vector<int64_t> bytes, held;
  for (const QString& path : paths) {
    TMemoryBudget roomy(int64_t{1} << 30);
    TReadRequest request;
    request.Path = path;
    request.Budget = &roomy;
    const TLoadedPicture read = LoadPicture(request);
    bytes.push_back(read.Reservation.Bytes());
    held.push_back(PreparedImage(read.Image).byteCount());
    ASSERT_GT(held.back(), 0);
    ASSERT_LT(held.back(), bytes.back());
  }
  // Room for the shown picture and the previous one's read, not the next one's (the widest).
  ASSERT_GT(bytes[3], bytes[1]);
  window->loader().setBudget(held[2] + bytes[1] + (bytes[3] - bytes[1]) / 2);
  window->openFile(paths[2]);
  Settle();
  // The next picture was asked for first and refused by the budget; the previous one fits.
  EXPECT_EQ(Names(decoder.Asked()), QStringList({"p3.png", "p4.png", "p2.png"}));
  QStringList kept = window->loader().kept();
  kept.sort();
  EXPECT_EQ(kept, QStringList({paths[1], paths[2]}));
  EXPECT_EQ(window->loader().keptBytes(), held[1] + held[2]);
  EXPECT_EQ(window->loader().memoryBudget().Used(), held[1] + held[2]);
  EXPECT_LE(window->loader().memoryBudget().Used(), window->loader().budget());
  // Page Down still shows it: what was kept for the old place gives its room.
  Press(Qt::Key_PageDown);
  Settle();
  EXPECT_EQ(window->currentFile(), paths[3]);
  EXPECT_EQ(window->message(), QString());
  EXPECT_LE(window->loader().memoryBudget().Used(), window->loader().budget());
}

// What the widget shows for a picture given to it whole, at a display size and scroll: the
// synchronous path the prepared one must equal.
QImage ShownDirectly(const QImage& image, const ImageEffectWidget& like) {
  ImageEffectWidget reference;
  reference.setSmoothZoomOut(like.smoothZoomOut());
  reference.setImage(image);
  reference.setView(like.displaySize(), like.scrollPos());
  return ToQImage(reference.view().DisplayBitmap());
}

TEST_F(ViewerLoading, APictureIsMadeReadyOnTheReadingThreadAndHeldOnce) {
  TMemoryBudget budget(int64_t{1} << 30);
  PictureLoader loader(decoder.Decoder(), budget);
  std::atomic<bool> onWindowThread{false};
  loader.setPrepare([&onWindowThread](const QImage& image) {
    if (QThread::currentThread() == QApplication::instance()->thread()) onWindowThread = true;
    PreparedImage picture(image);
    picture.prepareZoom(image.size() / 3);
    return picture;
  });
  const QStringList paths = Folder({"p1.png"});
  std::vector<TLoadedPicture> got;
  QObject::connect(&loader, &PictureLoader::loaded, &loader,
                   [&got](const QString&, const TLoadedPicture& p) {
                     TLoadedPicture copy;
                     copy.Image = p.Image;
                     copy.Prepared = p.Prepared;
                     got.push_back(std::move(copy));
                   });
  loader.load(paths[0]);
  ASSERT_TRUE(QTest::qWaitFor([&got] { return !got.empty(); }, 10000));
  EXPECT_FALSE(onWindowThread);
  ASSERT_TRUE(got[0].Prepared);
  // Only the prepared picture is held: the decoded one is gone, and so are its bytes.
  EXPECT_TRUE(got[0].Image.isNull());
  EXPECT_EQ(got[0].Prepared->size(), QSize(20, 16));
  EXPECT_EQ(got[0].Prepared->preparedZoom(), QSize(20, 16) / 3);
  EXPECT_EQ(loader.keptBytes(), got[0].Prepared->byteCount());
  EXPECT_EQ(budget.Used(), got[0].Prepared->byteCount());
}

// The first frame waits for a picture decoded and being made ready, not for one still decoding:
// once the wait ends, its result is delivered by the posted events alone.
TEST_F(ViewerLoading, AwaitPreparingWaitsForAPictureBeingMadeReadyOnly) {
  TMemoryBudget budget(int64_t{1} << 30);
  PictureLoader loader(decoder.Decoder(), budget);
  std::atomic<bool> preparing{false};
  loader.setPrepare([&preparing](const QImage& image) {
    preparing = true;
    QThread::msleep(150);
    return PreparedImage(image);
  });
  const QStringList paths = Folder({"p1.png", "p2.png"});
  int delivered = 0;
  QObject::connect(&loader, &PictureLoader::loaded, &loader,
                   [&delivered](const QString&, const TLoadedPicture& p) { delivered += p.Ok(); });
  EXPECT_FALSE(loader.awaitPreparing(1000));  // nothing asked for

  // Still decoding: no wait.
  decoder.Hold("p1.png");
  loader.load(paths[0]);
  ASSERT_TRUE(QTest::qWaitFor([this] { return decoder.Waiting() == 1; }, 5000));
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(loader.awaitPreparing(1000));
  EXPECT_LT(clock.elapsed(), 500);

  // Decoded and being made ready: waited for, and delivered by the posted events.
  decoder.Release();
  for (int i = 0; i < 500 && !preparing; ++i) QThread::msleep(10);
  ASSERT_TRUE(preparing);
  EXPECT_TRUE(loader.awaitPreparing(5000));
  EXPECT_EQ(delivered, 0);
  QCoreApplication::sendPostedEvents(&loader, QEvent::MetaCall);
  EXPECT_EQ(delivered, 1);

  // A wait shorter than the preparing ends without it.
  preparing = false;
  loader.load(paths[1]);
  for (int i = 0; i < 500 && !preparing; ++i) QThread::msleep(10);
  ASSERT_TRUE(preparing);
  EXPECT_FALSE(loader.awaitPreparing(10));
  ASSERT_TRUE(QTest::qWaitFor([&delivered] { return delivered == 2; }, 5000));
}

// Page Down to a picture read ahead: the view takes the pixels the reading thread made, the
// fitted smooth zoom-out among them, and shows exactly what the synchronous path shows; a window
// resized since the read makes the zoom itself, as before.
TEST_F(ViewerLoading, APictureReadAheadOpensWithTheFittedZoomMadeAhead) {
  const QStringList paths = Folder({"p1.png", "p2.png", "p3.png"});
  for (int i = 0; i < paths.size(); ++i)
    ASSERT_TRUE(PatternPicture(1200 + 10 * i, 900).save(paths[i]));
  ASSERT_TRUE(widget().smoothZoomOut());
  std::shared_ptr<const PreparedImage> delivered;
  QObject::connect(
      &window->loader(), &PictureLoader::loaded, window.get(),
      [&delivered](const QString&, const TLoadedPicture& p) { delivered = p.Prepared; });
  // The first picture too, for the window as it is when the read has decoded (at launch the
  // window is laid out while the first picture is read).
  decoder.Hold("p1.png");
  window->openFile(paths[0]);
  window->resize(620, 460);
  QApplication::processEvents();
  decoder.Release();
  Settle();
  EXPECT_TRUE(widget().view().DisplayBitmap().SharesPixelsWith(widget().view().OfferedZoom()));
  EXPECT_EQ(ToQImage(widget().view().DisplayBitmap()),
            ShownDirectly(PatternPicture(1200, 900), widget()));
  for (const int i : {1, 2}) {
    const bool resized = i == 2;
    if (resized) {
      // After the read ahead: the zoom made for the old size is not the one wanted now.
      window->resize(600, 470);
      QApplication::processEvents();
    }
    Press(Qt::Key_PageDown);
    Settle();
    ASSERT_EQ(window->currentFile(), paths[i]);
    ASSERT_TRUE(delivered);
    const QSize fitted = widget().displaySize();
    ASSERT_LT(fitted.width(), 1200);
    EXPECT_EQ(delivered->preparedZoom().isValid() && delivered->preparedZoom() == fitted, !resized);
    const TBitmap& display = widget().view().DisplayBitmap();
    EXPECT_EQ(display.SharesPixelsWith(widget().view().OfferedZoom()), !resized) << i;
    EXPECT_EQ(ToQImage(display), ShownDirectly(PatternPicture(1200 + 10 * i, 900), widget())) << i;
    // The view holds the loader's pixels, not a copy of them.
    ImageEffectWidget other;
    other.setImage(*delivered);
    EXPECT_TRUE(other.view().Bitmap()->SharesPixelsWith(*widget().view().Bitmap())) << i;
    EXPECT_EQ(window->loader().memoryBudget().Used(), window->loader().keptBytes()) << i;
  }
  EXPECT_EQ(window->message(), QString());
}

TEST_F(ViewerLoading, HoldingPageDownPassesPictures) {
  const QStringList paths =
      Folder({"p1.png", "p2.png", "p3.png", "p4.png", "p5.png", "p6.png", "p7.png"});
  window->openFile(paths[0]);
  Settle();
  window->loader().forgetAll();
  decoder.HoldAll();
  std::vector<QString> shown;
  QObject::connect(window.get(), &ViewerWindow::loadFinished,
                   [&shown](const QString& path, bool ok) {
                     if (ok) shown.push_back(QFileInfo(path).fileName());
                   });
  // Presses faster than anything is read: each names its picture at once.
  for (int i = 1; i <= 5; ++i) {
    Press(Qt::Key_PageDown);
    EXPECT_TRUE(window->windowTitle().startsWith(QFileInfo(paths[i]).fileName()));
  }
  EXPECT_EQ(window->currentFile(), paths[0]);
  decoder.Release();
  Settle();
  // Only the last one is shown; the ones passed were dropped, never shown.
  EXPECT_EQ(shown, std::vector<QString>{"p6.png"});
  EXPECT_EQ(window->currentFile(), paths[5]);
  EXPECT_EQ(widget().displaySize(), QSize(70, 16));
}

TEST_F(ViewerLoading, TheFolderIsFollowedWithoutListingItPerStep) {
  const QStringList paths = Folder({"p1.png", "p2.png"});
  window->openFile(paths[0]);
  Settle();
  ASSERT_TRUE(window->folderWatch().ready());
  EXPECT_EQ(window->folderWatch().pictures(), paths);
  // A picture added to the folder is found through the change notice.
  const QString added = dir.filePath("p1b.png");
  ASSERT_TRUE(PatternPicture(90, 16).save(added));
  ASSERT_TRUE(
      QTest::qWaitFor([this] { return window->folderWatch().pictures().size() == 3; }, 5000));
  Press(Qt::Key_PageDown);
  Settle();
  EXPECT_EQ(window->currentFile(), added) << window->message().toStdString();
  EXPECT_EQ(widget().displaySize(), QSize(90, 16));
  // A picture changed on disk after it was read ahead is read again, not shown stale.
  Settle();
  ASSERT_TRUE(window->loader().kept().contains(paths[1]));
  ASSERT_TRUE(PatternPicture(77, 16).save(paths[1]));
  Press(Qt::Key_PageDown);
  Settle();
  EXPECT_EQ(widget().displaySize(), QSize(77, 16));
}

TEST_F(ViewerLoading, FilesGivenTogetherAreBrowsedInTheirOrder) {
  const QStringList paths = Folder({"a.png", "b.png", "c.png"});
  window->openFiles({paths[2], paths[0], paths[1]});
  Settle();
  EXPECT_EQ(window->currentFile(), paths[2]);
  Press(Qt::Key_PageDown);
  Settle();
  EXPECT_EQ(window->currentFile(), paths[0]);
  Press(Qt::Key_PageDown);
  Settle();
  EXPECT_EQ(window->currentFile(), paths[1]);
  EXPECT_FALSE(window->showNext());
  Press(Qt::Key_PageUp);
  Press(Qt::Key_PageUp);
  Settle();
  EXPECT_EQ(window->currentFile(), paths[2]);
}

// The first picture's read begun before the window is built, as the program begins it: the
// window takes it over, whether it ended while the window was built or still runs, and the file
// is read once; the picture opens with the fitted zoom made ahead for the window as laid out.
class ViewerEarlyRead : public ViewerLoading {
 protected:
  // builtFor: how long the window takes to build, handling no events meanwhile.
  void Rebuild(std::unique_ptr<EarlyRead> early, int builtFor = 0) {
    window.reset();
    window = std::make_unique<ViewerWindow>(std::move(early));
    QThread::msleep(builtFor);
    delivered.reset();
    QObject::connect(&window->loader(), &PictureLoader::loaded, window.get(),
                     [this](const QString&, const TLoadedPicture& p) { delivered = p.Prepared; });
    window->resize(640, 480);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  std::unique_ptr<EarlyRead> Early(const QString& path) {
    return std::make_unique<EarlyRead>(path, EarlyRead::AreaAtMost(QSize(640, 480)),
                                       decoder.Decoder());
  }
  int TimesAsked(const QString& name) const {
    return static_cast<int>(Names(decoder.Asked()).count(name));
  }
  std::shared_ptr<const PreparedImage> delivered;  // the last picture the loader delivered
};

TEST_F(ViewerEarlyRead, TheWindowTakesTheReadOverAndTheFileIsReadOnce) {
  for (const bool endsFirst : {true, false}) {
    SCOPED_TRACE(endsFirst ? "the read ends while the window is built" : "the read outlasts it");
    window.reset();
    const QString name = endsFirst ? "early1.png" : "early2.png";
    const QString path = dir.filePath(name);
    ASSERT_TRUE(PatternPicture(1200, 900).save(path));
    if (!endsFirst) decoder.Hold(name);
    std::unique_ptr<EarlyRead> early = Early(path);
    EXPECT_EQ(early->path(), QFileInfo(path).absoluteFilePath());
    if (endsFirst) {
      // As in the program, no events are handled before the window is built.
      for (int i = 0; i < 500 && (TimesAsked(name) == 0 || decoder.Waiting() > 0); ++i)
        QThread::msleep(10);
      ASSERT_EQ(TimesAsked(name), 1);
    }
    // A read ended while the window is built waits for it to be laid out.
    Rebuild(std::move(early), endsFirst ? 200 : 0);
    std::vector<bool> finished;
    QObject::connect(window.get(), &ViewerWindow::loadFinished, window.get(),
                     [&finished](const QString&, bool ok) { finished.push_back(ok); });
    window->openFiles({path});
    // Ended before the file was opened, the read is shown at once; otherwise it is under way.
    EXPECT_EQ(endsFirst && window->loadingFile().isEmpty() ? window->currentFile()
                                                           : window->loadingFile(),
              QFileInfo(path).absoluteFilePath());
    EXPECT_TRUE(window->windowTitle().startsWith(name)) << window->windowTitle().toStdString();
    decoder.Release();
    Settle();
    EXPECT_EQ(finished, std::vector<bool>({true}));
    EXPECT_EQ(window->currentFile(), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(TimesAsked(name), 1);
    const QSize fitted = widget().displaySize();
    EXPECT_LT(fitted.width(), 640);
    // The fitted zoom was made on the reading thread, for the window as it was laid out.
    ASSERT_TRUE(delivered);
    EXPECT_EQ(delivered->preparedZoom(), fitted);
    EXPECT_EQ(delivered->background(), widget().backgroundColor());
    EXPECT_TRUE(widget().view().DisplayBitmap().SharesPixelsWith(widget().view().OfferedZoom()));
    EXPECT_EQ(ToQImage(widget().view().DisplayBitmap()),
              ShownDirectly(PatternPicture(1200, 900), widget()));
    EXPECT_EQ(window->message(), QString());
  }
}

TEST_F(ViewerEarlyRead, AFirstFileThatCannotBeReadSaysWhyInTheWindow) {
  const QString path =
      test::WriteFile(dir, "broken.png", QByteArray("\x89PNG\r\n\x1a\nnot a picture"));
  Rebuild(Early(path));
  window->openFiles({path});
  Settle();
  EXPECT_TRUE(window->message().contains("broken.png")) << window->message().toStdString();
  EXPECT_EQ(window->currentFile(), QString());
  EXPECT_EQ(TimesAsked("broken.png"), 1);
}

TEST_F(ViewerEarlyRead, AnotherFileOpenedDuringTheReadWins) {
  const QStringList paths = Folder({"first.png", "other.png"});
  for (const bool opened : {true, false}) {
    SCOPED_TRACE(opened ? "the first file opened, then another" : "another file opened first");
    decoder.Hold("first.png");
    const size_t cancelled = decoder.Cancelled().size();
    Rebuild(Early(paths[0]));
    if (opened) window->openFiles({paths[0]});
    window->openFile(paths[1]);
    // Superseded, the early read is asked to stop and is never shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return decoder.Cancelled().size() == cancelled + 1; }, 5000));
    decoder.Release();
    Settle();
    EXPECT_EQ(window->currentFile(), paths[1]);
    EXPECT_EQ(widget().displaySize(), QSize(30, 16));
    EXPECT_TRUE(window->windowTitle().startsWith("other.png"));
    // The way back to it reads it again.
    window->openFile(paths[0]);
    Settle();
    EXPECT_EQ(window->currentFile(), paths[0]);
    EXPECT_EQ(widget().displaySize(), QSize(20, 16));
  }
}

// No window takes it (the arguments asked for help): the read ends with it, at once.
TEST_F(ViewerEarlyRead, AReadNoWindowTookEndsWithoutWaiting) {
  const QStringList paths = Folder({"first.png"});
  QElapsedTimer clock;
  clock.start();
  {
    std::unique_ptr<EarlyRead> early = Early(paths[0]);
    ASSERT_TRUE(QTest::qWaitFor([this] { return TimesAsked("first.png") == 1; }, 5000));
  }
  EXPECT_LT(clock.elapsed(), 1500);
}

// A large JPEG read reduced first, taken over at every point of its two reads: the reduced
// picture shows, and the whole one follows in its place, each file read once per size.
TEST_F(ViewerEarlyRead, AReducedFirstPictureIsFollowedByItsWholeOne) {
  const QString path = dir.filePath("large.jpg");
  ASSERT_TRUE(test::SmoothPicture(2600, 1800).save(path, "jpeg", 90));
  for (const int eventsFor : {0, 300}) {
    SCOPED_TRACE(eventsFor ? "events handled before the file is opened" : "opened at once");
    window.reset();
    const int asked = TimesAsked("large.jpg");
    Rebuild(Early(path));
    // The window laid out and its events handled meanwhile: the read may end, and the whole
    // read begin, before the file is opened.
    QTest::qWait(eventsFor);
    bool whole = false;
    QObject::connect(window.get(), &ViewerWindow::wholePictureShown, window.get(),
                     [&whole](const QString&, bool ok) { whole = ok; });
    window->openFiles({path});
    // The whole picture in place of the reduced one, or, where its read ended first, at once.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return whole || (window->currentFile() == QFileInfo(path).absoluteFilePath() &&
                           !window->showingReduced());
        },
        10000));
    Settle();
    EXPECT_FALSE(window->showingReduced());
    EXPECT_EQ(window->currentFile(), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(widget().imageSize(), QSize(2600, 1800));
    EXPECT_LT(widget().displaySize().width(), 640);
    EXPECT_EQ(TimesAsked("large.jpg") - asked, 2);
    EXPECT_EQ(window->message(), QString());
  }
}

// The read ended before the window is first shown: the first frame has the picture, with no
// frame of the empty view before it.
TEST_F(ViewerEarlyRead, AReadEndedBeforeTheWindowShowsIsInItsFirstFrame) {
  const QStringList paths = Folder({"first.png"});
  window.reset();
  window = std::make_unique<ViewerWindow>(Early(paths[0]));
  window->resize(640, 480);
  window->openFiles({paths[0]});
  // As in the program, no events are handled until the window is shown; the read ends meanwhile.
  for (int i = 0; i < 500 && (TimesAsked("first.png") == 0 || decoder.Waiting() > 0); ++i)
    QThread::msleep(10);
  QThread::msleep(200);
  int emptyFrames = 0, frames = 0;
  struct PaintWatch : QObject {
    std::function<void()> OnPaint;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) OnPaint();
      return false;
    }
  } watch;
  watch.OnPaint = [&] {
    ++frames;
    if (widget().imageSize().isEmpty()) ++emptyFrames;
  };
  widget().installEventFilter(&watch);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  Settle();
  widget().removeEventFilter(&watch);
  EXPECT_GT(frames, 0);
  EXPECT_EQ(emptyFrames, 0);
  EXPECT_EQ(window->currentFile(), paths[0]);
  EXPECT_EQ(widget().displaySize(), QSize(20, 16));
}

}  // namespace
}  // namespace qx::viewer
