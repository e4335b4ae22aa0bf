// Copying a large bitmap, and what the demo's largest zoom holds in memory.

#include <cstring>

#include "bench/BenchSupport.h"

namespace qx::bench {
namespace {

constexpr int32_t kLargeW = 4000, kLargeH = 3000;

std::unique_ptr<TBitmap> Large() {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(kLargeW, kLargeH);
  return b;
}

void Assign(benchmark::State& state) {
  auto source = Large();
  TBitmap copy;
  for (auto _ : state) {
    copy.Assign(source.get());
    copy.Assign(nullptr);
    benchmark::ClobberMemory();
  }
}

// A copy that is then written: the first writable row gives it pixels of its own.
void AssignAndWrite(benchmark::State& state) {
  auto source = Large();
  for (auto _ : state) {
    TBitmap copy;
    copy.Assign(source.get());
    copy.ScanLine(0)[0] = 1;
    benchmark::ClobberMemory();
  }
}

void MemcpyFresh(benchmark::State& state) {
  auto source = Large();
  const size_t bytes = static_cast<size_t>(source->RowStride() * kLargeH);
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes]);
    std::memcpy(copy.get(), source->ScanLine(0), bytes);
    benchmark::DoNotOptimize(copy.get());
    benchmark::ClobberMemory();
  }
}

// The view zoomed to a 5 x 5 band at natural size, end to end; memory held afterwards by the
// view (display and working picture) as the growth of the resident set. made: the display
// bitmap's pixels are also asked for.
void LargestZoom(benchmark::State& state, bool made) {
  double held = 0, pixels = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto demo = std::make_unique<TDemoView>();
    const int64_t before = ResidentBytes();
    state.ResumeTiming();
    demo->view.ZoomToRect(kZoomLargest);
    if (made) benchmark::DoNotOptimize(demo->view.DisplayBitmap().ScanLine(0));
    state.PauseTiming();
    held = static_cast<double>(ResidentBytes() - before) / 1e6;
    const TBitmap& shown = demo->view.DisplayBitmap();
    pixels = static_cast<double>(shown.RowStride()) * shown.Height() / 1e6;
    demo.reset();
    state.ResumeTiming();
  }
  state.counters["MB_held"] = held;
  state.counters["MB_picture"] = pixels;
}

}  // namespace

void RegisterBitmapBenchmarks() {
  const std::string copy = "Assign 4000x3000 24-bit";
  SetReference(copy, "memcpy to a fresh buffer");
  for (auto* b : {Figure(copy, "Assign (shared pixels)", Assign),
                  Figure(copy, "Assign, then write a row", AssignAndWrite),
                  Figure(copy, "memcpy to a fresh buffer", MemcpyFresh)}) {
    b->Unit(benchmark::kMicrosecond)->MinTime(0.1)->Repetitions(5)->ReportAggregatesOnly(true);
  }
  const std::string zoom = "View zoom to a 5x5 band";
  SetReference(zoom, "ZoomToRect, pixels made");
  for (bool made : {true, false}) {
    Figure(zoom, made ? "ZoomToRect, pixels made" : "ZoomToRect, held lazily",
           [made](benchmark::State& s) { LargestZoom(s, made); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
  }
}

}  // namespace qx::bench
