#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "qximageview/platform/graphics/Parts.h"

namespace qx {
namespace {

struct TRange {
  int32_t from, to;
  std::thread::id thread;
};

std::vector<TRange> Ranges(int32_t begin, int32_t end, int parts, int32_t align) {
  std::mutex lock;
  std::vector<TRange> ranges;
  RunInParts(begin, end, parts, align, [&](int32_t from, int32_t to) {
    const std::lock_guard<std::mutex> hold(lock);
    ranges.push_back({from, to, std::this_thread::get_id()});
  });
  std::sort(ranges.begin(), ranges.end(),
            [](const TRange& a, const TRange& b) { return a.from < b.from; });
  return ranges;
}

// Every row is run exactly once, each part on a thread of its own (the first on the caller's),
// cut at multiples of the alignment from the start, with no more parts than there are whole
// blocks of rows.
TEST(Parts, EveryRowOnceInAlignedPartsOnThreadsOfTheirOwn) {
  struct Case {
    int32_t begin, end;
    int parts;
    int32_t align;
    int expectedParts;
  };
  const Case cases[] = {
      {0, 793, 4, 1, 4}, {0, 793, 4, 247, 4}, {10, 1000, 3, 100, 3},
      {0, 2, 4, 1, 2},   {0, 5, 4, 247, 1},   {0, 1, 1, 1, 1},
      {0, 720, 0, 1, 1}, {-7, 9, 2, 3, 2},    {0, 1000, 8, 128, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.begin) + ".." + std::to_string(c.end) + " in " +
                 std::to_string(c.parts) + " aligned to " + std::to_string(c.align));
    const std::vector<TRange> ranges = Ranges(c.begin, c.end, c.parts, c.align);
    ASSERT_EQ(static_cast<int>(ranges.size()), c.expectedParts);
    int32_t at = c.begin;
    std::vector<std::thread::id> threads;
    for (const TRange& r : ranges) {
      EXPECT_EQ(r.from, at);
      EXPECT_LT(r.from, r.to);
      EXPECT_EQ((r.from - c.begin) % c.align, 0) << r.from;
      EXPECT_EQ(std::count(threads.begin(), threads.end(), r.thread), 0);
      threads.push_back(r.thread);
      at = r.to;
    }
    EXPECT_EQ(at, c.end);
    EXPECT_EQ(ranges.front().thread, std::this_thread::get_id());
  }
}

// A part that fails does so once every part has ended: the others' rows are all written, and
// the failure reaches the caller.
TEST(Parts, AFailingPartIsRaisedOnceAllHaveEnded) {
  for (const int failing : {0, 3}) {
    SCOPED_TRACE("part " + std::to_string(failing) + " fails");
    std::atomic<int> ended{0};
    EXPECT_THROW(RunInParts(0, 400, 4, 1,
                            [&](int32_t from, int32_t) {
                              if (from / 100 == failing) throw std::runtime_error("part");
                              std::this_thread::sleep_for(std::chrono::milliseconds(20));
                              ++ended;
                            }),
                 std::runtime_error);
    EXPECT_EQ(ended.load(), 3);
  }
}

}  // namespace
}  // namespace qx
