// The engine's in-place anti-alias filter next to the plain loop with the same scan order, in
// nanoseconds and counter ticks per filtered pixel.

#include <chrono>
#include <string>

#include "bench/BenchSupport.h"
#include "qximageview/engine/AntiAlias.h"
#include "qximageview/engine/QX_ImageEffect.h"

namespace qx::bench {
namespace {

std::unique_ptr<TBitmap> Noise(int32_t w, int32_t h) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(w, h);
  uint32_t seed = 12345;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = b->ScanLine(y);
    for (int64_t i = 0; i < int64_t{w} * 3; ++i) {
      seed = seed * 1664525u + 1013904223u;
      row[i] = static_cast<uint8_t>(seed >> 24);
    }
  }
  return b;
}

template <typename Filter>
void Measure(benchmark::State& state, int32_t w, int32_t h, Filter filter) {
  auto b = Noise(w, h);
  const double pixels = static_cast<double>(w - 2) * (h - 2);
  const auto started = std::chrono::steady_clock::now();
  const uint64_t start = Ticks();
  for (auto _ : state) {
    filter(*b);
    benchmark::ClobberMemory();
  }
  const double ticks = static_cast<double>(Ticks() - start);
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - started;
  const double n = static_cast<double>(state.iterations()) * pixels;
  state.counters["cycles_per_px"] = ticks / n;
  state.counters["ns_per_px"] = took.count() / n;
}

}  // namespace

void RegisterAntiAliasBenchmarks() {
  struct Size {
    int32_t w, h;
  };
  for (Size s : {Size{kPictureW, kPictureH}, Size{4000, 3000}}) {
    const std::string g = "AntiAlias " + std::to_string(s.w) + "x" + std::to_string(s.h);
    SetReference(g, "plain loop");
    Figure(g, "qx AntiAlias",
           [s](benchmark::State& st) {
             TQXImageEffect engine;
             Measure(st, s.w, s.h, [&](TBitmap& b) { engine.AntiAlias(b); });
           })
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.1)
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
    Figure(g, "plain loop",
           [s](benchmark::State& st) {
             Measure(st, s.w, s.h, [](TBitmap& b) {
               antialias::AntiAliasRectReference(b, 1, 1, b.Width() - 2, b.Height() - 2);
             });
           })
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.1)
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
  }
}

}  // namespace qx::bench
