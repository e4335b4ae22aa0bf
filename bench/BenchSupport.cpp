#include "bench/BenchSupport.h"

#include <unistd.h>
#include <x86intrin.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "qximageview/platform/graphics/RealMath.h"

namespace qx::bench {

std::unique_ptr<TBitmap> DemoPicture() {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(kPictureW, kPictureH);
  for (int32_t y = 0; y < kPictureH; ++y) {
    uint8_t* row = b->ScanLine(y);
    for (int32_t x = 0; x < kPictureW * 3; ++x) row[x] = static_cast<uint8_t>(x * 7 + y * 13);
  }
  return b;
}

int32_t ScaledSide(int32_t side, float percent) {
  return RoundToInt32(Divide(Multiply(side, percent), 100.0L));
}

TDemoView::TDemoView(const TRect& band) {
  window.AttachHost(&host);
  window.SetClientSize(240, 340);
  view.SetBounds(10, 12, kViewW, kViewH);
  view.SetParent(&window);
  auto picture = DemoPicture();
  view.SetBitmap(picture.get());
  if (!band.IsEmpty()) view.ZoomToRect(band);
  window.PaintCycle();
}

TDemoView::~TDemoView() {
  window.AttachHost(nullptr);
}

uint64_t Ticks() {
  return __rdtsc();
}

int64_t ResidentBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  long long size = 0, resident = 0;
  const int read = std::fscanf(statm, "%lld %lld", &size, &resident);
  std::fclose(statm);
  return read == 2 ? resident * sysconf(_SC_PAGE_SIZE) : 0;
}

void MemsetWarm(benchmark::State& state, size_t bytes) {
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[bytes]);
  std::memset(buffer.get(), 0, bytes);
  int value = 0;
  for (auto _ : state) {
    std::memset(buffer.get(), ++value & 0xFF, bytes);
    benchmark::DoNotOptimize(buffer.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void AllocateAndFill(benchmark::State& state, size_t bytes) {
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[bytes]);
    std::memset(buffer.get(), 0xFF, bytes);
    benchmark::DoNotOptimize(buffer.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

}  // namespace qx::bench
