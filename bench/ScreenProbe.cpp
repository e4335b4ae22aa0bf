// qx_screen_probe: starts a picture viewer on an X server and times, from the screen itself,
// when the picture it was given is there; then, optionally, presses a key and times the next
// picture; then reads the viewer's memory and ends it. scripts/bench-viewer drives it.
//
//   qx_screen_probe [OPTIONS] --show RRGGBB -- PROGRAM [ARGUMENT...]
//     --show RRGGBB       the first picture's marker colour
//     --step WAIT:RRGGBB  WAIT ms after the last picture showed, press the key; time until the
//                         marker RRGGBB shows (repeatable, in order)
//     --key KEYSYM        the key a step presses (default Next, that is Page Down)
//     --size WxH          a top-level window of another size is moved to 0,0 and given this size
//                         as soon as it maps (for a program that cannot be told its size)
//     --timeout MS        the longest wait for a picture (default 20000)
//     --settle MS         the wait after the last picture before the memory is read (default 1500)
//
// A picture is on screen when at least 7 of 9 points around the middle of the screen are within
// a tolerance of its marker colour (the pictures of qx_viewer_pictures have one over the middle
// 40 %). The points are read with one XGetImage of their bounding box, every millisecond; the
// cost of one read is printed as poll_us. Times are from just before the fork (launch) or the
// key press (steps) to the start of the first read that saw the picture.
//
// Prints key=value lines: map_ms (first top-level window mapped, if one did), show_ms, step<N>_ms,
// rss_kb (resident at the end), hwm_kb (peak resident), pss_kb, window (its geometry), and on a
// failure failed=<what>. Exit code 0 when every picture showed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct TColour {
  int R = 0, G = 0, B = 0;
};

struct TStep {
  int WaitMs = 0;
  TColour Colour;
};

constexpr int kTolerance = 56;
constexpr int kPointsNeeded = 7;
constexpr int kSpreadX = 60, kSpreadY = 40;

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void SleepMs(double ms) {
  if (ms <= 0) return;
  timespec t{};
  t.tv_sec = static_cast<time_t>(ms / 1e3);
  t.tv_nsec = static_cast<long>((ms - static_cast<double>(t.tv_sec) * 1e3) * 1e6);
  nanosleep(&t, nullptr);
}

bool ParseColour(const char* text, TColour& colour) {
  if (std::strlen(text) != 6) return false;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 16);
  if (*end != '\0') return false;
  colour = {static_cast<int>(value >> 16 & 0xff), static_cast<int>(value >> 8 & 0xff),
            static_cast<int>(value & 0xff)};
  return true;
}

// A field of /proc/PID/status or smaps_rollup in kB; -1 when absent.
long ProcField(pid_t pid, const char* file, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  const size_t length = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
      return std::strtol(line.c_str() + length + 1, nullptr, 10);
  return -1;
}

class TProbe {
 public:
  explicit TProbe(Display* display) : FDisplay(display), FRoot(DefaultRootWindow(display)) {
    XWindowAttributes root{};
    XGetWindowAttributes(display, FRoot, &root);
    FCentreX = root.width / 2;
    FCentreY = root.height / 2;
    XSelectInput(display, FRoot, SubstructureNotifyMask);
    Visual* visual = DefaultVisual(display, DefaultScreen(display));
    FMasks[0] = visual->red_mask;
    FMasks[1] = visual->green_mask;
    FMasks[2] = visual->blue_mask;
  }

  // Whether the marker is on screen now; counts the read's cost.
  bool Shows(const TColour& colour) {
    const double start = NowMs();
    XImage* image = XGetImage(FDisplay, FRoot, FCentreX - kSpreadX, FCentreY - kSpreadY,
                              2 * kSpreadX + 1, 2 * kSpreadY + 1, AllPlanes, ZPixmap);
    FReadMs += NowMs() - start;
    ++FReads;
    if (image == nullptr) return false;
    int matching = 0;
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        const unsigned long pixel = XGetPixel(image, i * kSpreadX, j * kSpreadY);
        const int channel[3] = {Channel(pixel, 0), Channel(pixel, 1), Channel(pixel, 2)};
        if (std::abs(channel[0] - colour.R) <= kTolerance &&
            std::abs(channel[1] - colour.G) <= kTolerance &&
            std::abs(channel[2] - colour.B) <= kTolerance)
          ++matching;
      }
    XDestroyImage(image);
    return matching >= kPointsNeeded;
  }

  // Handles the server's notes: the first top-level window mapped is the viewer's.
  // A window mapped is timed when its note is handled, or at latest, when before is given.
  void Events(double launch, int width, int height, double before = -1) {
    while (XPending(FDisplay) > 0) {
      XEvent event{};
      XNextEvent(FDisplay, &event);
      if (event.type != MapNotify || FWindow != 0) continue;
      XWindowAttributes attributes{};
      if (!XGetWindowAttributes(FDisplay, event.xmap.window, &attributes) ||
          attributes.override_redirect || attributes.width < 100 || attributes.height < 100)
        continue;
      FWindow = event.xmap.window;
      FMapMs = (before >= 0 ? before : NowMs()) - launch;
      if (width > 0 && (attributes.x != 0 || attributes.y != 0 || attributes.width != width ||
                        attributes.height != height)) {
        XMoveResizeWindow(FDisplay, FWindow, 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height));
        XFlush(FDisplay);
      }
    }
  }

  void Press(KeySym key) {
    const KeyCode code = XKeysymToKeycode(FDisplay, key);
    XTestFakeKeyEvent(FDisplay, code, True, 0);
    XTestFakeKeyEvent(FDisplay, code, False, 0);
    XFlush(FDisplay);
  }

  // Keys go to the viewer's window: no window manager gives it the focus. Under one, the window
  // mapped is the manager's frame and the program's own is inside it.
  void Focus() {
    XTestFakeMotionEvent(FDisplay, DefaultScreen(FDisplay), FCentreX, FCentreY, 0);
    if (const Window client = Client(FWindow, 3); client != 0)
      XSetInputFocus(FDisplay, client, RevertToPointerRoot, CurrentTime);
    XSync(FDisplay, False);
  }

  std::string Geometry() {
    if (FWindow == 0) return "none";
    XWindowAttributes a{};
    if (!XGetWindowAttributes(FDisplay, FWindow, &a)) return "gone";
    return std::to_string(a.width) + "x" + std::to_string(a.height) + "+" + std::to_string(a.x) +
           "+" + std::to_string(a.y);
  }

  double MapMs() const { return FMapMs; }
  double ReadUs() const { return FReads > 0 ? FReadMs * 1e3 / FReads : 0; }

 private:
  // The window of the program itself: the first in the tree that names its class.
  Window Client(Window window, int depth) {
    if (window == 0) return 0;
    XClassHint hint{};
    if (XGetClassHint(FDisplay, window, &hint)) {
      XFree(hint.res_name);
      XFree(hint.res_class);
      return window;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (depth > 0 && XQueryTree(FDisplay, window, &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && found == 0; ++i) found = Client(children[i], depth - 1);
      if (children) XFree(children);
    }
    return found;
  }

  int Channel(unsigned long pixel, int i) const {
    unsigned long mask = FMasks[i];
    if (mask == 0) return 0;
    int shift = 0;
    while ((mask & 1) == 0) mask >>= 1, ++shift;
    return static_cast<int>((pixel >> shift) & mask) * 255 / static_cast<int>(mask);
  }

  Display* FDisplay;
  Window FRoot;
  Window FWindow = 0;
  int FCentreX = 0, FCentreY = 0;
  unsigned long FMasks[3] = {};
  double FMapMs = -1;
  double FReadMs = 0;
  long FReads = 0;
};

pid_t FChild = -1;

// Ends the viewer and whatever it started in its process group: politely, then for sure.
const char* EndChild() {
  if (FChild <= 0) return "none";
  kill(-FChild, SIGTERM);
  for (int i = 0; i < 300; ++i) {
    if (waitpid(FChild, nullptr, WNOHANG) == FChild) {
      kill(-FChild, SIGKILL);  // helpers it left behind
      FChild = -1;
      return "term";
    }
    SleepMs(10);
  }
  kill(-FChild, SIGKILL);
  waitpid(FChild, nullptr, 0);
  FChild = -1;
  return "kill";
}

bool ChildGone() {
  int status = 0;
  if (waitpid(FChild, &status, WNOHANG) != FChild) return false;
  std::printf("failed=exited %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status));
  FChild = -1;
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: qx_screen_probe [--step WAIT:RRGGBB]... [--key KEYSYM] [--size WxH] "
               "[--timeout MS] [--settle MS] --show RRGGBB -- PROGRAM [ARGUMENT...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  TColour first;
  bool haveFirst = false;
  std::vector<TStep> steps;
  KeySym key = XStringToKeysym("Next");
  int width = 0, height = 0, timeoutMs = 20000, settleMs = 1500;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--") break;
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    if (option == "--show") {
      haveFirst = ParseColour(value, first);
      if (!haveFirst) return Usage();
    } else if (option == "--step") {
      TStep step;
      const char* colon = std::strchr(value, ':');
      if (colon == nullptr || !ParseColour(colon + 1, step.Colour)) return Usage();
      step.WaitMs = std::atoi(value);
      steps.push_back(step);
    } else if (option == "--key") {
      key = XStringToKeysym(value);
      if (key == NoSymbol) return Usage();
    } else if (option == "--size") {
      if (std::sscanf(value, "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
        return Usage();
    } else if (option == "--timeout") {
      timeoutMs = std::atoi(value);
    } else if (option == "--settle") {
      settleMs = std::atoi(value);
    } else {
      return Usage();
    }
  }
  if (!haveFirst || i + 1 >= argc) return Usage();
  char** program = argv + i + 1;

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::printf("failed=no X display\n");
    return 1;
  }
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
    std::printf("failed=the X server has no XTEST\n");
    return 1;
  }
  TProbe probe(display);
  XSync(display, False);
  std::fflush(stdout);

  const double launch = NowMs();
  FChild = fork();
  if (FChild == 0) {
    setpgid(0, 0);
    execvp(program[0], program);
    std::fprintf(stderr, "qx_screen_probe: cannot start %s: %s\n", program[0],
                 std::strerror(errno));
    _exit(127);
  }
  if (FChild < 0) {
    std::printf("failed=fork\n");
    return 1;
  }
  setpgid(FChild, FChild);

  // Polls until the colour shows; the time from start, or -1 (timeout or the viewer ended).
  const auto waitFor = [&](const TColour& colour, double start, const char* name) {
    while (NowMs() - start < timeoutMs) {
      probe.Events(launch, width, height);
      const double read = NowMs();
      if (probe.Shows(colour)) {
        probe.Events(launch, width, height, read);  // a map noted only now was before the read
        return read - start;
      }
      if (ChildGone()) return -1.0;
      SleepMs(1);
    }
    std::printf("failed=%s not on screen within %d ms\n", name, timeoutMs);
    return -1.0;
  };

  bool ok = true;
  const double shown = waitFor(first, launch, "the first picture");
  if (probe.MapMs() >= 0) std::printf("map_ms=%.1f\n", probe.MapMs());
  if (shown < 0) {
    ok = false;
  } else {
    std::printf("show_ms=%.1f\n", shown);
    long rssAtShow = ProcField(FChild, "status", "VmRSS");
    std::printf("rss_show_kb=%ld\n", rssAtShow);
    probe.Focus();
    double last = NowMs();
    for (size_t s = 0; s < steps.size() && ok; ++s) {
      while (NowMs() - last < steps[s].WaitMs) {
        probe.Events(launch, width, height);
        SleepMs(2);
      }
      const double press = NowMs();
      probe.Press(key);
      const std::string name = "picture " + std::to_string(s + 2);
      const double took = waitFor(steps[s].Colour, press, name.c_str());
      if (took < 0) {
        ok = false;
        break;
      }
      std::printf("step%zu_ms=%.1f\n", s + 1, took);
      last = press + took;
    }
  }
  if (FChild > 0) {
    const double end = NowMs() + settleMs;
    while (ok && NowMs() < end && !ChildGone()) {
      probe.Events(launch, width, height);
      SleepMs(5);
    }
  }
  if (FChild > 0) {
    std::printf("rss_kb=%ld\nhwm_kb=%ld\npss_kb=%ld\n", ProcField(FChild, "status", "VmRSS"),
                ProcField(FChild, "status", "VmHWM"), ProcField(FChild, "smaps_rollup", "Pss"));
  }
  std::printf("window=%s\npoll_us=%.0f\n", probe.Geometry().c_str(), probe.ReadUs());
  std::printf("ended=%s\n", EndChild());
  XCloseDisplay(display);
  return ok ? 0 : 1;
}
