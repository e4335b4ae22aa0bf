// The viewer's first look at a large JPEG: the whole decode, and the decode reduced by the
// decoder's DCT scaling to the smallest eighth, quarter or half that still covers a 960 x 720
// view, as the viewer shows it first.

#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>

#include "bench/BenchSupport.h"
#include "viewer/PictureFile.h"
#ifdef QX_BENCH_WIDGET
#include "qximageview/PreparedImage.h"
#endif

namespace qx::bench {
namespace {

constexpr int kPhotoW = 5640, kPhotoH = 3172;
const QSize kView(960, 720);

// A photograph's share of detail: smooth light with grain, so that the entropy decoding has as
// much to do as in a photograph; the same bytes on every run.
const QString& PhotoJpeg() {
  static QTemporaryDir dir;
  static const QString path = [] {
    QImage image(kPhotoW, kPhotoH, QImage::Format_RGB888);
    uint32_t noise = 12345;
    for (int y = 0; y < kPhotoH; ++y) {
      uchar* row = image.scanLine(y);
      for (int x = 0; x < kPhotoW; ++x) {
        noise = noise * 1664525u + 1013904223u;
        const int grain = static_cast<int>(noise >> 27) - 16;
        row[3 * x] = static_cast<uchar>(std::clamp(x * 255 / kPhotoW + grain, 0, 255));
        row[3 * x + 1] = static_cast<uchar>(std::clamp(y * 255 / kPhotoH + grain, 0, 255));
        row[3 * x + 2] = static_cast<uchar>(std::clamp(128 + grain * 2, 0, 255));
      }
    }
    const QString file = dir.filePath("photo.jpg");
    QImageWriter writer(file, "jpeg");
    writer.setQuality(90);
    return writer.write(image) ? file : QString();
  }();
  return path;
}

// The size a picture fitted to the view is shown at.
QSize Fitted(QSize picture) {
  return picture.scaled(kView, Qt::KeepAspectRatio);
}

void ReaderWhole(benchmark::State& state) {
  for (auto _ : state) {
    QImageReader reader(PhotoJpeg());
    const QImage image = reader.read();
    if (image.isNull()) state.SkipWithError("the JPEG did not decode");
    benchmark::DoNotOptimize(image.constBits());
  }
}

void ViewerRead(benchmark::State& state, bool reduced) {
  for (auto _ : state) {
    viewer::TReadRequest request;
    request.Path = PhotoJpeg();
    if (reduced) request.ShownAt = Fitted;
    const viewer::TLoadedPicture picture = viewer::LoadPicture(request);
    if (!picture.Ok()) state.SkipWithError(picture.Error.toStdString().c_str());
    state.counters["reduction"] = picture.Reduction;
    state.counters["MB_picture"] = static_cast<double>(picture.Image.sizeInBytes()) / (1 << 20);
  }
}

#ifdef QX_BENCH_WIDGET
// After the reduced decode, on the reading thread: the view's 24-bit picture, and with it the
// smooth zoom-out fitted to the view, as the viewer makes them ready before the window shows it.
void PrepareReduced(benchmark::State& state, bool zoom) {
  viewer::TReadRequest request;
  request.Path = PhotoJpeg();
  request.ShownAt = Fitted;
  const viewer::TLoadedPicture picture = viewer::LoadPicture(request);
  if (!picture.Ok()) {
    state.SkipWithError(picture.Error.toStdString().c_str());
    return;
  }
  for (auto _ : state) {
    PreparedImage prepared(picture.Image);
    if (zoom && !prepared.prepareZoom(Fitted(picture.ClaimedSize)))
      state.SkipWithError("the zoom was not made");
    benchmark::DoNotOptimize(prepared.byteCount());
  }
}
#endif

}  // namespace

void RegisterDecodeBenchmarks() {
  const std::string group = "JPEG 5640x3172 first shown in a 960x720 view";
  SetReference(group, "QImageReader, whole");
  for (auto* b :
       {Figure(group, "QImageReader, whole", ReaderWhole),
        Figure(group, "LoadPicture, whole", [](benchmark::State& s) { ViewerRead(s, false); }),
        Figure(group, "LoadPicture, reduced by DCT scaling",
               [](benchmark::State& s) { ViewerRead(s, true); })}) {
    b->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(5)->ReportAggregatesOnly(true);
  }
#ifdef QX_BENCH_WIDGET
  for (auto* b : {Figure(group, "the reduced picture made ready, 24 bits",
                         [](benchmark::State& s) { PrepareReduced(s, false); }),
                  Figure(group, "the reduced picture made ready, 24 bits and fitted zoom",
                         [](benchmark::State& s) { PrepareReduced(s, true); })}) {
    b->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(5)->ReportAggregatesOnly(true);
  }
#endif
}

}  // namespace qx::bench
