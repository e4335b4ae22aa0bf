// Seeded random runs of the view's gestures against a model of the gesture table; the fixed
// seeds together take every row of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/RandomSeed.h"
#include "tests/view/GestureRun.h"

namespace qx {
namespace {

using testing_support::TGestureRun;
using testing_support::TSeededChoices;

// Together these take every row; QX_TEST_SEED runs another seed instead, which need not.
const std::vector<uint32_t> kSeeds = {1, 2, 3, 4};
constexpr int kStepsPerSeed = 5000;

TEST(RandomGestures, FollowTheModelAndTakeEveryRow) {
  const std::optional<uint32_t> chosen = test::ChosenTestSeed();
  std::vector<int64_t> rows(TGestureRun::RowNames().size());
  for (const uint32_t seed : chosen ? std::vector<uint32_t>{*chosen} : kSeeds) {
    SCOPED_TRACE(test::SeedTrace(seed));
    TGestureRun run;
    TSeededChoices choices(seed);
    for (int i = 0; i < kStepsPerSeed; ++i) {
      const std::string problem = run.Step(choices);
      ASSERT_TRUE(problem.empty()) << problem;
    }
    for (size_t r = 0; r < rows.size(); ++r) rows[r] += run.RowsTaken()[r];
  }
  if (chosen) return;
  for (size_t r = 0; r < rows.size(); ++r)
    EXPECT_GT(rows[r], 0) << "no run took the row \"" << TGestureRun::RowNames()[r] << "\"";
}

}  // namespace
}  // namespace qx
