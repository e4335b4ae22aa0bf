// A soak: Page Down, over and over, through a folder of real pictures, pictures cut short, bombs
// and odd files. Every step shows a picture or a message; resident memory stays flat from the
// first pass through the folder to the last. The default run makes 60 steps; QX_SOAK_STEPS
// sets the number (1000 for the full soak: `QX_SOAK_STEPS=1000 ctest -R ViewerSoak`).
#include <gtest/gtest.h>
#include <qximageview/ImageEffectWidget.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/ResidentMemory.h"
#include "tests/viewer/BombFiles.h"
#include "tests/viewer/PictureFiles.h"
#include "viewer/FileNames.h"
#include "viewer/FolderPictures.h"
#include "viewer/MemoryBudget.h"
#include "viewer/ViewerWindow.h"

namespace qx::viewer {
namespace {

using qx::test::ResidentKiB;

class ViewerSoak : public ::testing::Test {
 protected:
  void SetUp() override {
    ViewerMemoryBudget().SetLimit(int64_t{512} << 20);
    const QImage photo = test::SmoothPicture(900, 600), pattern = test::PatternPicture(700, 500);
    Put("01-photo.jpg", test::Encoded(photo, "jpeg", 90));
    Put("02-pattern.png", test::Encoded(pattern, "png"));
    Put("03-pattern.bmp", test::Encoded(pattern, "bmp"));
    Put("04-pattern.webp", test::Encoded(pattern, "webp", 100));
    Put("05-anim.gif", test::GifOfPattern(300, 200));
    Put("06-cut.jpg", test::Encoded(photo, "jpeg", 90).left(20000));
    Put("07-cut.png", test::Encoded(pattern, "png").left(30000));
    Put("08-cut.gif", test::GifOfPattern(300, 200).left(9000));
    Put("09-empty.png", {});
    Put("10-text.png", "no picture here");
    int n = 11;
    for (const test::Bomb& bomb : test::Bombs())
      Put(QStringLiteral("%1-bomb.%2").arg(n++).arg(QLatin1String(bomb.Suffix)), bomb.Bytes);
    // Odd ones: a FIFO, a folder, a symlink loop, a name that is not UTF-8.
    const QByteArray folder = QFile::encodeName(dir.path());
    ASSERT_EQ(::mkfifo((folder + "/20-fifo.png").constData(), 0644), 0);
    ASSERT_EQ(::mkdir((folder + "/21-folder.png").constData(), 0755), 0);
    ASSERT_EQ(::symlink("22-loop.png", (folder + "/22-loop.png").constData()), 0);
    latin1 = folder + "/23-caf\xe9.png";
    QFile plain(Put("23-plain.png", test::Encoded(test::PatternPicture(40, 30), "png")));
    ASSERT_EQ(::rename(QFile::encodeName(plain.fileName()).constData(), latin1.constData()), 0);
  }
  void TearDown() override {
    ::unlink(latin1.constData());  // QTemporaryDir cannot remove it by its QString name
    ViewerMemoryBudget().SetLimit(DefaultMemoryBudgetBytes());
  }
  QString Put(const QString& name, const QByteArray& bytes) {
    return test::WriteFile(dir, name, bytes);
  }

  QTemporaryDir dir;
  QByteArray latin1;
};

TEST_F(ViewerSoak, PageDownThroughMixedFilesKeepsMemoryFlat) {
  const char* steps = std::getenv("QX_SOAK_STEPS");
  const int total = steps ? std::max(1, std::atoi(steps)) : 60;
  ViewerWindow window;
  window.resize(800, 600);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Each step waits for its read (and the ones read ahead) and says whether the picture shows.
  bool shownNow = false;
  QObject::connect(&window, &ViewerWindow::loadFinished,
                   [&shownNow](const QString&, bool ok) { shownNow = ok; });
  auto settle = [&window] {
    (void)QTest::qWaitFor(
        [&window] { return !window.isLoading() && window.loader().prefetching().isEmpty(); },
        10000);
    QApplication::processEvents();
  };
  auto open = [&](const QString& path) {
    shownNow = false;
    window.openFile(path);
    settle();
    return shownNow;
  };
  const QString first = dir.filePath(QStringLiteral("01-photo.jpg"));
  ASSERT_TRUE(open(first)) << window.message().toStdString();
  const QStringList pictures = PicturesInFolder(dir.path());
  ASSERT_EQ(pictures.size(), 17) << "the FIFO, the folder and the loop are not offered";
  long afterFirstPass = 0;
  int passes = 0, shown = 0, refused = 0;
  qsizetype at = 0;
  for (int step = 0; step < total; ++step) {
    if (at + 1 == pictures.size()) {
      // The folder's end: back to its start, one pass done.
      if (++passes == 1) afterFirstPass = ResidentKiB();
      ASSERT_TRUE(open(first));
      at = 0;
      continue;
    }
    shownNow = false;
    ASSERT_TRUE(window.showNext());
    settle();
    const bool opened = shownNow;
    ++at;
    EXPECT_EQ(opened, window.message().isEmpty()) << window.message().toStdString();
    (opened ? shown : refused) += 1;
    ASSERT_LE(ViewerMemoryBudget().Used(), int64_t{512} << 20);
  }
  EXPECT_GT(shown, 0);
  EXPECT_GT(refused, 0);
  ASSERT_GE(passes, 2) << "too few steps for two passes";
  const long growth = ResidentKiB() - afterFirstPass;
  std::printf(
      "soak: %d steps, %d passes, %d shown, %d refused; resident %ld KiB after the first "
      "pass, %+ld KiB at the end\n",
      total, passes, shown, refused, afterFirstPass, growth);
#ifndef __SANITIZE_ADDRESS__
  EXPECT_LT(growth, 8 * 1024) << "resident memory grew by " << growth << " KiB over " << passes
                              << " passes";
#else
  // AddressSanitizer holds freed memory in its quarantine, so resident memory grows by design;
  // there LeakSanitizer checks at exit that nothing was lost instead.
#endif
}

}  // namespace
}  // namespace qx::viewer
