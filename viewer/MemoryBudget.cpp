#include "viewer/MemoryBudget.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>

namespace qx::viewer {

namespace detail {
struct TBudgetState {
  mutable std::mutex Lock;
  int64_t Limit = 0;
  int64_t Used = 0;
};
}  // namespace detail

int64_t DefaultMemoryBudgetBytes() {
  constexpr int64_t kMiB = int64_t{1} << 20;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  const int64_t physical =
      (pages > 0 && pageSize > 0) ? int64_t{pages} * pageSize : int64_t{4096} * kMiB;
  return std::clamp<int64_t>(physical / 4, 256 * kMiB, 4096 * kMiB);
}

TMemoryReservation::TMemoryReservation(TMemoryReservation&& other) noexcept
    : FState(std::move(other.FState)), FBytes(other.FBytes) {
  other.FBytes = 0;
}

TMemoryReservation& TMemoryReservation::operator=(TMemoryReservation&& other) noexcept {
  if (this != &other) {
    Release();
    FState = std::move(other.FState);
    FBytes = other.FBytes;
    other.FBytes = 0;
  }
  return *this;
}

TMemoryReservation::~TMemoryReservation() {
  Release();
}

void TMemoryReservation::ShrinkTo(int64_t bytes) {
  bytes = std::max<int64_t>(bytes, 0);
  if (bytes >= FBytes) return;
  if (FState) {
    const std::lock_guard<std::mutex> hold(FState->Lock);
    FState->Used -= FBytes - bytes;
  }
  FBytes = bytes;
  if (FBytes == 0) FState.reset();
}

TMemoryBudget::TMemoryBudget(int64_t limitBytes)
    : FState(std::make_shared<detail::TBudgetState>()) {
  SetLimit(limitBytes);
}

int64_t TMemoryBudget::Limit() const {
  const std::lock_guard<std::mutex> hold(FState->Lock);
  return FState->Limit;
}

int64_t TMemoryBudget::Left() const {
  const std::lock_guard<std::mutex> hold(FState->Lock);
  return std::max<int64_t>(FState->Limit - FState->Used, 0);
}

int64_t TMemoryBudget::Used() const {
  const std::lock_guard<std::mutex> hold(FState->Lock);
  return FState->Used;
}

void TMemoryBudget::SetLimit(int64_t bytes) {
  const std::lock_guard<std::mutex> hold(FState->Lock);
  FState->Limit = std::max<int64_t>(bytes, 0);
}

std::optional<TMemoryReservation> TMemoryBudget::TryReserve(int64_t bytes) {
  if (bytes < 0) return std::nullopt;
  if (bytes == 0) return TMemoryReservation();
  const std::lock_guard<std::mutex> hold(FState->Lock);
  // Used never exceeds Limit by more than a lowered limit left behind, so no overflow here.
  if (bytes > FState->Limit - FState->Used) return std::nullopt;
  FState->Used += bytes;
  return TMemoryReservation(FState, bytes);
}

TMemoryBudget& ViewerMemoryBudget() {
  static TMemoryBudget budget;
  return budget;
}

}  // namespace qx::viewer
