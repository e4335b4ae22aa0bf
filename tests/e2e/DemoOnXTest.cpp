// Starts the demo program on its own Xvfb server, without a window manager and under a
// reparenting one (openbox), drives it with xdotool and compares what the X server shows of its
// window with frames computed here from the stored picture's bytes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QColor>
#include <QImage>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/XServer.h"

namespace {

using namespace std::chrono_literals;
using namespace qx::e2e;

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

// Where the X server shows a window: its absolute position and its size.
struct Geometry {
  int x = -1, y = -1, width = -1, height = -1;
  friend bool operator==(const Geometry&, const Geometry&) = default;
};

std::ostream& operator<<(std::ostream& out, const Geometry& g) {
  return out << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

int FieldOf(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

unsigned long WindowIdOf(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  return at == std::string::npos ? 0 : std::strtoul(text.c_str() + at + label.size(), nullptr, 0);
}

Geometry GeometryOf(unsigned long window) {
  const std::string info = RunCommand("xwininfo -id " + std::to_string(window));
  return Geometry{FieldOf(info, "Absolute upper-left X:"), FieldOf(info, "Absolute upper-left Y:"),
                  FieldOf(info, "Width:"), FieldOf(info, "Height:")};
}

// The window that the root holds for a client window: the window manager's frame, or the client
// itself where no window manager reparents it.
unsigned long OuterWindowOf(unsigned long client) {
  unsigned long window = client;
  for (int depth = 0; depth < 8; ++depth) {
    const std::string tree = RunCommand("xwininfo -tree -id " + std::to_string(window));
    const unsigned long root = WindowIdOf(tree, "Root window id:");
    const unsigned long parent = WindowIdOf(tree, "Parent window id:");
    if (parent == 0 || parent == root) return window;
    window = parent;
  }
  return window;
}

class DemoOnX : public XServerTest {
 protected:
  void SetUp() override {
    XServerTest::SetUp();
    if (!IsSkipped() && !HasFatalFailure()) StartDemo({});
  }
  void TearDown() override {
    StopDemo();
    XServerTest::TearDown();
  }

  void StartDemo(const std::vector<std::string>& options) {
    std::vector<std::string> args{DEMO_PATH};
    args.insert(args.end(), options.begin(), options.end());
    window.clear();
    // A search can end early with an X error when a window it looks at goes away meanwhile, as
    // a starting program's windows do; it is asked again while the program runs. Under openbox
    // on a loaded machine the window manager, started just before, now and then leaves the
    // program's first map request unanswered (the window stays unmapped, never framed): the
    // program is then started once more, and the test says so.
    for (int start = 0; start < 2 && window.empty(); ++start) {
      if (start > 0) {
        std::cerr << "the demo's window was never mapped; starting the demo again\n";
        Stop(demo);
      }
      demo = Spawn(args);
      ASSERT_GT(demo, 0);
      for (int attempt = 0; attempt < 3 && window.empty() && waitpid(demo, nullptr, WNOHANG) == 0;
           ++attempt) {
        window = RunCommand("timeout 15 xdotool search --sync --onlyvisible --pid " +
                            std::to_string(demo) + " --name '^Form2$' 2>/dev/null | head -n 1");
      }
      if (!UnderWindowManager()) break;
    }
    ASSERT_FALSE(window.empty()) << "the demo window did not appear; windows of that name: "
                                 << RunCommand("xdotool search --name '^Form2$' 2>&1")
                                 << "; window manager: " << WindowManagerState();
    // Under a window manager the window is managed (framed) before the test goes on.
    if (UnderWindowManager()) {
      for (int i = 0; i < 100 && OuterWindowOf(ClientId()) == ClientId(); ++i)
        std::this_thread::sleep_for(20ms);
    }
  }
  void StopDemo() { Stop(demo); }

  unsigned long ClientId() const { return std::strtoul(window.c_str(), nullptr, 10); }

  // Polls until the outer window (frame) stands where it should: the frame may come late.
  Geometry SettledOuterGeometry(const Geometry& wanted) {
    Geometry g;
    for (int i = 0; i < 50; ++i) {
      g = GeometryOf(OuterWindowOf(ClientId()));
      if (g == wanted) break;
      std::this_thread::sleep_for(50ms);
    }
    return g;
  }

  QImage Grab(const std::string& name) {
    // Named for the mode too: the two modes run side by side.
    const std::string path = std::string(SHOT_DIR) + "/" + name + "-" + NameOf(Mode()) + ".png";
    // A capture can fail for a moment while the window manager reparents or restacks the
    // window on a loaded machine: it is taken again before the test gives up on it.
    QImage shot;
    for (int attempt = 0; attempt < 10 && shot.isNull(); ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(200ms);
      std::remove(path.c_str());
      RunCommand(std::string(GRAB_PATH) + " " + path + " " + window);
      shot = QImage(QString::fromStdString(path));
    }
    return shot.convertToFormat(QImage::Format_RGB32);
  }

  // Compares the view's area, at origin in the window and clipped to the given part of it, with
  // a frame; returns the number of differing pixels and describes the first.
  static int Differences(const QImage& shot, const QImage& frame, QPoint origin, QRect visible,
                         std::string& first) {
    int count = 0;
    for (int y = 0; y < frame.height(); ++y)
      for (int x = 0; x < frame.width(); ++x) {
        const QPoint at = origin + QPoint(x, y);
        if (!visible.contains(at)) continue;
        const QRgb got = shot.pixel(at) & 0xFFFFFF;
        const QRgb want = frame.pixel(x, y) & 0xFFFFFF;
        if (got != want && count++ == 0) {
          char text[128];
          std::snprintf(text, sizeof text, "(%d, %d): got %06x, expected %06x", x, y, got, want);
          first = text;
        }
      }
    return count;
  }

  // Polls the screen until the view shows the frame (the program paints asynchronously). The
  // view stands at origin in the window; only the visible part of it is compared.
  void ExpectViewShows(const QImage& frame, const std::string& name,
                       QPoint origin = QPoint(368, 16), QRect visible = QRect(0, 0, 569, 321)) {
    std::string first;
    int diff = -1;
    for (int attempt = 0; attempt < 50; ++attempt) {
      const QImage shot = Grab(name);
      ASSERT_FALSE(shot.isNull());
      ASSERT_TRUE(shot.rect().contains(visible)) << shot.width() << "x" << shot.height();
      diff = Differences(shot, frame, origin, visible, first);
      if (diff == 0) return;
      std::this_thread::sleep_for(100ms);
    }
    FAIL() << diff << " pixels differ, first at " << first;
  }

  // The headless screenshot tool, run with the script of the gestures made so far, shows the
  // window as the real program does after them (the view has shown its frame); without a
  // window manager only, as the tool's window has no frame.
  void ExpectShotToolAgrees(const std::string& name, const std::string& script) {
    if (UnderWindowManager()) return;
    const std::string dir = SHOT_DIR;
    const std::string stem = dir + "/" + name + "-" + NameOf(Mode());
    { std::ofstream(stem + ".shot") << script; }
    const QImage real = Grab(name + "-real");
    const std::string out = stem + "-tool.png";
    std::remove(out.c_str());
    ASSERT_EQ(std::system((std::string(SHOT_TOOL_PATH) + " --form demo " + stem + ".shot " + out +
                           " 2>/dev/null")
                              .c_str()),
              0);
    const QImage tool = QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(tool.size(), real.size());
    // The view's area: the window's standard controls follow the X server's focus and
    // activation, which the offscreen platform does not reproduce for every control.
    int count = 0;
    for (int y = 16; y < 16 + 305; ++y)
      for (int x = 368; x < 368 + 201; ++x)
        if ((tool.pixel(x, y) & 0xFFFFFF) != (real.pixel(x, y) & 0xFFFFFF) && count++ == 0)
          ADD_FAILURE() << name << ": first difference at (" << x << ", " << y << ")";
    EXPECT_EQ(count, 0) << name;
  }

  pid_t demo = -1;
  std::string window;
};

INSTANTIATE_TEST_SUITE_P(WindowManagers, DemoOnX, AllWindowManagers(), WindowManagerName);

QImage BlankFrame() {
  return ExpectedFrame(
      100, 150, [](int, int) { return QColor(Qt::white); }, 0, 0);
}

// The outer size is the frame's where a window manager draws one: the client area is what is
// left inside it. Without one the client is the whole 592 x 401.
TEST_P(DemoOnX, TheOuterWindowStandsAtItsPositionWithItsOuterSize) {
  const Geometry outer = this->SettledOuterGeometry(Geometry{463, 219, 592, 401});
  EXPECT_EQ(outer, (Geometry{463, 219, 592, 401}));
  const Geometry client = GeometryOf(this->ClientId());
  if (UnderWindowManager()) {
    // The frame announced by the window manager surrounds the client exactly.
    const std::string extents = RunCommand("xprop -id " + this->window + " _NET_FRAME_EXTENTS");
    int left = -1, right = -1, top = -1, bottom = -1;
    ASSERT_EQ(std::sscanf(extents.c_str(), "_NET_FRAME_EXTENTS(CARDINAL) = %d, %d, %d, %d", &left,
                          &right, &top, &bottom),
              4)
        << extents;
    EXPECT_GT(top, 0) << "openbox drew no title bar";
    EXPECT_EQ(client, (Geometry{463 + left, 219 + top, 592 - left - right, 401 - top - bottom}));
  } else {
    EXPECT_EQ(client, (Geometry{463, 219, 592, 401}));
  }
  this->ExpectViewShows(BlankFrame(), "outer");
}

TEST_P(DemoOnX, ShowsTheBlankViewThenTheReset) {
  // Start-up: the blank 100 x 150 display bitmap, its thumbs running past the strips.
  this->ExpectViewShows(ExpectedFrame(
                            100, 150, [](int, int) { return QColor(Qt::white); }, 0, 0),
                        "start");

  // A real double-click on the view resets it: the picture at natural size from its corner.
  RunCommand("xdotool mousemove --window " + this->window +
             " 450 120 click --repeat 2 --delay 80 1");
  const StoredPicture picture;
  ASSERT_EQ(picture.bytes.size(), 393478u);
  this->ExpectViewShows(ExpectedFrame(
                            315, 415, [&](int x, int y) { return picture.At(x, y); }, 0, 0),
                        "after-reset");
  this->ExpectShotToolAgrees("after-reset", "move 450 120\ndblclick 450 120\n");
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

TEST_P(DemoOnX, AZoomBandAPanAndAResetFromTheCornerSquare) {
  const StoredPicture picture;
  const auto original = [&](int x, int y) { return picture.At(x, y); };
  const auto doubled = [&](int x, int y) { return picture.At(x / 2, y / 2); };
  this->ExpectViewShows(ExpectedFrame(
                            100, 150, [](int, int) { return QColor(Qt::white); }, 0, 0),
                        "gestures-start");
  this->ExpectShotToolAgrees("gestures-start", "");
  std::string script;
  const std::string at = "mousemove --window " + this->window + " ";
  auto point = [](int x, int y) { return std::to_string(368 + x) + " " + std::to_string(16 + y); };

  // A right drag over the stored picture's first 97 x 97 pixels: the band is shown while the
  // button is held; the release zooms to 200 %, scrolled to the band's corner.
  RunCommand("xdotool " + at + point(20, 30) + " sleep 0.1 mousedown 3 sleep 0.1 " + at +
             point(117, 127));
  this->ExpectViewShows(WithBand(ExpectedFrame(
                                     100, 150, [](int, int) { return QColor(Qt::white); }, 0, 0),
                                 20, 30, 117, 127),
                        "gestures-band");
  script += "move 388 46\ndown right 388 46\nmove 485 143\n";
  this->ExpectShotToolAgrees("gestures-band", script);
  RunCommand("xdotool mouseup 3");
  this->ExpectViewShows(ExpectedFrame(630, 830, doubled, 40, 60), "gestures-zoomed");
  script += "up right 485 143\n";
  this->ExpectShotToolAgrees("gestures-zoomed", script);

  // A left drag 10 pixels left and 20 up: -32.5 and -55.7 display pixels.
  RunCommand("xdotool " + at + point(100, 100) + " sleep 0.1 mousedown 1 sleep 0.1 " + at +
             point(90, 80) + " sleep 0.1 mouseup 1");
  this->ExpectViewShows(ExpectedFrame(630, 830, doubled, 8, 4), "gestures-panned");
  script += "move 468 116\ndown left 468 116\nmove 458 96\nup left 458 96\n";
  this->ExpectShotToolAgrees("gestures-panned", script);

  // A press on the corner square resets to the picture at natural size.
  std::this_thread::sleep_for(600ms);  // not a double-click with the pan's release
  RunCommand("xdotool " + at + point(197, 300) + " sleep 0.1 click 1");
  this->ExpectViewShows(ExpectedFrame(315, 415, original, 0, 0), "gestures-reset");
  script += "move 565 316\nclick left 565 316\n";
  this->ExpectShotToolAgrees("gestures-reset", script);

  // A clean close after the session; in the sanitizer build a leak would change the exit code.
  RunCommand("xdotool windowclose " + this->window);
  const int status = ExitStatusOf(this->demo);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A right press released where it began ends no band: the view keeps its capture, and the window
// system sends every mouse event to it, wherever the pointer goes. A click on the track bar
// below the view, then a press and release outside the window, end the band there, clamped to
// the picture area: both zoom to 200 %.
TEST_P(DemoOnX, ACaptureThatOutlivesItsButtonTakesTheNextClickWherever) {
  const StoredPicture picture;
  const auto doubled = [&](int x, int y) { return picture.At(x / 2, y / 2); };
  const std::string at = "mousemove --window " + this->window + " ";
  auto point = [](int x, int y) { return std::to_string(368 + x) + " " + std::to_string(16 + y); };
  std::string script;

  // The band (20, 149) to the click at (117, 324) on the track bar, clamped to (117, 298).
  RunCommand("xdotool " + at + point(20, 149) + " sleep 0.1 mousedown 3 sleep 0.1 mouseup 3");
  script += "move 388 165\ndown right 388 165\nup right 388 165\n";
  RunCommand("xdotool " + at + point(117, 324) + " sleep 0.1 click 1");
  script += "move 485 340\nclick left 485 340\n";
  this->ExpectViewShows(ExpectedFrame(630, 830, doubled, 40, 298), "outliving-trackbar");
  this->ExpectShotToolAgrees("outliving-trackbar", script);

  // Back to natural size, then the band (97, 149) to a press and release beyond the window's
  // bottom-right corner, clamped to (194, 298).
  std::this_thread::sleep_for(600ms);  // not a double-click with the click before
  RunCommand("xdotool " + at + point(82, 104) + " click --repeat 2 --delay 80 1");
  script += "move 450 120\ndblclick 450 120\n";
  this->ExpectViewShows(ExpectedFrame(
                            315, 415, [&](int x, int y) { return picture.At(x, y); }, 0, 0),
                        "outliving-reset");
  std::this_thread::sleep_for(600ms);
  RunCommand("xdotool " + at + point(97, 149) + " sleep 0.1 mousedown 3 sleep 0.1 mouseup 3");
  script += "move 465 165\ndown right 465 165\nup right 465 165\n";
  RunCommand("xdotool " + at + "640 450 sleep 0.1 mousedown 1 sleep 0.1 mouseup 1");
  script += "move 640 450\ndown left 640 450\nup left 640 450\n";
  this->ExpectViewShows(ExpectedFrame(630, 830, doubled, 194, 298), "outliving-outside");
  this->ExpectShotToolAgrees("outliving-outside", script);
}

TEST_P(DemoOnX, ClosingTheWindowEndsTheProgramWithExitCodeZero) {
  RunCommand("xdotool windowclose " + this->window);
  const int status = ExitStatusOf(this->demo);
  ASSERT_NE(status, -1) << "the program went on after its window was closed";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_P(DemoOnX, EndsWithExitCodeZeroWhenAskedToTerminate) {
  ASSERT_EQ(kill(this->demo, SIGTERM), 0);
  const int status = ExitStatusOf(this->demo);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A window shrunk below its controls scrolls: the wheel on the bars moves the form by 24 pixels a
// notch (three lines of 8), the view is painted at its scrolled place, and a zoom band drawn
// there zooms exactly as the same band on the unscrolled form.
TEST_P(DemoOnX, AShrunkWindowScrollsAndABandInTheScrolledViewZoomsAsUnscrolled) {
  RunCommand("xdotool windowsize " + this->window + " 300 250");
  Geometry client;
  for (int i = 0; i < 50; ++i) {
    client = GeometryOf(this->ClientId());
    if (client.width == 300 && client.height == 250) break;
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(client.width, 300);
  ASSERT_EQ(client.height, 250);
  // The bars stand at the window's bottom and right edges, a few pixels in.
  const std::string at = "mousemove --window " + this->window + " ";
  RunCommand("xdotool " + at + "100 247 click --repeat 10 --delay 30 5");
  RunCommand("xdotool " + at + "297 100 click --repeat 2 --delay 30 5");
  const QPoint origin(368 - 240, 16 - 48);
  const QRect visible(0, 0, 270, 230);  // the client area, bars left out
  this->ExpectViewShows(BlankFrame(), "scrolled", origin, visible);

  const StoredPicture picture;
  const auto doubled = [&](int x, int y) { return picture.At(x / 2, y / 2); };
  auto point = [&](int x, int y) {
    return std::to_string(origin.x() + x) + " " + std::to_string(origin.y() + y);
  };
  RunCommand("xdotool " + at + point(40, 50) + " sleep 0.1 mousedown 3 sleep 0.1 " + at +
             point(137, 147));
  this->ExpectViewShows(WithBand(BlankFrame(), 40, 50, 137, 147), "scrolled-band", origin, visible);
  RunCommand("xdotool mouseup 3");
  // 97 x 97 pixels to 194 x 298: 200 %, from the band's corner, as on the unscrolled form.
  this->ExpectViewShows(ExpectedFrame(630, 830, doubled, 80, 100), "scrolled-zoomed", origin,
                        visible);
}

// A band left on the screen goes when the window is covered and uncovered: the uncovered part
// is painted anew, and the view's paint draws no band.
TEST_P(DemoOnX, CoveringAndUncoveringTheWindowPaintsTheBandAway) {
  this->ExpectViewShows(BlankFrame(), "cover-start");
  const std::string at = "mousemove --window " + this->window + " ";
  auto point = [](int x, int y) { return std::to_string(368 + x) + " " + std::to_string(16 + y); };
  RunCommand("xdotool " + at + point(20, 30) + " sleep 0.1 mousedown 3 sleep 0.1 " + at +
             point(117, 127));
  this->ExpectViewShows(WithBand(BlankFrame(), 20, 30, 117, 127), "cover-band");

  // A second demo opens at the same place, on top of the first; then it goes away.
  pid_t cover = Spawn({DEMO_PATH});
  ASSERT_GT(cover, 0);
  const std::string coverWindow =
      RunCommand("timeout 60 xdotool search --sync --onlyvisible --pid " + std::to_string(cover) +
                 " --name '^Form2$'");
  ASSERT_FALSE(coverWindow.empty());
  // Found is not yet painted: on a loaded machine the cover can be mapped and gone again before
  // it drew, leaving the band's pixels in place. The cover's own view shown means the band's
  // pixels on the screen were overwritten.
  std::string first = coverWindow.substr(0, coverWindow.find('\n'));
  std::swap(this->window, first);
  this->ExpectViewShows(BlankFrame(), "cover-cover");
  std::swap(this->window, first);
  Stop(cover);

  this->ExpectViewShows(BlankFrame(), "cover-uncovered");
  RunCommand("xdotool mouseup 3");
}

// Qt's own command-line options reach nothing: the window is where and as it always is.
TEST_P(DemoOnX, QtOptionsOnTheCommandLineChangeNothing) {
  this->ExpectViewShows(BlankFrame(), "options-plain");
  const QImage plain = this->Grab("options-plain");
  this->StopDemo();
  this->StartDemo({"-geometry", "100x100+0+0", "-reverse", "-style", "windows", "-platform",
                   "offscreen", "-stylesheet", "/nonexistent.qss"});
  ASSERT_FALSE(this->window.empty()) << "the window did not open on the X server";
  EXPECT_EQ(this->SettledOuterGeometry(Geometry{463, 219, 592, 401}),
            (Geometry{463, 219, 592, 401}));
  this->ExpectViewShows(BlankFrame(), "options-given");
  // The whole window as without options: no mirrored layout, no other style.
  QImage given;
  int differing = -1;
  for (int attempt = 0; attempt < 20 && differing != 0; ++attempt) {
    given = this->Grab("options-given");
    ASSERT_EQ(given.size(), plain.size());
    differing = 0;
    for (int y = 0; y < plain.height(); ++y)
      for (int x = 0; x < plain.width(); ++x) differing += given.pixel(x, y) != plain.pixel(x, y);
    if (differing != 0) std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(differing, 0);
}

// A window manager that starts after the window is shown frames it late: the window is then
// sized again so that the frame has the outer size.
class DemoBeforeWindowManager : public DemoOnX {};

TEST_P(DemoBeforeWindowManager, AFrameThatComesLateStillHasTheOuterSize) {
  RequireWindowManager();
  if (IsSkipped()) return;
  ASSERT_EQ(GeometryOf(ClientId()), (Geometry{463, 219, 592, 401}));
  pid_t late = -1;
  ASSERT_TRUE(StartWindowManager(late));
  for (int i = 0; i < 100 && OuterWindowOf(ClientId()) == ClientId(); ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(OuterWindowOf(ClientId()), ClientId()) << "openbox did not frame the window";
  EXPECT_EQ(SettledOuterGeometry(Geometry{463, 219, 592, 401}), (Geometry{463, 219, 592, 401}));
  const Geometry client = GeometryOf(ClientId());
  EXPECT_LT(client.height, 401);
  ExpectViewShows(BlankFrame(), "late-frame");
  StopDemo();
  Stop(late);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, DemoBeforeWindowManager,
                         ::testing::Values(TWindowManager::None), WindowManagerName);

}  // namespace
