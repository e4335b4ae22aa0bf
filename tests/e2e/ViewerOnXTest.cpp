// Starts the picture viewer on its own Xvfb server with files written here: the picture given
// on the command line is what the X server shows, pixel for pixel; a corrupt one leaves the
// program running with its message; a crop drawn with real mouse events and saved with the
// keyboard holds the original's pixels; at a fractional scale factor the pointer readout and
// the crop take the device pixel under the pointer; closing ends the program with exit code 0;
// during a
// decode of several seconds Page Down answers and the program ends at once when asked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QColor>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/CloseRequest.h"
#include "tests/e2e/XServer.h"
#include "tests/viewer/PictureFiles.h"

namespace {

using namespace std::chrono_literals;
using namespace qx::e2e;

// A picture whose every pixel differs from its neighbours, so that a match is no accident.
QImage Pattern(int w, int h) {
  QImage image(w, h, QImage::Format_RGB888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, qRgb((x * 9) & 0xFF, (y * 11) & 0xFF, (x * y + 40) & 0xFF));
  return image;
}

// Where the picture's top-left corner lies in the shot: the first place where a 4 x 4 block
// matches.
std::optional<QPoint> Find(const QImage& shot, const QImage& picture) {
  for (int y = 0; y + 4 <= shot.height(); ++y)
    for (int x = 0; x + 4 <= shot.width(); ++x) {
      bool same = true;
      for (int j = 0; j < 4 && same; ++j)
        for (int i = 0; i < 4 && same; ++i)
          same = (shot.pixel(x + i, y + j) & 0xFFFFFF) == (picture.pixel(i, j) & 0xFFFFFF);
      if (same) return QPoint(x, y);
    }
  return std::nullopt;
}

int Differences(const QImage& shot, QPoint at, const QImage& picture) {
  int count = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const int sx = at.x() + x, sy = at.y() + y;
      if (sx >= shot.width() || sy >= shot.height() ||
          (shot.pixel(sx, sy) & 0xFFFFFF) != (picture.pixel(x, y) & 0xFFFFFF))
        ++count;
    }
  return count;
}

class ViewerOnX : public XServerTest {
 protected:
  void TearDown() override {
    Stop(viewer, SIGKILL);
    XServerTest::TearDown();
  }

  // Starts the viewer on a file, its error output to a file, and waits for its window; with a
  // scale factor, Qt's QT_SCALE_FACTOR for it. The status bar's pointer and selection fields
  // are traced to the error output.
  void Start(const QString& file, const char* scaleFactor = nullptr) {
    Start(std::vector<std::string>{file.toStdString()}, scaleFactor);
  }
  void Start(const std::vector<std::string>& arguments, const char* scaleFactor = nullptr) {
    errors = dir.filePath("stderr.txt");
    const int fd = open(errors.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    if (scaleFactor) setenv("QT_SCALE_FACTOR", scaleFactor, 1);
    setenv("QXIMAGEVIEW_TRACE_STATUS", "1", 1);
    std::vector<std::string> command{VIEWER_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    viewer = Spawn(command, TRedirect{-1, fd});
    unsetenv("QT_SCALE_FACTOR");
    unsetenv("QXIMAGEVIEW_TRACE_STATUS");
    close(fd);
    ASSERT_GT(viewer, 0);
    window = RunCommand(
        "timeout 20 xdotool search --sync --onlyvisible --name 'qximageview' | head -n 1");
    ASSERT_FALSE(window.empty()) << "the viewer's window did not appear";
  }
  QImage Grab() {
    // Named for the test case (its mode included): ctest runs each case in its own process, side
    // by side, and a shot shared between them would show one case another's window.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    const std::string path = std::string(SHOT_DIR) + "/viewer-shot-" + name + ".png";
    // A capture that fails (as while the window manager reparents the window) leaves the file as
    // it was: the shot before is not taken for this one.
    std::remove(path.c_str());
    RunCommand(std::string(GRAB_PATH) + " " + path + " " + window);
    return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
  }
  // Polls until the picture shows whole; where its corner is.
  std::optional<QPoint> WaitForPicture(const QImage& picture) {
    for (int attempt = 0; attempt < 50; ++attempt) {
      const QImage shot = Grab();
      if (const auto at = Find(shot, picture); at && Differences(shot, *at, picture) == 0)
        return at;
      std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
  }
  std::string ErrorOutput() const {
    QFile file(errors);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
  }
  // The last text the status bar's pointer field took, as traced.
  std::string PointerReadout() const {
    const QStringList lines = QString::fromStdString(ErrorOutput()).split(u'\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
      if (line->startsWith(QStringLiteral("status pointer: "))) return line->mid(16).toStdString();
    return "(none)";
  }
  // Polls until the pointer field reads `want`; what it read last.
  std::string WaitForReadout(const std::string& want) {
    std::string got;
    for (int attempt = 0; attempt < 40 && (got = PointerReadout()) != want; ++attempt)
      std::this_thread::sleep_for(50ms);
    return got;
  }
  void Xdotool(const std::string& args) { RunCommand("xdotool " + args); }
  // Keys reach the window that has the input focus; without a window manager nobody gives it.
  void Keys(const std::string& keys) {
    Xdotool("windowfocus --sync " + window);
    std::this_thread::sleep_for(200ms);
    Xdotool("key --clearmodifiers " + keys);
  }

  // A right drag in crop mode from about (60, 70) up to about (10, 20) of the picture as the
  // screen shows it, saved through the file dialog as a user would: the file holds the
  // original's pixels under the band. At 100 % one picture pixel is one screen pixel whatever
  // the scale factor, so the picture is found on the screen pixel for pixel. The band's corners
  // are the window's pixels at or after those that `place` gives for the picture's (x, y).
  void CropAndSave(const char* scaleFactor, const std::function<QPoint(QPoint)>& place) {
    const QImage picture = Pattern(300, 200);
    const QString path = dir.filePath("pattern.png");
    ASSERT_TRUE(picture.save(path));
    Start(path, scaleFactor);
    const auto at = WaitForPicture(picture);
    ASSERT_TRUE(at) << "the picture is not on the screen pixel for pixel";
    const QPoint from = place(*at + QPoint(60, 70));
    const QPoint to = place(*at + QPoint(10, 20));
    auto point = [](QPoint p) { return std::to_string(p.x()) + " " + std::to_string(p.y()); };
    Keys("c");
    const std::string move = "mousemove --window " + window + " ";
    Xdotool(move + point(from) + " sleep 0.1 mousedown 3 sleep 0.1 " + move +
            point((from + to) / 2) + " sleep 0.1 " + move + point(to) + " sleep 0.1 mouseup 3");
    Keys("ctrl+s");
    const std::string dialog = RunCommand(
        "timeout 10 xdotool search --sync --onlyvisible --name 'Save selection as' | head -n 1");
    ASSERT_FALSE(dialog.empty()) << "no file dialog";
    const QString crop = dir.filePath("crop.png");
    Xdotool("windowfocus --sync " + dialog + " sleep 0.3 key --clearmodifiers ctrl+a type '" +
            crop.toStdString() + "'");
    Xdotool("sleep 0.2 key --clearmodifiers Return");
    for (int i = 0; i < 50 && !QFile::exists(crop); ++i) std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(200ms);
    QImage saved = QImage(crop).convertToFormat(QImage::Format_RGB888);
    ASSERT_FALSE(saved.isNull()) << "nothing saved";
    // Tagged sRGB, the colours it was shown in; then the pixels on their own.
    EXPECT_TRUE(saved.colorSpace() == QColorSpace(QColorSpace::SRgb));
    saved.setColorSpace(QColorSpace());
    const QRect under(to - *at, from - *at - QPoint(1, 1));
    const auto found = Find(picture, saved);
    EXPECT_EQ(saved, picture.copy(under))
        << saved.width() << "x" << saved.height() << " from "
        << (found ? std::to_string(found->x()) + "," + std::to_string(found->y()) : "nowhere")
        << " instead of " << under.width() << "x" << under.height() << " from " << under.x() << ","
        << under.y();
  }

  QTemporaryDir dir;
  QString errors;
  pid_t viewer = -1;
  std::string window;
};

TEST_P(ViewerOnX, AFileGivenOnTheCommandLineShowsAtNaturalSize) {
  const QImage picture = Pattern(300, 200);
  const QString path = dir.filePath("pattern.png");
  ASSERT_TRUE(picture.save(path));
  Start(path);
  const std::string title = RunCommand("xdotool getwindowname " + window);
  EXPECT_EQ(title.rfind("pattern.png", 0), 0u) << title;
  const auto at = WaitForPicture(picture);
  ASSERT_TRUE(at) << "the picture is not on the screen pixel for pixel";

  // Quit from the keyboard ends the program with exit code 0.
  Xdotool("mousemove --window " + window + " " + std::to_string(at->x() + 50) + " " +
          std::to_string(at->y() + 50));
  Keys("ctrl+q");
  const int status = ExitStatusOf(viewer);
  ASSERT_NE(status, -1) << "the program went on after Quit";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A JPEG given first is read before the application exists, by the viewer's own reader: on the
// screen it is the picture Qt's reader gives, pixel for pixel. An option after it that ends the
// program (its version) ends it at once, the read begun notwithstanding.
TEST_P(ViewerOnX, AJpegGivenFirstShowsQtsPictureAndAnOptionAfterItStillCounts) {
  const QString path = dir.filePath("photo.jpg");
  ASSERT_TRUE(Pattern(300, 200).save(path, "jpeg", 90));
  const QImage decoded = QImage(path).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(decoded.isNull());
  Start(path);
  EXPECT_TRUE(WaitForPicture(decoded)) << "not Qt's picture on the screen\n" << ErrorOutput();
  Stop(viewer, SIGTERM);
  viewer = SpawnQuietly({VIEWER_PATH, path.toStdString(), "--version"});
  ASSERT_GT(viewer, 0);
  const int status = ExitStatusOf(viewer);
  ASSERT_NE(status, -1) << "the program went on after --version";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Files and file:// URLs given together are browsed with Page Down in the order given, not their
// folder's: the URL's escaped space is the file's.
TEST_P(ViewerOnX, FilesAndFileUrlsGivenTogetherAreBrowsedInTheOrderGiven) {
  const QImage first = Pattern(64, 48), second = Pattern(48, 64).mirrored(true, false);
  const QString firstPath = dir.filePath("b-first.png"), secondPath = dir.filePath("a second.png");
  ASSERT_TRUE(first.save(firstPath));
  ASSERT_TRUE(second.save(secondPath));
  const std::string url =
      QUrl::fromLocalFile(secondPath).toString(QUrl::FullyEncoded).toStdString();
  ASSERT_NE(url.find("%20"), std::string::npos) << url;
  Start(std::vector<std::string>{firstPath.toStdString(), url});
  ASSERT_TRUE(WaitForPicture(first)) << ErrorOutput();
  EXPECT_EQ(RunCommand("xdotool getwindowname " + window).rfind("b-first.png", 0), 0u);
  Xdotool("mousemove --window " + window + " 300 300");
  Keys("Next");
  ASSERT_TRUE(WaitForPicture(second)) << "Page Down did not show the URL's file\n" << ErrorOutput();
  EXPECT_EQ(RunCommand("xdotool getwindowname " + window).rfind("a second.png", 0), 0u);
  // Back to the first: the order given, though the folder has "a second.png" first.
  Keys("Prior");
  EXPECT_TRUE(WaitForPicture(first));
  EXPECT_EQ(ErrorOutput().find("qximageview:"), std::string::npos) << ErrorOutput();  // no message
}

TEST_P(ViewerOnX, TheWindowDestroyedFromOutsideEndsTheProgramWithExitCodeZero) {
  const QString path = dir.filePath("small.png");
  ASSERT_TRUE(Pattern(40, 30).save(path));
  Start(path);
  ASSERT_TRUE(WaitForPicture(Pattern(40, 30)));
  Xdotool("windowclose " + window);
  const int status = ExitStatusOf(viewer);
  ASSERT_NE(status, -1) << "the program went on without its window";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The window's pixel at or after v whose remainder by 3 is r: at 1.5 one of 0 lies on a whole
// logical pixel, and Qt's rounding of one of 2 names the device pixel before it.
int WithRemainder(int v, int r) {
  return v + ((r - v % 3) + 3) % 3;
}

TEST_P(ViewerOnX, ACropDrawnWithTheMouseIsSavedWithTheOriginalsPixels) {
  CropAndSave(nullptr, [](QPoint p) { return p; });
}

TEST_P(ViewerOnX, AtScaleFactor1_5TheCropTakesThePixelsUnderThePointersDevicePixels) {
  // Corners on whole logical pixels.
  CropAndSave("1.5",
              [](QPoint p) { return QPoint(WithRemainder(p.x(), 0), WithRemainder(p.y(), 0)); });
}

TEST_P(ViewerOnX, AtScaleFactor1_5ACropBetweenLogicalPixelsTakesThePixelsUnderTheBand) {
  // Each corner inside a logical pixel, on both thirds of it.
  int corner = 0;
  CropAndSave("1.5", [&corner](QPoint p) {
    const int r = 1 + corner++ % 2;
    return QPoint(WithRemainder(p.x(), r), WithRemainder(p.y(), 3 - r));
  });
}

// The status bar names the original's pixel under the device pixel the pointer is on, for
// every device pixel of a run that crosses whole logical pixels and both thirds between them.
TEST_P(ViewerOnX, AtScaleFactor1_5TheReadoutNamesThePixelUnderThePointersDevicePixel) {
  const QImage picture = Pattern(300, 200);
  const QString path = dir.filePath("pattern.png");
  ASSERT_TRUE(picture.save(path));
  Start(path, "1.5");
  const auto at = WaitForPicture(picture);
  ASSERT_TRUE(at) << "the picture is not on the screen pixel for pixel";
  const std::string move = "mousemove --window " + window + " ";
  for (int k = 0; k < 7; ++k) {
    const QPoint pixel(30 + k, 47 - 2 * k);
    const QPoint onWindow = *at + pixel;
    Xdotool(move + std::to_string(onWindow.x()) + " " + std::to_string(onWindow.y()));
    const QColor colour = picture.pixelColor(pixel);
    const std::string want = QString::asprintf("x %d, y %d  #%02X%02X%02X", pixel.x(), pixel.y(),
                                               colour.red(), colour.green(), colour.blue())
                                 .toStdString();
    EXPECT_EQ(WaitForReadout(want), want)
        << "the pointer on the window's pixel " << onWindow.x() << "," << onWindow.y();
  }
}

TEST_P(ViewerOnX, APicturePast256MegabytesOpens) {
  // 9000 x 8000: 288 MB as Qt decodes it, past its default limit.
  const QString path = dir.filePath("huge.png");
  ASSERT_TRUE(qx::viewer::test::WriteSolidPng(path, 9000, 8000, qRgb(10, 120, 230)));
  Start(path);
  std::string title;
  for (int i = 0; i < 100 && title.rfind("huge.png", 0) != 0; ++i) {
    std::this_thread::sleep_for(100ms);
    title = RunCommand("xdotool getwindowname " + window);
  }
  EXPECT_EQ(title.rfind("huge.png", 0), 0u) << title << "\n" << ErrorOutput();
  QImage shot;
  for (int i = 0; i < 50; ++i) {
    shot = Grab();
    if ((shot.pixel(shot.width() / 2, shot.height() / 2) & 0xFFFFFF) == 0x0A78E6u) break;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(shot.pixel(shot.width() / 2, shot.height() / 2) & 0xFFFFFF, 0x0A78E6u);
}

TEST_P(ViewerOnX, ACorruptFileLeavesTheProgramRunningWithItsMessage) {
  QByteArray png;
  {
    const QString good = dir.filePath("good.png");
    ASSERT_TRUE(Pattern(64, 64).save(good));
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    png = file.readAll();
  }
  const QString corrupt = dir.filePath("corrupt.png");
  {
    QFile file(corrupt);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png.left(png.size() / 2));
  }
  Start(corrupt);
  std::this_thread::sleep_for(1s);
  int status = 0;
  ASSERT_EQ(waitpid(viewer, &status, WNOHANG), 0) << "the viewer ended";
  EXPECT_NE(ErrorOutput().find("Cannot open \"" + corrupt.toStdString() + "\""), std::string::npos)
      << ErrorOutput();
  EXPECT_EQ(RunCommand("xdotool getwindowname " + window), "qximageview");
  // It still answers: Page Down opens the good picture beside it.
  Xdotool("mousemove --window " + window + " 300 300");
  Keys("Next");
  EXPECT_TRUE(WaitForPicture(Pattern(64, 64))) << "Page Down did not show the next picture";
  ASSERT_EQ(kill(viewer, SIGTERM), 0);
  status = ExitStatusOf(viewer);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A picture whose decode takes seconds (384 million pixels of one colour, a small file), written
// once for the suite.
const QString& SlowPicture() {
  static QTemporaryDir dir;
  static const QString path = [] {
    const QString p = dir.filePath("huge.png");
    return qx::viewer::test::WriteSolidPng(p, 24000, 16000, qRgb(10, 120, 230)) ? p : QString();
  }();
  return path;
}

// Whether the shot shows the slow picture's colour in its middle.
bool ShowsSlowPicture(const QImage& shot) {
  return !shot.isNull() &&
         (shot.pixel(shot.width() / 2, shot.height() / 2) & 0xFFFFFF) == 0x0A78E6u;
}

// The window shows up named at once, and Page Down answers, while the first picture is still
// being read: the next picture shows, and the one passed never does.
TEST_P(ViewerOnX, PageDownAnswersDuringALongDecode) {
  ASSERT_FALSE(SlowPicture().isEmpty());
  const QString slow = dir.filePath("a-huge.png");
  ASSERT_TRUE(QFile::copy(SlowPicture(), slow));
  const QImage next = Pattern(64, 64);
  ASSERT_TRUE(next.save(dir.filePath("b-next.png")));
  const auto started = std::chrono::steady_clock::now();
  Start(slow);
  const std::string title = RunCommand("xdotool getwindowname " + window);
  EXPECT_EQ(title.rfind("a-huge.png", 0), 0u) << title;
  Xdotool("mousemove --window " + window + " 300 300");
  Keys("Next");
  const auto pressed = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitForPicture(next)) << "Page Down did not show the next picture\n" << ErrorOutput();
  const auto shown = std::chrono::steady_clock::now();
  // Long before the slow picture's decode could have ended (it takes several seconds).
  EXPECT_LT(shown - pressed, 3s);
  // Half a second of frames after it: the passed picture never replaces it.
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(ShowsSlowPicture(Grab()));
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(WaitForPicture(next));
  std::printf("window and Page Down after %.0f ms, next picture %.0f ms after the key\n",
              std::chrono::duration<double, std::milli>(pressed - started).count(),
              std::chrono::duration<double, std::milli>(shown - pressed).count());
}

// Quit, SIGTERM and closing the window (as a window manager's close button asks) during a long
// decode end the program at once with exit code 0.
TEST_P(ViewerOnX, TheProgramEndsAtOnceDuringALongDecode) {
  ASSERT_FALSE(SlowPicture().isEmpty());
  struct Case {
    const char* Name;
    const char* How;
  };
  for (const Case& c :
       {Case{"Ctrl+Q", "key"}, Case{"SIGTERM", "signal"}, Case{"closing the window", "close"}}) {
    SCOPED_TRACE(c.Name);
    if (std::string(c.How) == "close" && !CanRequestClose()) {
      std::printf("%s: left out, built without Xlib\n", c.Name);
      continue;
    }
    Start(SlowPicture());
    Xdotool("windowfocus --sync " + window);
    std::this_thread::sleep_for(200ms);
    const auto asked = std::chrono::steady_clock::now();
    if (std::string(c.How) == "key")
      Xdotool("key --clearmodifiers ctrl+q");
    else if (std::string(c.How) == "close")
      ASSERT_TRUE(RequestClose(window));
    else
      ASSERT_EQ(kill(viewer, SIGTERM), 0);
    int status = -1;
    for (int i = 0; i < 300 && status == -1; ++i) {
      int s = 0;
      if (waitpid(viewer, &s, WNOHANG) == viewer)
        status = s;
      else
        std::this_thread::sleep_for(10ms);
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count();
    ASSERT_NE(status, -1) << "still running 3 s after it was asked to end";
    viewer = -1;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The key's own trip through the X server included.
    EXPECT_LT(ms, 1000) << c.Name;
    std::printf("%s: ended %.0f ms after it was asked\n", c.Name, ms);
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, ViewerOnX, AllWindowManagers(), WindowManagerName);

}  // namespace
