// Starts the demo program on its own Xvfb server, drives it with xdotool and compares what the
// X server shows of its window with frames computed here from the stored picture's bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

pid_t Spawn(const std::vector<std::string>& args, int stdoutFd = -1, int extraFd = -1) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  if (extraFd >= 0) posix_spawn_file_actions_adddup2(&actions, extraFd, 3);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Runs a command to its end and returns what it printed.
std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    std::array<char, 256> buffer;
    while (fgets(buffer.data(), buffer.size(), p)) out += buffer.data();
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The stored picture, read straight from its bytes: 4-byte count, 54-byte BMP headers, then
// 415 rows of 948 bytes, bottom row first, blue-green-red.
class StoredPicture {
 public:
  StoredPicture() {
    std::ifstream in(PICTURE_PATH, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  QColor At(int x, int y) const {
    const size_t offset = 4 + 54 + static_cast<size_t>(414 - y) * 948 + static_cast<size_t>(x) * 3;
    return QColor(static_cast<uint8_t>(bytes[offset + 2]), static_cast<uint8_t>(bytes[offset + 1]),
                  static_cast<uint8_t>(bytes[offset]));
  }
  std::vector<char> bytes;
};

// The view's frame as the user must see it: picture area 194 x 298 showing the display bitmap
// from the scroll position (white past it), white strips, the silver corner square and thumbs
// with black one-pixel outlines.
QImage ExpectedFrame(int displayW, int displayH, const std::function<QColor(int, int)>& pixel,
                     int scrollX, int scrollY) {
  const int W = 201, H = 305, BW = 7;
  QImage f(W, H, QImage::Format_RGB32);
  f.fill(Qt::white);
  for (int y = 0; y < H - BW; ++y)
    for (int x = 0; x < W - BW; ++x) {
      const int sx = x + scrollX, sy = y + scrollY;
      if (sx < displayW && sy < displayH) f.setPixelColor(x, y, pixel(sx, sy));
    }
  auto rect = [&](int x1, int y1, int x2, int y2, QColor fill) {
    for (int y = std::max(y1, 0); y < std::min(y2, H); ++y)
      for (int x = std::max(x1, 0); x < std::min(x2, W); ++x) {
        const bool edge = x == x1 || x == x2 - 1 || y == y1 || y == y2 - 1;
        f.setPixelColor(x, y, edge ? QColor(Qt::black) : fill);
      }
  };
  const QColor silver(192, 192, 192);
  rect(W - BW, 0, W, H - BW, Qt::white);
  rect(0, H - BW, W - BW, H, Qt::white);
  rect(W - BW - 1, H - BW - 1, W, H, silver);
  const double rx = double(W - BW) / displayW, ry = double(H - BW) / displayH;
  rect(int(std::nearbyint(scrollX * rx)) + 2, H - BW + 2,
       int(std::nearbyint((scrollX + W - BW) * rx)) + 2, H - 2, silver);
  rect(W - BW + 2, int(std::nearbyint(scrollY * ry)) + 2, W - 2,
       int(std::nearbyint((scrollY + H - BW) * ry)) - 2, silver);
  return f;
}

class DemoOnX : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // -displayfd: the server picks a free display and writes its number.
    xvfb = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-dpi", "96",
                  "-nolisten", "tcp"},
                 -1, fds[1]);
    close(fds[1]);
    ASSERT_GT(xvfb, 0) << "Xvfb could not be started";
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb gave no display";
    display = ":" + number;
    setenv("DISPLAY", display.c_str(), 1);
    static char runtimeDir[] = "/tmp/qx-e2e-XXXXXX";  // private, as Qt expects
    if (!getenv("XDG_RUNTIME_DIR") && mkdtemp(runtimeDir)) setenv("XDG_RUNTIME_DIR", runtimeDir, 1);
    unsetenv("QT_QPA_PLATFORM");
  }
  static void TearDownTestSuite() {
    if (xvfb > 0) {
      kill(xvfb, SIGTERM);
      waitpid(xvfb, nullptr, 0);
    }
  }

  void SetUp() override {
    demo = Spawn({DEMO_PATH});
    ASSERT_GT(demo, 0);
    window =
        RunCommand("timeout 20 xdotool search --sync --onlyvisible --name '^Form2$' | head -n 1");
    ASSERT_FALSE(window.empty()) << "the demo window did not appear";
  }
  void TearDown() override {
    if (demo > 0) {
      kill(demo, SIGTERM);
      waitpid(demo, nullptr, 0);
    }
  }

  QImage Grab(const std::string& name) {
    const std::string path = std::string(SHOT_DIR) + "/" + name + ".png";
    RunCommand(std::string(GRAB_PATH) + " " + path + " " + window);
    return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
  }

  // Compares the view's area (201 x 305 at 368, 16 in the window) with a frame; returns the
  // number of differing pixels and describes the first.
  static int Differences(const QImage& shot, const QImage& frame, std::string& first) {
    int count = 0;
    for (int y = 0; y < frame.height(); ++y)
      for (int x = 0; x < frame.width(); ++x) {
        const QRgb got = shot.pixel(368 + x, 16 + y) & 0xFFFFFF;
        const QRgb want = frame.pixel(x, y) & 0xFFFFFF;
        if (got != want && count++ == 0) {
          char text[128];
          std::snprintf(text, sizeof text, "(%d, %d): got %06x, expected %06x", x, y, got, want);
          first = text;
        }
      }
    return count;
  }

  // Polls the screen until the view shows the frame (the program paints asynchronously).
  void ExpectViewShows(const QImage& frame, const std::string& name) {
    std::string first;
    int diff = -1;
    for (int attempt = 0; attempt < 50; ++attempt) {
      const QImage shot = Grab(name);
      ASSERT_FALSE(shot.isNull());
      ASSERT_GE(shot.width(), 569);
      ASSERT_GE(shot.height(), 321);
      diff = Differences(shot, frame, first);
      if (diff == 0) return;
      std::this_thread::sleep_for(100ms);
    }
    FAIL() << diff << " pixels differ, first at " << first;
  }

  // The headless screenshot tool, run with the script of the gestures made so far, shows the
  // whole window as the real program does after them: the last capture, taken once the view
  // showed its frame.
  void ExpectShotToolAgrees(const std::string& name, const std::string& script) {
    const std::string dir = SHOT_DIR;
    { std::ofstream(dir + "/" + name + ".shot") << script; }
    const std::string out = dir + "/" + name + "-tool.png";
    std::remove(out.c_str());
    ASSERT_EQ(std::system((std::string(SHOT_TOOL_PATH) + " --form demo " + dir + "/" + name +
                           ".shot " + out + " 2>/dev/null")
                              .c_str()),
              0);
    const QImage tool = QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGB32);
    const QImage real = QImage(QString::fromStdString(dir + "/" + name + ".png"))
                            .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(tool.size(), real.size());
    int count = 0;
    for (int y = 0; y < real.height(); ++y)
      for (int x = 0; x < real.width(); ++x)
        if ((tool.pixel(x, y) & 0xFFFFFF) != (real.pixel(x, y) & 0xFFFFFF) && count++ == 0)
          ADD_FAILURE() << name << ": first difference at (" << x << ", " << y << ")";
    EXPECT_EQ(count, 0) << name;
  }

  static inline pid_t xvfb = -1;
  static inline std::string display;
  pid_t demo = -1;
  std::string window;
};

TEST_F(DemoOnX, OpensAtItsPositionAndShowsTheBlankViewThenTheReset) {
  const std::string geometry = RunCommand("xdotool getwindowgeometry " + window);
  EXPECT_NE(geometry.find("Position: 463,219"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Geometry: 592x401"), std::string::npos) << geometry;

  // Start-up: the blank 100 x 150 display bitmap, its thumbs running past the strips.
  ExpectViewShows(ExpectedFrame(
                      100, 150, [](int, int) { return QColor(Qt::white); }, 0, 0),
                  "start");

  // A real double-click on the view resets it: the picture at natural size from its corner.
  RunCommand("xdotool mousemove --window " + window + " 450 120 click --repeat 2 --delay 80 1");
  const StoredPicture picture;
  ASSERT_EQ(picture.bytes.size(), 393478u);
  ExpectViewShows(ExpectedFrame(
                      315, 415, [&](int x, int y) { return picture.At(x, y); }, 0, 0),
                  "after-reset");
  ExpectShotToolAgrees("after-reset", "move 450 120\ndblclick 450 120\n");
}

// How the program ended, waiting at most a few seconds.
int ExitStatusOf(pid_t pid) {
  for (int i = 0; i < 100; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(50ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// The band as the view draws it: every other pixel of its outline inverted, starting on the
// band's top-left pixel when its coordinates have an even sum.
QImage WithBand(QImage frame, int left, int top, int right, int bottom) {
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const bool outline = x == left || x == right - 1 || y == top || y == bottom - 1;
      if (!outline || (x + y) % 2 != 0) continue;
      frame.setPixel(x, y, ~frame.pixel(x, y) | 0xFF000000u);
    }
  return frame;
}

TEST_F(DemoOnX, AZoomBandAPanAndAResetFromTheCornerSquare) {
  const StoredPicture picture;
  const auto original = [&](int x, int y) { return picture.At(x, y); };
  const auto doubled = [&](int x, int y) { return picture.At(x / 2, y / 2); };
  ExpectViewShows(ExpectedFrame(
                      100, 150, [](int, int) { return QColor(Qt::white); }, 0, 0),
                  "gestures-start");
  ExpectShotToolAgrees("gestures-start", "");
  std::string script;
  const std::string at = "mousemove --window " + window + " ";
  auto point = [](int x, int y) { return std::to_string(368 + x) + " " + std::to_string(16 + y); };

  // A right drag over the stored picture's first 97 x 97 pixels: the band is shown while the
  // button is held; the release zooms to 200 %, scrolled to the band's corner.
  RunCommand("xdotool " + at + point(20, 30) + " sleep 0.1 mousedown 3 sleep 0.1 " + at +
             point(117, 127));
  ExpectViewShows(WithBand(ExpectedFrame(
                               100, 150, [](int, int) { return QColor(Qt::white); }, 0, 0),
                           20, 30, 117, 127),
                  "gestures-band");
  script += "move 388 46\ndown right 388 46\nmove 485 143\n";
  ExpectShotToolAgrees("gestures-band", script);
  RunCommand("xdotool mouseup 3");
  ExpectViewShows(ExpectedFrame(630, 830, doubled, 40, 60), "gestures-zoomed");
  script += "up right 485 143\n";
  ExpectShotToolAgrees("gestures-zoomed", script);

  // A left drag 10 pixels left and 20 up: -32.5 and -55.7 display pixels.
  RunCommand("xdotool " + at + point(100, 100) + " sleep 0.1 mousedown 1 sleep 0.1 " + at +
             point(90, 80) + " sleep 0.1 mouseup 1");
  ExpectViewShows(ExpectedFrame(630, 830, doubled, 8, 4), "gestures-panned");
  script += "move 468 116\ndown left 468 116\nmove 458 96\nup left 458 96\n";
  ExpectShotToolAgrees("gestures-panned", script);

  // A press on the corner square resets to the picture at natural size.
  std::this_thread::sleep_for(600ms);  // not a double-click with the pan's release
  RunCommand("xdotool " + at + point(197, 300) + " sleep 0.1 click 1");
  ExpectViewShows(ExpectedFrame(315, 415, original, 0, 0), "gestures-reset");
  script += "move 565 316\nclick left 565 316\n";
  ExpectShotToolAgrees("gestures-reset", script);

  // A clean close after the session; in the sanitizer build a leak would change the exit code.
  RunCommand("xdotool windowclose " + window);
  const int status = ExitStatusOf(demo);
  demo = -1;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(DemoOnX, ClosingTheWindowEndsTheProgramWithExitCodeZero) {
  RunCommand("xdotool windowclose " + window);
  const int status = ExitStatusOf(demo);
  demo = -1;
  ASSERT_NE(status, -1) << "the program went on after its window was closed";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(DemoOnX, EndsWithExitCodeZeroWhenAskedToTerminate) {
  ASSERT_EQ(kill(demo, SIGTERM), 0);
  const int status = ExitStatusOf(demo);
  demo = -1;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
