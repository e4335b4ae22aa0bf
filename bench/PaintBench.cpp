// One paint of the demo's view, and one pan step through the window's mouse path, next to a
// memset of the frame's bytes.

#include "bench/BenchSupport.h"

namespace qx::bench {
namespace {

constexpr size_t kFrameBytes = size_t{kViewW} * kViewH * 4;

void Paint(benchmark::State& state, const TRect& band, bool grid = false) {
  TDemoView demo(band);
  demo.view.SetPixelGrid(grid);
  for (auto _ : state) {
    demo.view.Repaint();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
}

// A left-button drag inside the picture area, one pixel to and fro per step: with
// ForceRepaint each step pans and repaints at once.
void PanStep(benchmark::State& state) {
  TDemoView demo(kZoom200);
  const TPoint press{demo.view.Left() + 100, demo.view.Top() + 100};
  demo.window.MousePress(mbLeft, TShiftState{ssLeft}, press, false);
  int32_t dx = 0;
  for (auto _ : state) {
    dx = dx == 0 ? 1 : 0;
    demo.window.MouseMoveTo(TShiftState{ssLeft}, TPoint{press.X + dx, press.Y});
    benchmark::ClobberMemory();
  }
  demo.window.MouseRelease(mbLeft, TShiftState{}, press);
}

}  // namespace

void RegisterPaintBenchmarks() {
  const std::string g = "Paint 201x305 view";
  SetReference(g, "memset of the frame");
  for (auto* b :
       {Figure(g, "Paint, natural size", [](benchmark::State& s) { Paint(s, {}); }),
        Figure(g, "Paint, zoomed 200%", [](benchmark::State& s) { Paint(s, kZoom200); }),
        Figure(g, "Paint, largest zoom", [](benchmark::State& s) { Paint(s, kZoomLargest); }),
        Figure(g, "Paint, largest zoom, pixel grid",
               [](benchmark::State& s) { Paint(s, kZoomLargest, true); }),
        Figure(g, "Paint, 200%, pixel grid on but below threshold",
               [](benchmark::State& s) { Paint(s, kZoom200, true); }),
        Figure(g, "pan step, ForceRepaint", [](benchmark::State& s) { PanStep(s); }),
        Figure(g, "memset of the frame",
               [](benchmark::State& s) { MemsetWarm(s, kFrameBytes); })}) {
    b->Unit(benchmark::kMicrosecond)->MinTime(0.1)->Repetitions(9)->ReportAggregatesOnly(true);
  }
}

}  // namespace qx::bench
