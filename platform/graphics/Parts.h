#pragma once

#include <algorithm>
#include <cstdint>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

namespace qx {

// The parts a large piece of work is split into: one a processor, at most four (past that, the
// memory bus and the threads' start outweigh the gain for the rows this runs).
inline int ThreadParts() {
  return static_cast<int>(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 4));
}

// The parts for work over that many pixels: one below a megapixel, where the threads' start
// would outweigh the gain, and ThreadParts from there on (a photograph decoded reduced to cover
// a screen, whose first view waits for this, has a megapixel or two).
inline int PartsFor(int64_t pixels) {
  constexpr int64_t kPartsPixels = int64_t{1} << 20;
  return pixels >= kPartsPixels ? ThreadParts() : 1;
}

// part(from, to) over [begin, end) cut into parts pieces at multiples of align from begin, the
// first on this thread and each other one on a thread of its own; the rest here when no thread
// can be had; one part runs here alone. The parts must write apart. An exception of any part is
// raised once all have ended.
template <class Part>
void RunInParts(int32_t begin, int32_t end, int parts, int32_t align, Part&& part) {
  align = std::max(align, 1);
  const int64_t blocks = (int64_t{end} - begin + align - 1) / align;
  parts = static_cast<int>(std::clamp<int64_t>(parts, 1, std::max<int64_t>(blocks, 1)));
  auto bound = [&](int i) {
    return static_cast<int32_t>(std::min<int64_t>(end, begin + blocks * i / parts * align));
  };
  std::vector<std::future<void>> others;
  others.reserve(static_cast<size_t>(parts));
  int32_t here = end;  // this thread's rows end here: where the threads began
  for (int i = parts - 1; i >= 1; --i) {
    const int32_t from = bound(i), to = bound(i + 1);
    try {
      others.push_back(std::async(std::launch::async, [&part, from, to] { part(from, to); }));
      here = from;
    } catch (const std::system_error&) {
      break;
    }
  }
  std::exception_ptr failed;
  try {
    part(begin, here);
  } catch (...) {
    failed = std::current_exception();
  }
  for (std::future<void>& other : others) {
    try {
      other.get();
    } catch (...) {
      if (!failed) failed = std::current_exception();
    }
  }
  if (failed) std::rethrow_exception(failed);
}

}  // namespace qx
