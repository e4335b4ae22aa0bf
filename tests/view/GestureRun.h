#pragma once

// Long random runs of mouse messages, paint cycles and property changes against the view on a
// headless window, each step checked against an independent model of the gesture table and the
// window's routing. Used by the seeded tests, the long soak run and the fuzz target.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qximageview/platform/controls/Mouse.h"
#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Types.h"
#include "tests/MemoryLimitScope.h"
#include "tests/view/ViewTestSupport.h"

namespace qx::testing_support {

// Where the run's decisions come from.
class TChoices {
 public:
  virtual ~TChoices() = default;
  // A number in [0, n), n > 0.
  virtual uint32_t Below(uint32_t n) = 0;
  virtual bool Exhausted() const { return false; }
};

class TSeededChoices final : public TChoices {
 public:
  explicit TSeededChoices(uint64_t seed) : FEngine(seed) {}
  uint32_t Below(uint32_t n) override {
    return std::uniform_int_distribution<uint32_t>(0, n - 1)(FEngine);
  }

 private:
  std::mt19937_64 FEngine;
};

// Decisions read from bytes, as a fuzzer hands them over; zeros once they run out.
class TByteChoices final : public TChoices {
 public:
  TByteChoices(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  uint32_t Below(uint32_t n) override {
    uint32_t v = 0;
    for (uint32_t range = 1; range < n && FPos < FSize; range <<= 8) v = (v << 8) | FData[FPos++];
    return v % n;
  }
  bool Exhausted() const override { return FPos >= FSize; }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

class TGestureRun {
 public:
  TGestureRun();
  ~TGestureRun();
  TGestureRun(const TGestureRun&) = delete;
  TGestureRun& operator=(const TGestureRun&) = delete;

  // Makes one random step and checks everything the model predicts. Returns an empty string,
  // or what went wrong, with the recent steps.
  std::string Step(TChoices& choices);

  int64_t Steps() const { return FSteps; }
  // How often each kind of step ran, and which rows of the gesture table were taken.
  const std::vector<int64_t>& RowsTaken() const { return FRows; }
  static const std::vector<std::string>& RowNames();
  int64_t Errors() const { return FErrors; }

 private:
  struct Model;
  std::string Act(TChoices& c, std::string& what);
  std::string Check();

  std::unique_ptr<ViewOnWindow> FWindow;
  std::unique_ptr<Model> FModel;
  std::vector<std::shared_ptr<const TBitmap>> FPictures;
  std::deque<std::string> FRecent;
  std::vector<std::string> FActual;  // the view's events during the current step
  test::MemoryLimitScope FLimit;
  std::vector<int64_t> FRows;
  int64_t FSteps = 0;
  int64_t FErrors = 0;
};

}  // namespace qx::testing_support
