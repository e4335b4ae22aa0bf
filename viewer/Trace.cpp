#include "viewer/Trace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace qx::viewer {

namespace {

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct TTraceClock {
  bool On = false;
  double Origin = 0;
};

const TTraceClock& Clock() {
  static const TTraceClock clock = [] {
    TTraceClock out;
    const char* value = std::getenv("QX_VIEWER_TRACE");
    out.On = value && *value;
    if (!out.On) return out;
    char* end = nullptr;
    const double launch = std::strtod(value, &end);
    // "1" or any other word: from the first mark.
    out.Origin = end != value && *end == '\0' && launch > 1 ? launch : NowMs();
    return out;
  }();
  return clock;
}

}  // namespace

bool Tracing() {
  return Clock().On;
}

void TraceMark(const char* what) {
  const TTraceClock& clock = Clock();
  if (!clock.On) return;
  // One call a line: lines from several threads do not interleave.
  std::fprintf(stderr, "qximageview trace %8.1f %s\n", NowMs() - clock.Origin, what);
}

}  // namespace qx::viewer
