// The viewer's memory budget: reservations given back when they go, however they move, and a
// budget shared by threads that never hands out more than its limit.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "viewer/MemoryBudget.h"

namespace qx::viewer {
namespace {

TEST(MemoryBudget, AReservationHoldsItsBytesUntilItGoes) {
  TMemoryBudget budget(1000);
  EXPECT_EQ(budget.Left(), 1000);
  {
    std::optional<TMemoryReservation> first = budget.TryReserve(600);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Bytes(), 600);
    EXPECT_EQ(budget.Left(), 400);
    EXPECT_FALSE(budget.TryReserve(401)) << "more than is left";
    std::optional<TMemoryReservation> second = budget.TryReserve(400);
    ASSERT_TRUE(second);
    EXPECT_EQ(budget.Left(), 0);
    // Moved, the bytes go with the new owner; assigned over, the old bytes come back.
    TMemoryReservation moved = std::move(*first);
    EXPECT_EQ(first->Bytes(), 0);
    EXPECT_EQ(budget.Left(), 0);
    moved = std::move(*second);
    EXPECT_EQ(budget.Left(), 600);
    moved.ShrinkTo(100);
    EXPECT_EQ(budget.Left(), 900);
    moved.ShrinkTo(500);  // does not grow
    EXPECT_EQ(moved.Bytes(), 100);
  }
  EXPECT_EQ(budget.Left(), 1000);
  EXPECT_EQ(budget.Used(), 0);
  EXPECT_FALSE(budget.TryReserve(-1));
  EXPECT_TRUE(budget.TryReserve(0));
  EXPECT_FALSE(budget.TryReserve(1001));
}

TEST(MemoryBudget, ALowerLimitTakesNothingBackAndAReservationMayOutliveItsBudget) {
  std::optional<TMemoryReservation> held;
  {
    TMemoryBudget budget(1000);
    held = budget.TryReserve(800);
    ASSERT_TRUE(held);
    budget.SetLimit(500);
    EXPECT_EQ(budget.Left(), 0);
    EXPECT_EQ(budget.Used(), 800);
    held->ShrinkTo(200);
    EXPECT_EQ(budget.Left(), 300);
  }
  held.reset();  // the budget is gone: nothing to give back to, nothing breaks
}

TEST(MemoryBudget, ThreadsNeverGetMoreThanTheLimit) {
  TMemoryBudget budget(64 * 100);
  std::atomic<int> most{0};
  std::atomic<int> holding{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        std::optional<TMemoryReservation> r = budget.TryReserve(100);
        if (!r) continue;
        const int now = ++holding;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        --holding;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_LE(most.load(), 64);
  EXPECT_EQ(budget.Used(), 0);
}

TEST(MemoryBudget, TheDefaultIsAQuarterOfMemoryWithinItsBounds) {
  const int64_t bytes = DefaultMemoryBudgetBytes();
  EXPECT_GE(bytes, int64_t{256} << 20);
  EXPECT_LE(bytes, int64_t{4} << 30);
}

}  // namespace
}  // namespace qx::viewer
