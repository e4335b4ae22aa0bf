#pragma once

// One budget for the pictures the viewer holds (the one shown, its 24-bit copy in the view, the
// ones read ahead): every read reserves what it will hold before it allocates, and gives the
// bytes back when the picture goes. Reservations can be taken and dropped on any thread.

#include <cstdint>
#include <memory>
#include <optional>

namespace qx::viewer {

// A quarter of the machine's physical memory, at most 4 GiB and at least 256 MiB.
int64_t DefaultMemoryBudgetBytes();

namespace detail {
struct TBudgetState;
}

// Bytes held against a budget until the reservation is destroyed or released. Movable, not
// copyable; a default-constructed one holds nothing. It may outlive its budget.
class TMemoryReservation {
 public:
  TMemoryReservation() = default;
  TMemoryReservation(TMemoryReservation&& other) noexcept;
  TMemoryReservation& operator=(TMemoryReservation&& other) noexcept;
  TMemoryReservation(const TMemoryReservation&) = delete;
  TMemoryReservation& operator=(const TMemoryReservation&) = delete;
  ~TMemoryReservation();

  int64_t Bytes() const { return FBytes; }
  // Gives back all but bytes (the picture now needs less, as when its decoded form is released
  // and only the view's copy stays). Does nothing when bytes is not below what is held.
  void ShrinkTo(int64_t bytes);
  void Release() { ShrinkTo(0); }

 private:
  friend class TMemoryBudget;
  TMemoryReservation(std::shared_ptr<detail::TBudgetState> state, int64_t bytes)
      : FState(std::move(state)), FBytes(bytes) {}

  std::shared_ptr<detail::TBudgetState> FState;
  int64_t FBytes = 0;
};

class TMemoryBudget {
 public:
  explicit TMemoryBudget(int64_t limitBytes = DefaultMemoryBudgetBytes());
  TMemoryBudget(const TMemoryBudget&) = delete;
  TMemoryBudget& operator=(const TMemoryBudget&) = delete;

  int64_t Limit() const;
  // What can still be reserved: the limit less what is held, never below 0.
  int64_t Left() const;
  int64_t Used() const;
  // A lower limit does not take back what is held: Left() stays 0 until enough is given back.
  // A negative limit is taken as 0.
  void SetLimit(int64_t bytes);

  // The bytes reserved, or nothing when fewer than bytes are left (bytes below 0 are refused).
  std::optional<TMemoryReservation> TryReserve(int64_t bytes);

 private:
  std::shared_ptr<detail::TBudgetState> FState;
};

// The viewer's one budget, for every picture it holds; its limit is DefaultMemoryBudgetBytes()
// until set (--memory-limit).
TMemoryBudget& ViewerMemoryBudget();

}  // namespace qx::viewer
