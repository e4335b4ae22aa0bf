#pragma once

// What the benchmark files share: the demo's picture and view, a cycle counter, peers that only
// touch memory, and the registry behind the closing table of ratios.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "qximageview/platform/controls/Controls.h"
#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/view/QX_ImageEffectView.h"

namespace qx::bench {

constexpr int32_t kPictureW = 315, kPictureH = 415;
constexpr int32_t kViewW = 201, kViewH = 305;
// The demo's largest zoom: a 5 x 5 band on the 194 x 298 picture area, 3880 %.
constexpr float kLargestZoomPercent = 3880.0f;

// A 24-bit picture of the demo's size with every byte varied.
std::unique_ptr<TBitmap> DemoPicture();

// Side of a picture resized by a percentage, as the engine computes it.
int32_t ScaledSide(int32_t side, float percent);

// A host that presents nothing, so that a paint measures the view and not the host.
class TNullHost final : public TWindowHost {
 public:
  void SchedulePaint() override {}
  void PresentRect(const TRect&) override {}
  void CaptureMouse() override {}
  void ReleaseMouse() override {}
  void ShowCursor(TCursor) override {}
};

// The demo's band zooms, from natural size: 200 % (630 x 830, scrolled to (100, 120)), and the
// largest, a 5 x 5 band (12222 x 16102).
constexpr TRect kZoom200{50, 60, 147, 157};
constexpr TRect kZoomLargest{50, 60, 55, 65};

// The demo's view on a window, its picture shown by a reset, then zoomed to a band unless it is
// empty.
struct TDemoView {
  explicit TDemoView(const TRect& band = {});
  ~TDemoView();
  TWinControl window{nullptr};
  TNullHost host;
  TQXImageEffectView view{nullptr};
};

// Time-stamp counter ticks. The counter runs at the processor's nominal rate whatever the
// core's clock, so ticks are core cycles when the core runs at that rate.
uint64_t Ticks();

// Resident memory of the process, in bytes.
int64_t ResidentBytes();

// Peers that only move memory: memset of the same bytes into a warm buffer, and a fresh
// buffer of the same bytes allocated, filled and released (page faults included).
void MemsetWarm(benchmark::State& state, size_t bytes);
void AllocateAndFill(benchmark::State& state, size_t bytes);

using Body = std::function<void(benchmark::State&)>;

// Registers the benchmark "group/member". The closing table shows one block per group, in the
// order of registration, with each member's median time as a multiple of the reference
// member's.
benchmark::internal::Benchmark* Figure(const std::string& group, const std::string& member,
                                       Body body);
void SetReference(const std::string& group, const std::string& member);

// Per-file registration, called by main in the table's order.
void RegisterResizeBenchmarks();
void RegisterReduceBenchmarks();
void RegisterAntiAliasBenchmarks();
void RegisterPaintBenchmarks();
void RegisterBitmapBenchmarks();
#ifdef QX_BENCH_VIEWER
void RegisterDecodeBenchmarks();
#endif

}  // namespace qx::bench
