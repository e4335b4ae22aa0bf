// The view's paint next to a plain copy of the same frame bytes, the engine's resize at the
// demo's zoom levels, and the smoothing filter.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/QX_ImageEffect.h"
#include "platform/Bitmap.h"
#include "platform/Controls.h"
#include "platform/MemoryHost.h"
#include "view/QX_ImageEffectView.h"

namespace qx {
namespace {

constexpr int32_t kViewW = 201, kViewH = 305;
constexpr size_t kFrameBytes = size_t{kViewW} * kViewH * 4;

std::unique_ptr<TBitmap> DemoSizedPicture() {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(315, 415);
  for (int32_t y = 0; y < 415; ++y) {
    uint8_t* row = b->ScanLine(y);
    for (int32_t x = 0; x < 315 * 3; ++x) row[x] = static_cast<uint8_t>(x * 7 + y * 13);
  }
  return b;
}

// The demo's view on a window whose paint cycles run only when asked.
struct DemoView {
  explicit DemoView(bool zoomed) {
    window.SetClientSize(240, 340);
    view.SetBounds(10, 12, kViewW, kViewH);
    view.SetParent(&window);
    auto picture = DemoSizedPicture();
    view.SetBitmap(picture.get());
    if (zoomed) view.ZoomToRect(TRect{50, 60, 147, 157});  // 630 x 830, scrolled (100, 120)
    host.RunPaintCycle();
  }
  TWinControl window{nullptr};
  TMemoryHost host{window};
  TQXImageEffectView view{nullptr};
};

// Nanoseconds of one copy of a frame's bytes, the best of several batches.
double FrameMemcpyNanoseconds() {
  std::vector<uint8_t> from(kFrameBytes, 0x5A), to(kFrameBytes);
  constexpr int kBatch = 500;
  double best = 1e300;
  for (int round = 0; round < 7; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i) {
      std::memcpy(to.data(), from.data(), kFrameBytes);
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count() / kBatch);
  }
  return best;
}

void BM_Paint(benchmark::State& state) {
  DemoView demo(state.range(0) != 0);
  const double memcpyNs = FrameMemcpyNanoseconds();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    demo.view.Repaint();
    benchmark::ClobberMemory();
  }
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  const double paintNs = took.count() / static_cast<double>(state.iterations());
  state.counters["memcpy_ns"] = memcpyNs;
  state.counters["paint_per_memcpy"] = paintNs / memcpyNs;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrameBytes);
}
BENCHMARK(BM_Paint)->ArgName("zoomed")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FrameMemcpy(benchmark::State& state) {
  std::vector<uint8_t> from(kFrameBytes, 0x5A), to(kFrameBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kFrameBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrameBytes);
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond);

void BM_ResizeImage(benchmark::State& state) {
  TQXImageEffect engine;
  auto picture = DemoSizedPicture();
  engine.OriginalBitmap->Assign(picture.get());
  const float percent = static_cast<float>(state.range(0));
  int64_t pixels = 0;
  for (auto _ : state) {
    auto result = engine.ResizeImage(false, percent, percent);
    pixels = int64_t{result->Width()} * result->Height();
    benchmark::DoNotOptimize(result.get());
  }
  state.counters["pixels"] = static_cast<double>(pixels);
}
BENCHMARK(BM_ResizeImage)->ArgName("percent")->Arg(200)->Unit(benchmark::kMillisecond);
// The demo's largest zoom: about 12222 x 16102 pixels.
BENCHMARK(BM_ResizeImage)
    ->ArgName("percent")
    ->Arg(3880)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_AntiAlias(benchmark::State& state) {
  TQXImageEffect engine;
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(1024, 1024);
  for (int32_t y = 0; y < 1024; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int32_t x = 0; x < 1024 * 3; ++x) row[x] = static_cast<uint8_t>(x * 31 + y * 17);
  }
  for (auto _ : state) {
    engine.AntiAlias(b);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024 * 1024 * 3);
}
BENCHMARK(BM_AntiAlias)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qx
