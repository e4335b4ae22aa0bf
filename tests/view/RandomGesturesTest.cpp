// Seeded random runs of the view's gestures against a model of the gesture table; the seeds
// together take every row of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/view/GestureRun.h"

namespace qx {
namespace {

using testing_support::TGestureRun;
using testing_support::TSeededChoices;

constexpr uint64_t kSeeds[] = {1, 2, 3, 4};
constexpr int kStepsPerSeed = 5000;

TEST(RandomGestures, FollowTheModelAndTakeEveryRow) {
  std::vector<int64_t> rows(TGestureRun::RowNames().size());
  for (const uint64_t seed : kSeeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TGestureRun run;
    TSeededChoices choices(seed);
    for (int i = 0; i < kStepsPerSeed; ++i) {
      const std::string problem = run.Step(choices);
      ASSERT_TRUE(problem.empty()) << problem;
    }
    for (size_t r = 0; r < rows.size(); ++r) rows[r] += run.RowsTaken()[r];
  }
  for (size_t r = 0; r < rows.size(); ++r)
    EXPECT_GT(rows[r], 0) << "no run took the row \"" << TGestureRun::RowNames()[r] << "\"";
}

}  // namespace
}  // namespace qx
