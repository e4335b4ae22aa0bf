// The engine's linear-light area reduction of photo-sized pictures next to the nearest resize of
// the same sizes and to the area reductions of OpenCV and Qt, all on one thread.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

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

struct Reduction {
  const char* group;
  int32_t sourceW, sourceH;
  float xPercent, yPercent;
};

// The percentages as the view's ZoomToSize forms them for 1920 x 1080.
const Reduction kReductions[] = {
    {"Reduce 5640x3172 to 1920x1080", 5640, 3172, 100.0f * 1920 / 5640, 100.0f * 1080 / 3172},
    {"Reduce 4000x3000 to 37%", 4000, 3000, 37.0f, 37.0f},
};

// A photograph's kind of content: smooth light over the whole frame, a fine texture (the canvas
// of a painting, foliage) and hard edges, in 24 bits.
std::unique_ptr<TBitmap> PhotoLikePicture(int32_t w, int32_t h) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(w, h);
  uint32_t noise = 12345;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = b->ScanLine(y);
    for (int32_t x = 0; x < w; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const double light = 0.5 + 0.35 * std::sin(x * 0.0021) * std::cos(y * 0.0017);
      const double texture = ((x ^ y) & 2 ? 0.08 : -0.08) + ((noise >> 24) - 128) / 2048.0;
      const double edge = ((x / 97 + y / 131) % 5 == 0) ? 0.25 : 0;
      for (int c = 0; c < 3; ++c) {
        const double v = (light + texture + edge) * (0.8 + 0.1 * c);
        row[int64_t{x} * 3 + c] = static_cast<uint8_t>(std::clamp(v, 0.0, 1.0) * 255);
      }
    }
  }
  return b;
}

void Ours(benchmark::State& state, const Reduction& r, bool smooth) {
  TQXImageEffect engine;
  auto picture = PhotoLikePicture(r.sourceW, r.sourceH);
  engine.OriginalBitmap->Assign(picture.get());
  for (auto _ : state) {
    auto result = smooth ? engine.ReduceImage(r.xPercent, r.yPercent)
                         : engine.ResizeImage(false, r.xPercent, r.yPercent);
    benchmark::DoNotOptimize(std::as_const(*result).ScanLine(0));
  }
}

#ifdef QX_BENCH_OPENCV
void OpenCvArea(benchmark::State& state, const Reduction& r) {
  cv::setNumThreads(1);
  auto picture = PhotoLikePicture(r.sourceW, r.sourceH);
  const cv::Mat src(r.sourceH, r.sourceW, CV_8UC3, const_cast<uint8_t*>(picture->ScanLine(0)),
                    static_cast<size_t>(picture->RowStride()));
  const cv::Size size(ScaledSide(r.sourceW, r.xPercent), ScaledSide(r.sourceH, r.yPercent));
  for (auto _ : state) {
    cv::Mat dst;
    cv::resize(src, dst, size, 0, 0, cv::INTER_AREA);
    benchmark::DoNotOptimize(dst.data);
  }
}
#endif

#ifdef QX_BENCH_QT
// From the same 24-bit picture, or from RGB32, the format Qt's smooth scaling works in (no
// conversion measured).
void QtSmooth(benchmark::State& state, const Reduction& r, bool fromRgb32) {
  auto picture = PhotoLikePicture(r.sourceW, r.sourceH);
  QImage src = QImage(picture->ScanLine(0), r.sourceW, r.sourceH,
                      static_cast<qsizetype>(picture->RowStride()), QImage::Format_BGR888)
                   .copy();
  if (fromRgb32) src = src.convertToFormat(QImage::Format_RGB32);
  const int w = ScaledSide(r.sourceW, r.xPercent), h = ScaledSide(r.sourceH, r.yPercent);
  for (auto _ : state) {
    QImage scaled = src.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    benchmark::DoNotOptimize(scaled.constBits());
  }
}
#endif

// The CPU time of the whole process: Qt scales in a thread pool of its own, and its work there
// counts as if one thread had done it.
benchmark::internal::Benchmark* Timing(benchmark::internal::Benchmark* b) {
  return b->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->Repetitions(5)
      ->Iterations(2)
      ->ReportAggregatesOnly(true);
}

}  // namespace

void RegisterReduceBenchmarks() {
  for (const Reduction& r : kReductions) {
    const std::string g = r.group;
    SetReference(g, "qx area reduction, linear light");
    Timing(Figure(g, "qx area reduction, linear light",
                  [r](benchmark::State& s) { Ours(s, r, true); }));
    Timing(Figure(g, "qx nearest (ResizeImage), pixels made",
                  [r](benchmark::State& s) { Ours(s, r, false); }));
#ifdef QX_BENCH_OPENCV
    Timing(
        Figure(g, "OpenCV INTER_AREA, 1 thread", [r](benchmark::State& s) { OpenCvArea(s, r); }));
#endif
#ifdef QX_BENCH_QT
    Timing(
        Figure(g, "Qt SmoothTransformation", [r](benchmark::State& s) { QtSmooth(s, r, false); }));
    Timing(Figure(g, "Qt SmoothTransformation, from RGB32",
                  [r](benchmark::State& s) { QtSmooth(s, r, true); }));
#endif
  }
}

}  // namespace qx::bench
