// The engine's resize of the demo's picture next to other nearest-neighbour resizes of the
// same bytes and to plain memory traffic of the result's size.

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchSupport.h"
#include "qximageview/engine/QX_ImageEffect.h"

#ifdef QX_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef QX_BENCH_QT
#include <QImage>
#endif

namespace qx::bench {
namespace {

struct Zoom {
  const char* group;
  float percent;
  bool large;
};

constexpr Zoom kZooms[] = {
    {"Resize 50%", 50.0f, false},
    {"Resize 200%", 200.0f, false},
    {"Resize largest (3880%)", kLargestZoomPercent, true},
};

size_t ResultBytes(const Zoom& z) {
  const int64_t stride = (int64_t{ScaledSide(kPictureW, z.percent)} * 3 + 3) / 4 * 4;
  return static_cast<size_t>(stride * ScaledSide(kPictureH, z.percent));
}

// made: the result's pixels are also asked for, so that they exist, as a peer's do.
void Engine(benchmark::State& state, const Zoom& z, bool made) {
  TQXImageEffect engine;
  auto picture = DemoPicture();
  engine.OriginalBitmap->Assign(picture.get());
  for (auto _ : state) {
    auto result = engine.ResizeImage(false, z.percent, z.percent);
    if (made) benchmark::DoNotOptimize(std::as_const(*result).ScanLine(0));
    benchmark::DoNotOptimize(result.get());
  }
}

// The textbook loop: a division per pixel, three bytes at a time, into a warm buffer.
void PlainLoop(benchmark::State& state, const Zoom& z) {
  auto picture = DemoPicture();
  const int32_t w = ScaledSide(kPictureW, z.percent), h = ScaledSide(kPictureH, z.percent);
  const int64_t stride = (int64_t{w} * 3 + 3) / 4 * 4;
  std::vector<uint8_t> out(static_cast<size_t>(stride * h));
  for (auto _ : state) {
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* src = picture->ScanLine(static_cast<int32_t>(int64_t{y} * kPictureH / h));
      uint8_t* dst = out.data() + y * stride;
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t* s = src + int64_t{x} * kPictureW / w * 3;
        dst[3 * x] = s[0], dst[3 * x + 1] = s[1], dst[3 * x + 2] = s[2];
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

#ifdef QX_BENCH_OPENCV
// cv::resize on one thread into a destination kept from the previous call.
void OpenCv(benchmark::State& state, const Zoom& z) {
  cv::setNumThreads(1);
  auto picture = DemoPicture();
  const cv::Mat src(kPictureH, kPictureW, CV_8UC3, const_cast<uint8_t*>(picture->ScanLine(0)),
                    static_cast<size_t>(picture->RowStride()));
  const cv::Size size(ScaledSide(kPictureW, z.percent), ScaledSide(kPictureH, z.percent));
  cv::Mat dst;
  for (auto _ : state) {
    cv::resize(src, dst, size, 0, 0, cv::INTER_NEAREST);
    benchmark::DoNotOptimize(dst.data);
  }
}
#endif

#ifdef QX_BENCH_QT
void QtScaled(benchmark::State& state, const Zoom& z) {
  auto picture = DemoPicture();
  const QImage src(picture->ScanLine(0), kPictureW, kPictureH,
                   static_cast<qsizetype>(picture->RowStride()), QImage::Format_BGR888);
  const int w = ScaledSide(kPictureW, z.percent), h = ScaledSide(kPictureH, z.percent);
  for (auto _ : state) {
    QImage scaled = src.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    benchmark::DoNotOptimize(scaled.constBits());
  }
}
#endif

benchmark::internal::Benchmark* Timing(benchmark::internal::Benchmark* b, const Zoom& z) {
  b->Unit(z.large ? benchmark::kMillisecond : benchmark::kMicrosecond)
      ->Repetitions(z.large ? 3 : 9)
      ->ReportAggregatesOnly(true);
  if (z.large)
    b->Iterations(1);
  else
    b->MinTime(0.1);
  return b;
}

}  // namespace

void RegisterResizeBenchmarks() {
  for (const Zoom& z : kZooms) {
    const std::string g = z.group;
    const size_t bytes = ResultBytes(z);
    SetReference(g, "qx ResizeImage, pixels made");
    Timing(
        Figure(g, "qx ResizeImage, pixels made", [z](benchmark::State& s) { Engine(s, z, true); }),
        z);
    Timing(
        Figure(g, "qx ResizeImage, as returned", [z](benchmark::State& s) { Engine(s, z, false); }),
        z);
#ifdef QX_BENCH_OPENCV
    Timing(Figure(g, "OpenCV resize, 1 thread", [z](benchmark::State& s) { OpenCv(s, z); }), z);
#endif
#ifdef QX_BENCH_QT
    Timing(Figure(g, "QImage::scaled Fast", [z](benchmark::State& s) { QtScaled(s, z); }), z);
#endif
    Timing(Figure(g, "plain per-pixel loop", [z](benchmark::State& s) { PlainLoop(s, z); }), z);
    Timing(Figure(g, "memset, warm buffer", [bytes](benchmark::State& s) { MemsetWarm(s, bytes); }),
           z);
    Timing(
        Figure(g, "allocate + fill", [bytes](benchmark::State& s) { AllocateAndFill(s, bytes); }),
        z);
  }
}

}  // namespace qx::bench
